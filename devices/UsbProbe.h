#pragma once

#include "DeviceList.h"
#include "TVRDEV.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skorvalin {

// What a set-up check learns of one of the maker's devices.
struct ProbedDevice {
    // How a person finds it: "Device #0 (Bus 001 Device 004)", with the number
    // that the device list gives it and the bus and address that lsusb shows.
    std::string Name;
    std::uint32_t ProductId = 0;
    StatusCode OpenStatus = 0;  // 0 when this user may open it
    std::optional<SerialReading> Serial;  // not tried when the device could not be opened
};

struct UsbProbeResult {
    StatusCode ListStatus = 0;  // why the USB devices could not be listed; 0 when they were
    std::vector<ProbedDevice> Devices;  // the devices with one of the vendor IDs, in the bus's order
};

// Lists the USB devices with one of the given vendor IDs from their
// descriptors, without opening any, then tries to open each as this user and
// read its serial number. Unlike the device library it tells opening apart
// from reading, and it lists every such device, however many.
UsbProbeResult ProbeUsbDevices(const std::vector<std::uint16_t>& vendorIds);

}  // namespace skorvalin
