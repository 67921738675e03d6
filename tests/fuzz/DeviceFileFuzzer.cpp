#include "FuzzCheck.h"
#include "SimulatedBus.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace skorvalin;
using fuzz::Check;

// The simulated bus reads any device file without a crash, and says why it
// skipped a device exactly when it skipped one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DeviceFileContents contents = ReadDeviceFile(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t attached = 0;
    for (const auto& device : contents.Devices)
        attached += device.has_value();
    Check(attached + contents.Ignored <= kMaxDevices, "one section at most per device index");
    Check((contents.Ignored == 0) == contents.FirstProblem.empty(), "a skipped device is explained");
    return 0;
}
