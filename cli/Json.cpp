/*
 * Builds the JSON for devices, errors and speed modes that the commands gather into arrays.
 * DeviceJson makes the object for one device, and the two Add functions then put the result of a
 * read or a write into that same object. Errors go through ErrorJson, which gives a code and its
 * text together.
 */
#include "Json.h"

#include "ResultLine.h"
#include "SystemErrorText.h"
#include "Text.h"

namespace skorvalin::cli {

namespace {

QJsonValue Null() { return QJsonValue(QJsonValue::Null); }

}  // namespace

QJsonObject SpeedModeJson(std::uint8_t speedMode)
{
    return {{"byte", SpeedModeByteText(speedMode)}, {"meaning", MeaningText(speedMode)}};
}

QJsonObject ErrorJson(StatusCode status) { return ErrorJson(status, ErrorText(status)); }

QJsonObject ErrorJson(StatusCode status, const QString& text)
{
    // StatusCode is unsigned; widened, it stays positive in JSON's numbers.
    return {{"code", qint64(status)}, {"text", text}};
}

QJsonObject DeviceJson(const ListedDevice& device)
{
    QJsonObject object{
        {"deviceIndex", device.Entry.DeviceIndex},
        {"productId", Null()},
        {"productName", device.ProductName ? QJsonValue(*device.ProductName) : Null()},
        {"serialNumber", Null()},
        {"line", DeviceLine(device)},
    };
    // Replacing the null set above, not adding the key here, keeps productId present whether or
    // not the ID is known.
    if (device.ProductIdKnown())
        object["productId"] = UpperHex(device.Entry.PID, 4);
    else
        object["productIdError"] = ErrorJson(device.QueryStatus);
    // With no serial reading at all, serialNumber stays null and no serialError is added; a failed
    // reading adds one.
    if (device.Serial && device.Serial->Status == 0)
        object["serialNumber"] = UpperHex(device.Serial->SerialNumber, 16);
    else if (device.Serial)
        object["serialError"] = ErrorJson(device.Serial->Status);
    return object;
}

void AddReadingJson(QJsonObject& object, const SpeedModeReading& reading)
{
    object["speedMode"] = reading.Status ? Null() : QJsonValue(SpeedModeJson(reading.SpeedMode));
    if (reading.Status)
        object["error"] = ErrorJson(reading.Status);
}

void AddSettingJson(QJsonObject& object, const SpeedModeSetting& setting)
{
    object["outcome"] = OutcomeName(setting.Outcome());
    object["requested"] = SpeedModeJson(setting.Requested);
    // A mode that was read back is reported even when it differs from the requested one.
    const bool read = setting.ReadBack && setting.ReadBack->Status == 0;
    object["speedMode"] = read ? QJsonValue(SpeedModeJson(setting.ReadBack->SpeedMode)) : Null();
    if (const StatusCode status = setting.FailedStatus())
        object["error"] = ErrorJson(status);
}

}  // namespace skorvalin::cli
