#pragma once

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace skorvalin::app {

// What the window program does with its command line before any window or
// display is touched: --help and --version print and end, anything else it
// does not take ends with status 2, and a missing display with status 1 and
// one line saying so. None when the window is to open.
std::optional<int> HandleCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err);

// Qt ends a program whose display cannot be reached (DISPLAY names a server
// that is gone, no platform plugin loads) with an abort. While one of these
// stands, such an end is one line saying so and status 1 instead; what Qt says
// meanwhile is held back, and passed on when the guard goes.
class DisplayFailureGuard {
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();

    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

}  // namespace skorvalin::app
