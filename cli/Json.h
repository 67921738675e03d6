#pragma once

#include "DeviceList.h"
#include "SpeedMode.h"

#include <QJsonObject>

#include <cstdint>

namespace skorvalin::cli {

// Every command's JSON uses these, so that one field has one name and one
// form everywhere. A value that could not be read is null, with the error
// beside it: productId with productIdError, serialNumber with serialError;
// what a command did to the device and failed carries "error".

// {"byte": "0x80", "meaning": "full speed only"}
QJsonObject SpeedModeJson(std::uint8_t speedMode);

// {"code": 13, "text": "Permission denied"}; the code is never negative.
QJsonObject ErrorJson(StatusCode status);
// The same with the text another machine gave for the code, as a journal record keeps it.
QJsonObject ErrorJson(StatusCode status, const QString& text);

// The device as listed: deviceIndex, productId as four hexadecimal digits,
// productName, serialNumber as 16 hexadecimal digits, and its list line.
QJsonObject DeviceJson(const ListedDevice& device);

// A speed mode read: "speedMode", or null and the read's "error".
void AddReadingJson(QJsonObject& object, const SpeedModeReading& reading);

// A speed mode set: "outcome" ("set", "write failed", "read-back failed" or
// "read back differs"), "requested", the "speedMode" read back (null when it
// was not), and the "error" of a failure.
void AddSettingJson(QJsonObject& object, const SpeedModeSetting& setting);

}  // namespace skorvalin::cli
