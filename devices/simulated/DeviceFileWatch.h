#pragma once

#include "DeviceWatch.h"

#include <filesystem>

namespace skorvalin {

// A change of the simulated device file that changes which devices it holds
// (a section added or taken out, another product or serial number in one)
// counts as devices arriving and leaving. Its folder is watched, not the file,
// because a write replaces the file with a new one. Null, with the system's code in `status`, when the
// folder cannot be watched.
std::unique_ptr<DeviceWatch> WatchDeviceFile(const std::filesystem::path& deviceFile, StatusCode& status);

}  // namespace skorvalin
