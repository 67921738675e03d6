#include "TVRDEV.h"

#include "SimulatedBus.h"
#include "UsbBus.h"

#include <cstdlib>

namespace skorvalin {

std::unique_ptr<DeviceLibrary> OpenDeviceLibrary()
{
    const char* deviceFile = std::getenv("TVRDEV_SIMULATE");
    if (deviceFile && *deviceFile)
        return std::make_unique<SimulatedBus>(deviceFile);
    return OpenUsbBus();
}

}  // namespace skorvalin
