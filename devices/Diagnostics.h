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

// The first message with this cause; null when there is none.
inline const Diagnostic* FindDiagnostic(const std::vector<Diagnostic>& messages, DiagnosticCause cause)
{
    const auto found = std::find_if(messages.begin(), messages.end(), [cause](const Diagnostic& each) { return each.Cause == cause; });
    return found == messages.end() ? nullptr : &*found;
}

// Whether the library repeats this at every scan for devices (a device file
// that cannot be read, its parts left out, too many devices) rather than
// once, when it opens: a program shows these as its latest scan found them.
inline bool RepeatedAtEveryScan(DiagnosticCause cause)
{
    return cause == DiagnosticCause::DeviceFileUnreadable || cause == DiagnosticCause::DeviceFileIgnored
           || cause == DiagnosticCause::TooManyDevices;
}

// Whether the messages hold this one already, with the same cause and words:
// the library repeats some at every scan, which a program shows once.
inline bool AlreadyKept(const std::vector<Diagnostic>& messages, const Diagnostic& diagnostic)
{
    return std::any_of(messages.begin(), messages.end(), [&diagnostic](const Diagnostic& each) {
        return each.Cause == diagnostic.Cause && each.Text == diagnostic.Text;
    });
}

// The device library's messages, as a front end keeps them: each message
// once, and a message that the library repeats at every scan only while the
// scans still repeat it. The window shows what it holds; the CLI prints each
// message that is new.
class DiagnosticCollector {
public:
    // Keeps the message; true when it is new: neither kept already nor
    // repeated from the scan before this one.
    bool Take(const Diagnostic& diagnostic);

    // Called before the library scans for devices again: what the scan repeats
    // is set aside, and comes back, without being new, when the scan says it again.
    void BeginScan();

    // The messages of the library's opening and of its latest scan.
    const std::vector<Diagnostic>& Current() const { return Kept; }
    bool Has(DiagnosticCause cause) const { return FindDiagnostic(Kept, cause) != nullptr; }

private:
    std::vector<Diagnostic> Kept;
    std::vector<Diagnostic> LastScan;  // the repeated messages of the scan before
};

}  // namespace skorvalin
