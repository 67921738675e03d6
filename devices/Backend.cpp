#include "Backend.h"

#include "simulated/SimulatedBus.h"
#include "usb/UsbBus.h"

#include <cstdlib>

namespace skorvalin {

std::optional<std::filesystem::path> SimulatedDeviceFile()
{
    const char* deviceFile = std::getenv("TVRDEV_SIMULATE");
    if (!deviceFile || !*deviceFile)
        return std::nullopt;
    return std::filesystem::path(deviceFile);
}

std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(DiagnosticSink diagnostics)
{
    if (const auto deviceFile = SimulatedDeviceFile())
        return std::make_unique<SimulatedBus>(*deviceFile, std::move(diagnostics));
    return OpenUsbBus(std::move(diagnostics));
}

}  // namespace skorvalin
