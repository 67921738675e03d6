/*
 * Words speed modes, errors and listed devices for output, with bytes, product IDs and serial
 * numbers as hexadecimal strings and error codes as plain numbers.
 */
#include "Json.h"

#include "SpeedMode.h"
#include "SystemErrorText.h"
#include "Text.h"

namespace skorvalin::cli {

QString SpeedModeText(std::uint8_t speedMode)
{
    return QStringLiteral("0x%1 (%2)").arg(UpperHex(speedMode, 2), MeaningText(speedMode));
}

QJsonObject SpeedModeJson(std::uint8_t speedMode)
{
    return {{"byte", QStringLiteral("0x") + UpperHex(speedMode, 2)}, {"meaning", MeaningText(speedMode)}};
}

QJsonObject ErrorJson(StatusCode status)
{
    // StatusCode is unsigned; widened, it stays positive in JSON's numbers.
    return {{"code", qint64(status)}, {"text", SystemErrorText(status).trimmed()}};
}

QJsonObject DeviceJson(const ListedDevice& device)
{
    QJsonObject object{
        {"deviceIndex", device.Entry.DeviceIndex},
        {"productId", UpperHex(device.Entry.PID, 4)},
        {"productName", device.ProductName ? QJsonValue(*device.ProductName) : QJsonValue(QJsonValue::Null)},
        {"serialNumber", QJsonValue(QJsonValue::Null)},
        {"line", device.Line},
    };
    // There are three cases: a number that was read replaces the null, a failed read keeps the
    // null and adds serialError, and a serial never asked for leaves the null without an error.
    if (device.Serial && device.Serial->Status == 0)
        object["serialNumber"] = UpperHex(device.Serial->SerialNumber, 16);
    else if (device.Serial)
        object["serialError"] = ErrorJson(device.Serial->Status);
    return object;
}

}  // namespace skorvalin::cli
