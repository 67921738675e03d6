#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skorvalin {

// Why the device library lists what it lists. The library never prints: it
// hands each of these to the program that opened it, which shows it in the
// window or prints it on standard error.
enum class DiagnosticCause {
    Simulated,              // the devices come from a simulated device file, not the USB
    DeviceFileUnreadable,   // the simulated device file is missing or cannot be read
    DeviceFileIgnored,      // sections and keys of the simulated device file that are ignored
    SettingsUnreadable,     // the settings file exists but cannot be read
    SettingsValuesIgnored,  // settings whose values could not be used
    NoVendorIds,            // no vendor ID is set, so USB is left alone
    UsbUnavailable,         // the USB could not be used or its devices not listed
    TooManyDevices,         // more of the maker's devices than device indices
    ChangesUnwatched,       // devices arriving and leaving cannot be watched
    CatalogueUnread,        // the product catalogue is missing or cannot be read: every product is unknown
};

struct Diagnostic {
    DiagnosticCause Cause = DiagnosticCause::Simulated;
    std::filesystem::path File;  // the file concerned, as a person would edit it; may be empty
    std::string Text;            // one sentence for people, without a program name
};

using DiagnosticSink = std::function<void(const Diagnostic&)>;

// The first of what the library said with this cause; null when it said none.
inline const Diagnostic* FindDiagnostic(const std::vector<Diagnostic>& said, DiagnosticCause cause)
{
    const auto found = std::find_if(said.begin(), said.end(), [cause](const Diagnostic& each) { return each.Cause == cause; });
    return found == said.end() ? nullptr : &*found;
}

// Whether the library said this already, with the same cause and words: it
// says some things on every look for devices, which a program shows once.
inline bool AlreadySaid(const std::vector<Diagnostic>& said, const Diagnostic& diagnostic)
{
    return std::any_of(said.begin(), said.end(), [&diagnostic](const Diagnostic& each) {
        return each.Cause == diagnostic.Cause && each.Text == diagnostic.Text;
    });
}

}  // namespace skorvalin
