#include "SpeedMode.h"

#include <cerrno>

namespace skorvalin {

SpeedModeReading ReadSpeedMode(DeviceLibrary& library, int deviceIndex)
{
    std::uint8_t data = 0;
    std::uint32_t dataSize = 1;
    SpeedModeReading reading;
    reading.Status = library.GenericVendorRead(deviceIndex, kSpeedModeRequest, kSpeedModeValue,
                                               kSpeedModeIndex, &dataSize, &data);
    if (reading.Status == 0 && dataSize < 1)
        reading.Status = EIO;  // a read that brought no byte has not read the setting
    reading.SpeedMode = data;
    return reading;
}

StatusCode WriteSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode)
{
    return library.GenericVendorWrite(deviceIndex, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex,
                                      1, &speedMode);
}

SpeedModeMeaning MeaningOf(std::uint8_t speedMode)
{
    switch (speedMode) {
    case kFullSpeedOnly:
        return SpeedModeMeaning::FullSpeedOnly;
    case kNormalOperation:
        return SpeedModeMeaning::NormalOperation;
    default:
        return SpeedModeMeaning::Other;
    }
}

SpeedButtons SpeedButtonsFor(const SpeedModeReading& reading)
{
    if (reading.Status != 0)
        return {};
    return {reading.SpeedMode != kFullSpeedOnly, reading.SpeedMode != kNormalOperation};
}

SpeedModeChange ChangeSpeedMode(DeviceLibrary& library, int deviceIndex, int tag, ActivityRecord& record)
{
    SpeedModeChange change;
    const StatusCode status = WriteSpeedMode(library, deviceIndex, SpeedModeOfTag(tag));
    change.LogLines.push_back(record.ReportResult(u"Writing Configuration: ", status));
    if (record.FirstError != 0) {
        change.ShowLoadFailed = true;
        return change;
    }
    change.AttachRefresh = true;
    change.LogLines.push_back(record.ReportResult(u"Process complete: ", 0));
    return change;
}

}  // namespace skorvalin
