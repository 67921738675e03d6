#pragma once

#include "DeviceWatch.h"

#include <cstdint>
#include <vector>

struct libusb_context;

namespace skorvalin {

// libusb's hotplug notification on the context of the USB backend, for
// devices with one of the vendor IDs: another maker's device costs nothing.
// Null, with the system's code in `status`, when libusb cannot notify. The
// context must outlive the watch.
std::unique_ptr<DeviceWatch> WatchUsbHotplug(libusb_context* context, const std::vector<std::uint16_t>& vendorIds,
                                             StatusCode& status);

}  // namespace skorvalin
