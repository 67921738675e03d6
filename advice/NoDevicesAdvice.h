#pragma once

#include "Diagnostics.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace skorvalin {

// How a person tries again after a change: in the window with Redetect, at a
// command line by running the command again. The window reads its settings
// only when it starts, so a change to them needs a new start there.
enum class Retry { Redetect, RunAgain };

// Why no device is listed and what to do about it, from the device library's
// messages while it listed nothing: the first of these causes among them, in
// this order: a simulated device file that cannot be read or lists
// no device, settings that cannot be read or set no usable vendor ID, a USB
// that cannot be used; otherwise nothing with the vendor IDs set in
// `settingsFile` is attached.
struct NoDevicesAdvice {
    QString Why;     // one sentence
    QString Remedy;  // one sentence: the change to make, then how to try again
    bool CauseIsSaid = false;  // the library's own sentences already say the cause
};

NoDevicesAdvice AdviseOnNoDevices(const std::vector<Diagnostic>& messages, const QString& settingsFile, Retry retry);

// Whether the library's messages mean that the set-up is broken, so that no
// device can be listed whatever is attached: no vendor ID, settings or a
// simulated device file that cannot be read, a USB that cannot be used.
bool SetupIsBroken(const std::vector<Diagnostic>& messages);

// A file's path in double quotes, as the programs name files in messages.
QString QuotedPath(const std::filesystem::path& file);

}  // namespace skorvalin
