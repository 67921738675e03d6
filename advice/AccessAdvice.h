#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"

#include <QString>

#include <vector>

namespace skorvalin {

// Whether a status code means that this user may not use the device.
bool IsAccessDenied(StatusCode status);

// How to give the user at the machine access to the maker's USB devices.
QString SetupAccessAdvice();

// What to do when the system refuses this user a device. Simulated devices
// live in a file, so for them the advice names the file and its permissions,
// from the library's messages when it was opened, and the real cause
// as the file stands now: a file this user may not read or write, a folder
// on its way that this user may not pass, a read-only file system, or, when
// the file refuses this user nothing, a fault switch of the device.
QString AccessAdvice(const std::vector<Diagnostic>& messages);

}  // namespace skorvalin
