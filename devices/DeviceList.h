#pragma once

#include "catalogue/Catalogue.h"
#include "TVRDEV.h"

#include <QString>

#include <cstddef>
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

// A device as discovery found it: the data that every label, line and JSON
// object of it is built from.
struct ListedDevice {
    TDeviceEntry Entry;
    StatusCode QueryStatus = 0;           // QueryDeviceInfo's; Entry.PID is the product ID only when 0
    std::optional<QString> ProductName;   // when the catalogue knows the product
    std::optional<SerialReading> Serial;  // none when not asked; discovery asks for catalogue products

    bool ProductIdKnown() const { return QueryStatus == 0; }
};

inline constexpr std::uint32_t kBlankDevicePID = 0x8613;

// The catalogue entry naming a product: the last one that agrees with it in
// bits 0 to 14, so that the later of two matching sections wins.
const TKnownPIDData* FindProduct(const std::vector<TKnownPIDData>& known, std::uint32_t pid);

// "0123 4567 89AB CDEF", or "<error>" when the serial number could not be read.
QString SerialText(std::optional<std::uint64_t> serialNumber);

// What a product is: the catalogue's name, "Blank Device", or
// "Unknown PID [0777]"; for a record or a report that holds no ListedDevice.
QString ProductText(std::uint32_t productId, const std::optional<QString>& catalogueName = std::nullopt);

// The same for a listed device. A device whose product ID could not be
// queried is an unknown product, never whatever the catalogue says of PID 0.
QString ProductText(const ListedDevice& device);

// The device list's line: the serial number only for a product the catalogue knows.
QString DeviceLine(const ListedDevice& device);

// The device named wherever a program acts on it: the product, the device
// index, and the serial number whenever it was asked for ("<error>" when the
// query failed).
QString DeviceLabel(const ListedDevice& device);

SerialReading ReadSerialNumber(DeviceLibrary& library, std::int32_t deviceIndex);

// Asks for the device's serial number unless that was done.
const SerialReading& EnsureSerial(DeviceLibrary& library, ListedDevice& device);

// Where the device is attached, as the library describes it ("USB bus 1,
// port 2.3"); the status of the query when it failed.
struct DeviceLocation {
    StatusCode Status = 0;
    QString Text;  // may be empty when the library describes nothing
};
DeviceLocation LocateDevice(DeviceLibrary& library, std::int32_t deviceIndex);

// How a device is known again once its list is rebuilt and its device index
// may have changed: by its serial number, or where none was read, by its
// product and where it is attached.
struct DeviceIdentity {
    std::optional<std::uint32_t> ProductId;  // none when it could not be queried
    std::optional<std::uint64_t> SerialNumber;
    QString Location;  // only without a serial number

    bool operator==(const DeviceIdentity&) const = default;
};

// Asks where the device is only when it has no serial number read.
DeviceIdentity IdentityOf(DeviceLibrary& library, const ListedDevice& device);

// What changed between two scans of the attached devices, told apart by
// identity, so that a device that the bus numbers anew neither arrived nor
// left: the positions, in the later scan, of the devices that arrived, and,
// in the earlier scan, of those that left. Two devices of one identity
// (twins) count as two.
struct DeviceTurnover {
    std::vector<std::size_t> Arrived;
    std::vector<std::size_t> Left;
};
DeviceTurnover CompareScans(const std::vector<DeviceIdentity>& before, const std::vector<DeviceIdentity>& after);

// One device as listed.
ListedDevice DescribeDevice(DeviceLibrary& library, const std::vector<TKnownPIDData>& known,
                            const TDeviceEntry& entry, StatusCode queryStatus);

// One discovery pass over the attached devices, in rising device index; each
// device is described before the next one is queried.
std::vector<ListedDevice> DetectDevices(DeviceLibrary& library, const std::vector<TKnownPIDData>& known);

// The library calls that come before every new pass but the first, in the
// window and in watch alike: forget the devices, then query every device
// index once.
void ForgetDevices(DeviceLibrary& library);

}  // namespace skorvalin
