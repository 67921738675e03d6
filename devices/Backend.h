#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace skorvalin {

// The backend is the library's own choice, made here and nowhere else: the
// simulated bus when the environment variable TVRDEV_SIMULATE names a device
// file, real USB otherwise.

// The device file that TVRDEV_SIMULATE names; none when it is unset or empty.
std::optional<std::filesystem::path> SimulatedDeviceFile();

// Where the library takes its devices from.
struct BackendChoice {
    std::optional<std::filesystem::path> DeviceFile;  // the simulated bus's; none for the USB
    std::filesystem::path UsbSettings;                // the USB backend's settings file
};

// The choice the programs make: TVRDEV_SIMULATE's file, or the USB with the
// settings file beside the executable.
BackendChoice ChosenBackend();

// The library on a backend. Its diagnostics go to `diagnostics`, as they
// arise: while it opens, and whenever it looks for devices again.
std::unique_ptr<DeviceLibrary> OpenDeviceLibraryOn(const BackendChoice& backend, DiagnosticSink diagnostics = {});

// The library on the chosen backend.
std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(DiagnosticSink diagnostics = {});

}  // namespace skorvalin
