#pragma once

#include "Catalogue.h"
#include "TVRDEV.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace skorvalin {

// One listed device.
struct TDeviceEntry {
    std::uint32_t PID = 0;
    std::int32_t DeviceIndex = 0;
};

struct SerialReading {
    StatusCode Status = 0;
    std::uint64_t SerialNumber = 0;  // meaningful only when Status is 0
};

// A device as discovery found it, with its line in the device list.
struct ListedDevice {
    TDeviceEntry Entry;
    QString Line;
    std::optional<QString> ProductName;  // when the catalogue knows the product
    std::optional<SerialReading> Serial;  // asked only for products the catalogue knows
};

inline constexpr std::uint32_t kBlankDevicePID = 0x8613;

// The catalogue entry naming a product: the last one that agrees with it in
// bits 0 to 14, so that the later of two matching sections wins.
const TKnownPIDData* FindProduct(const std::vector<TKnownPIDData>& known, std::uint32_t pid);

// "0123 4567 89AB CDEF", or "<error>" when the serial number could not be read.
QString SerialText(std::optional<std::uint64_t> serialNumber);

QString ProductLine(const QString& name, std::int32_t deviceIndex, std::optional<std::uint64_t> serialNumber);
QString BlankDeviceLine(std::int32_t deviceIndex);
QString UnknownProductLine(std::uint32_t pid, std::int32_t deviceIndex);

SerialReading ReadSerialNumber(DeviceLibrary& library, std::int32_t deviceIndex);

// One device as listed. A device whose product ID could not be queried is
// listed as an unknown product, never as whatever the catalogue says of PID 0.
ListedDevice DescribeDevice(DeviceLibrary& library, const std::vector<TKnownPIDData>& known,
                       const TDeviceEntry& entry, bool productIdKnown);

// One discovery pass over the attached devices, in rising device index; each
// device is described before the next one is queried.
std::vector<ListedDevice> DetectDevices(DeviceLibrary& library, const std::vector<TKnownPIDData>& known);

// The library calls of a redetection that come before the new pass: forget
// the devices, then query every device index once.
void ForgetDevices(DeviceLibrary& library);

}  // namespace skorvalin
