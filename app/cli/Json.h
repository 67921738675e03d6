#pragma once

#include "DeviceList.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace skorvalin::cli {

// "0x80 (full speed only)"
QString SpeedModeText(std::uint8_t speedMode);

// {"byte": "0x80", "meaning": "full speed only"}
QJsonObject SpeedModeJson(std::uint8_t speedMode);

// {"code": 13, "text": "Permission denied"}; the code is never negative.
QJsonObject ErrorJson(StatusCode status);

// The device as listed: index, product ID as four hexadecimal digits, product
// name, serial number as 16 hexadecimal digits (null, with serialError, when
// it could not be read) and its list line.
QJsonObject DeviceJson(const ListedDevice& device);

}  // namespace skorvalin::cli
