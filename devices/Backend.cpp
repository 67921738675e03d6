/*
 * Turns the environment into a BackendChoice and that choice into an open library;
 * OpenDeviceLibraryOn reads no environment itself, so a caller can hand it a choice of its own.
 */
#include "Backend.h"

#include "simulated/SimulatedBus.h"
#include "usb/UsbBus.h"
#include "UsbSettings.h"

#include <cstdlib>

namespace skorvalin {

std::optional<std::filesystem::path> SimulatedDeviceFile()
{
    const char* deviceFile = std::getenv("TVRDEV_SIMULATE");
    if (!deviceFile || !*deviceFile)
        return std::nullopt;
    return std::filesystem::path(deviceFile);
}

BackendChoice ChosenBackend() { return {SimulatedDeviceFile(), UsbSettingsPath()}; }

std::unique_ptr<DeviceLibrary> OpenDeviceLibraryOn(const BackendChoice& backend, DiagnosticSink diagnostics)
{
    // A device file decides alone: ChosenBackend fills in UsbSettings either way, and it is
    // ignored here.
    if (backend.DeviceFile)
        return std::make_unique<SimulatedBus>(*backend.DeviceFile, std::move(diagnostics));
    return std::make_unique<UsbBus>(backend.UsbSettings, std::move(diagnostics));
}

std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(DiagnosticSink diagnostics)
{
    return OpenDeviceLibraryOn(ChosenBackend(), std::move(diagnostics));
}

}  // namespace skorvalin
