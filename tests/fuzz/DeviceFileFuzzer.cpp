#include "FuzzCheck.h"
#include "simulated/SimulatedBusFile.h"
#include "Text.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace skorvalin;
using fuzz::Check;

namespace {

constexpr std::uint8_t kNewSpeedMode = 0x80;

// Setting a device's speed mode changes one run of bytes within one line and
// nothing else: the file then describes the same devices, that one with the new byte.
void CheckSpeedModeChange(const std::string& bytes, const DeviceFileContents& contents, int deviceIndex)
{
    std::string changed = bytes;
    const StatusCode status = SetSpeedModeInFile(changed, deviceIndex, kNewSpeedMode);
    // A UTF-16LE file whose text cannot be matched to its bytes is refused untouched.
    Check(status == 0 || (status == EIO && changed == bytes), "the change is made, or refused without a trace");
    if (status != 0)
        return;
    std::size_t prefix = 0;
    while (prefix < bytes.size() && prefix < changed.size() && bytes[prefix] == changed[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < bytes.size() - prefix && suffix < changed.size() - prefix
           && bytes[bytes.size() - 1 - suffix] == changed[changed.size() - 1 - suffix])
        ++suffix;
    const std::string_view replaced = std::string_view(bytes).substr(prefix, bytes.size() - prefix - suffix);
    Check(replaced.find_first_of("\r\n") == std::string_view::npos, "only bytes of the old value are replaced");

    const DeviceFileContents after = ReadDeviceFile(changed);
    for (int index = 0; index < kMaxDevices; ++index) {
        auto expected = contents.Devices[std::size_t(index)];
        if (index == deviceIndex)
            expected->SpeedMode = kNewSpeedMode;
        Check(after.Devices[std::size_t(index)] == expected, "every device stays as it was but for the new byte");
    }
}

}  // namespace

// The simulated bus reads any device file without a crash, and says why it
// ignores what it ignores.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const DeviceFileContents contents = ReadDeviceFile(bytes);
    Check(contents.Ignored.size() <= kEchoItems, "a few of the parts ignored are named, the rest counted");
    for (const std::string& ignored : contents.Ignored) {
        Check(!ignored.empty(), "what is ignored is explained");
        // Three echoes of at most 80 characters of at most 4 bytes, and the words around them.
        Check(ignored.size() < 2048, "what is ignored is repeated within bounds");
    }
    for (int index = 0; index < kMaxDevices; ++index)
        if (contents.Devices[std::size_t(index)])
            CheckSpeedModeChange(bytes, contents, index);
    return 0;
}
