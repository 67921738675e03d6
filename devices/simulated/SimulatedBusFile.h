#pragma once

#include "SystemFile.h"
#include "catalogue/IniReader.h"
#include "TVRDEV.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin {


// The text of a simulated bus's device file (see SimulatedBus.h): what it
// describes, and the one change the bus makes to it.

// A device file is made by hand and holds a few dozen lines; the limit keeps
// a device such as /dev/zero, or a file that is not one, from taking all memory.
inline constexpr std::uint64_t kMaxDeviceFileSize = 64 * kMebibyte;

struct SimulatedDevice {
    std::uint32_t ProductId = 0;
    std::optional<std::uint64_t> SerialNumber;
    std::uint8_t SpeedMode = 0;
    StatusCode FailQueryDeviceInfo = 0;
    StatusCode FailSerialNumber = 0;
    StatusCode FailRead = 0;
    StatusCode FailWrite = 0;
    bool IgnoreWrite = false;

    bool operator==(const SimulatedDevice&) const = default;

    // Another product or serial number is another device, whatever its switches.
    bool SameDeviceAs(const SimulatedDevice& other) const
    {
        return ProductId == other.ProductId && SerialNumber == other.SerialNumber;
    }
};

// The keys of a device section: what the device is, then the fault switches.
inline constexpr std::string_view kDeviceKeys[] = {"ProductID",        "SerialNumber", "SpeedMode",
                                                   "FailQueryDeviceInfo", "FailSerialNumber", "FailRead",
                                                   "FailWrite",        "IgnoreWrite"};

// What a device file describes. A device section that cannot be used is
// skipped: one with a bad value or without ProductID, one whose index is
// above 31, and any later section for an index already listed. A section of
// any other name, a mistyped "[Devce 1]" among them, describes no device. A
// key that no device has is ignored, and its section used. `Ignored` says
// what was ignored and why, in file order, such as "[Device 40], whose index
// is above 31": the first kEchoItems of them, each name and value in it cut
// to kEchoLength characters (Text.h); `MoreIgnored` counts the rest, since a
// file may hold millions.
struct DeviceFileContents {
    std::array<std::optional<SimulatedDevice>, kMaxDevices> Devices;
    std::vector<std::string> Ignored;
    std::size_t MoreIgnored = 0;
    // kEncodingNotRead for a UTF-16BE file: it may well describe devices,
    // but none can be read, and its user must hear why.
    int ReadError = 0;
};

// Never fails: bytes that hold no device section describe an empty bus. The
// bytes are read where they are: a device file may be megabytes.
DeviceFileContents ReadDeviceFile(std::string_view bytes);

// The device at one index as the file describes it; none when the file has
// no usable section for it.
std::optional<SimulatedDevice> DeviceInFile(std::string_view bytes, int deviceIndex);

// Sets the device's SpeedMode in the file's bytes, adding the key when the
// section has none. Every byte outside the value stays as it was, in every
// encoding: a UTF-16LE file keeps its lone surrogates and a trailing odd byte.
// ENODEV when the file has no section for the device.
StatusCode SetSpeedModeInFile(std::string& bytes, int deviceIndex, std::uint8_t speedMode);

// The first section naming each device index; shared by loading and saving so
// that both always agree on which section is a device's.
std::array<std::size_t, kMaxDevices> DeviceSections(const IniFile& file);
inline constexpr std::size_t kNoSection = IniFile::kNoSection;

}  // namespace skorvalin
