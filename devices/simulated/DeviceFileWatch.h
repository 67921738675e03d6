#pragma once

#include "DeviceWatch.h"
#include "simulated/SimulatedBusFile.h"

#include <array>
#include <filesystem>
#include <optional>

namespace skorvalin {

// A change of the simulated device file that changes which devices it holds
// (a section added or taken out, another product or serial number in one)
// counts as devices arriving and leaving. Its folder is watched, not the file,
// because a write may replace the file with a new one. `listed` is what the
// bus lists now, from which a change is a change. Null, with the system's code
// in `status`, when the folder cannot be watched.
std::unique_ptr<DeviceWatch> WatchDeviceFile(const std::filesystem::path& deviceFile,
                                             const std::array<std::optional<SimulatedDevice>, kMaxDevices>& listed,
                                             StatusCode& status);

}  // namespace skorvalin
