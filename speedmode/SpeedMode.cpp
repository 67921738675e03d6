/*
 * Reads, writes and words the one-byte speed mode of a device through the DeviceLibrary interface.
 * Setting it runs in a fixed order: WriteSetting makes the request and starts a SpeedModeSetting,
 * ReadBackSetting adds what the device then holds, and Outcome derives the result from both.
 * Nothing is cached, so each reading is a new request.
 */
#include "SpeedMode.h"

#include "Text.h"

#include <cerrno>

namespace skorvalin {

SpeedModeReading ReadSpeedMode(DeviceLibrary& library, int deviceIndex)
{
    std::uint8_t data = 0;
    // Goes in as the room in data and comes back as the number of bytes received. Without the
    // check below, the initial 0 in data could pass for the device's setting.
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
    // A new meaning needs its own case here as well as in MeaningOf, or it is shown as "other".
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

QString SpeedModeByteText(std::uint8_t speedMode) { return QStringLiteral("0x") + UpperHex(speedMode, 2); }

QString SpeedModeText(std::uint8_t speedMode)
{
    return QStringLiteral("%1 (%2)").arg(SpeedModeByteText(speedMode), MeaningText(speedMode));
}

SettingOutcome SpeedModeSetting::Outcome() const
{
    if (WriteStatus != 0)
        return SettingOutcome::WriteFailed;
    // A read-back not yet made counts as failed too, so asking between the two steps gives
    // ReadBackFailed, and FailedStatus then gives EIO.
    if (!ReadBack || ReadBack->Status != 0)
        return SettingOutcome::ReadBackFailed;
    // With 0x80 requested and 0x0A read back, both status codes are 0 and the result is still
    // ReadBackDiffers.
    return ReadBack->SpeedMode == Requested ? SettingOutcome::Set : SettingOutcome::ReadBackDiffers;
}

StatusCode SpeedModeSetting::FailedStatus() const
{
    switch (Outcome()) {
    case SettingOutcome::Set:
        return 0;
    case SettingOutcome::WriteFailed:
        return WriteStatus;
    case SettingOutcome::ReadBackFailed:
        return ReadBack ? ReadBack->Status : StatusCode(EIO);
    case SettingOutcome::ReadBackDiffers:
        break;
    }
    return EIO;  // the device took the request but not the byte
}

SpeedModeSetting WriteSetting(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode)
{
    return {deviceIndex, speedMode, WriteSpeedMode(library, deviceIndex, speedMode), std::nullopt};
}

void ReadBackSetting(DeviceLibrary& library, SpeedModeSetting& setting)
{
    // After a failed write no request is sent and ReadBack stays as it was, so SetSpeedMode can
    // call both steps without a check between them.
    if (setting.WriteStatus == 0)
        setting.ReadBack = ReadSpeedMode(library, setting.DeviceIndex);
}

SpeedModeSetting SetSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode)
{
    SpeedModeSetting setting = WriteSetting(library, deviceIndex, speedMode);
    ReadBackSetting(library, setting);
    return setting;
}

}  // namespace skorvalin
