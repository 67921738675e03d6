#pragma once

#include "TVRDEV.h"

#include <memory>

namespace skorvalin {

// The backend for devices on the real USB.
std::unique_ptr<DeviceLibrary> OpenUsbBus();

}  // namespace skorvalin
