#include "SpeedMode.h"

#include "Text.h"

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

QString MeaningText(std::uint8_t speedMode)
{
    switch (MeaningOf(speedMode)) {
    case SpeedModeMeaning::FullSpeedOnly:
        return QStringLiteral("full speed only");
    case SpeedModeMeaning::NormalOperation:
        return QStringLiteral("normal operation");
    case SpeedModeMeaning::Other:
        break;
    }
    return QStringLiteral("other");
}

QString SpeedModeWithMeaning(std::uint8_t speedMode)
{
    return QStringLiteral("0x%1, %2").arg(UpperHex(speedMode, 2), MeaningText(speedMode));
}

SpeedButtons SpeedButtonsFor(const SpeedModeReading& reading)
{
    if (reading.Status != 0)
        return {};
    return {reading.SpeedMode != kFullSpeedOnly, reading.SpeedMode != kNormalOperation};
}

SpeedModeChange ChangeSpeedMode(DeviceLibrary& library, int deviceIndex, int tag, StatusCode firstError)
{
    SpeedModeChange change;
    change.SpeedMode = SpeedModeOfTag(tag);
    change.WriteStatus = WriteSpeedMode(library, deviceIndex, change.SpeedMode);
    // Once any failure is on record, every click ends with the box.
    change.ShowLoadFailed = firstError != 0 || change.WriteStatus != 0;
    change.AttachRefresh = !change.ShowLoadFailed;
    return change;
}

ReadBackCheck CheckReadBack(std::uint8_t written, const SpeedModeReading& reading)
{
    ReadBackCheck check;
    check.Written = written;
    check.Held = reading.SpeedMode;
    if (reading.Status != 0) {
        check.Status = reading.Status;
        return check;
    }
    check.Kept = reading.SpeedMode != written;
    check.Status = check.Kept ? StatusCode(EIO) : 0;
    return check;
}

}  // namespace skorvalin
