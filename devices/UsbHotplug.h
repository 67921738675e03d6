#pragma once

#include "DeviceWatch.h"

struct libusb_context;

namespace skorvalin {

// libusb's hotplug notification on the context of the USB backend. Null, with
// the system's code in `status`, when libusb cannot notify. The context must
// outlive the watch.
std::unique_ptr<DeviceWatch> WatchUsbHotplug(libusb_context* context, StatusCode& status);

}  // namespace skorvalin
