#pragma once

#include "Diagnostics.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skorvalin {

class IniFile;

// The device library's own settings, which the USB backend reads and the
// programs' set-up checks read too; TVRDEV.ini(5) describes the file.
inline constexpr char kUsbSettingsFileName[] = "TVRDEV.ini";
inline constexpr unsigned int kDefaultTimeoutMs = 1000;
// A minute: discovery runs on the window's thread, so a longer wait for a
// silent device would look like a program that hangs.
inline constexpr unsigned int kMaxTimeoutMs = 60000;
// The file holds a few lines; the limit only keeps a link to something else
// (a device, a huge file) from taking all memory.
inline constexpr std::uint64_t kMaxUsbSettingsFileSize = std::uint64_t(1) << 20;

// A value of the settings that could not be used.
struct IgnoredSetting {
    std::string Key;    // "VendorIDs" or "TimeoutMs"
    std::string Value;  // for VendorIDs, the one item of the list

    // Why, in words: "not a vendor ID: xyz1".
    std::string Text() const;

    bool operator==(const IgnoredSetting&) const = default;
};

struct UsbSettings {
    std::vector<std::uint16_t> VendorIds;  // in file order, each once
    unsigned int TimeoutMs = kDefaultTimeoutMs;
    std::vector<IgnoredSetting> Ignored;
    int ReadError = 0;  // the errno of a file that is there but cannot be read; nothing else is set then
};

// A missing file gives no vendor IDs and the default timeout; so does an
// unreadable one, which also sets ReadError.
UsbSettings ReadUsbSettings(const IniFile& file);
UsbSettings LoadUsbSettings(const std::filesystem::path& file);

// "no vendor ID is set", or "no usable vendor ID is set" when VendorIDs holds
// values that are none: the one wording of every message that says so.
std::string NoVendorIdText(const UsbSettings& settings);

// What the settings give the USB backend to say, in order: a file that cannot
// be read, values that cannot be used, no vendor ID. `file` is named as a
// person edits it.
std::vector<Diagnostic> SettingsDiagnostics(const UsbSettings& settings, const std::filesystem::path& file);

// The settings file beside the running executable.
std::filesystem::path UsbSettingsPath();

// The file to edit: where a link beside an installed program leads, under /etc.
std::filesystem::path FileToEdit(const std::filesystem::path& file);

}  // namespace skorvalin
