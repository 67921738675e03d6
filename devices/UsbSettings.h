#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skorvalin {

class IniFile;

// The device library's own settings file, beside the executable:
//
//   [USB]
//   VendorIDs=abcd, 12ef     the maker's USB vendor IDs, four hexadecimal digits each
//   TimeoutMs=1000           how long one transfer may take
inline constexpr char kUsbSettingsFileName[] = "TVRDEV.ini";
inline constexpr unsigned int kDefaultTimeoutMs = 1000;

struct UsbSettings {
    std::vector<std::uint16_t> VendorIds;  // in file order, each once
    unsigned int TimeoutMs = kDefaultTimeoutMs;
    std::vector<std::string> Ignored;  // the values that could not be used, as "Key=value"
};

// A missing or unreadable file gives no vendor IDs and the default timeout.
UsbSettings ReadUsbSettings(const IniFile& file);
UsbSettings LoadUsbSettings(const std::filesystem::path& file);

// The settings file beside the running executable.
std::filesystem::path UsbSettingsPath();

// The file to edit: where a link beside an installed program leads, under /etc.
std::filesystem::path FileToEdit(const std::filesystem::path& file);

}  // namespace skorvalin
