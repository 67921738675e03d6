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

// The library on the chosen backend. Its diagnostics go to `diagnostics`, as
// they arise: while it opens, and whenever it looks for devices again.
std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(DiagnosticSink diagnostics = {});

}  // namespace skorvalin
