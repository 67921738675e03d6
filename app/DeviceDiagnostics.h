#pragma once

#include "Diagnostics.h"

#include <QString>

#include <vector>

namespace skorvalin::app {

// The device library's messages about the devices it lists, for the window
// to show. The library is opened before the window, so this is made first
// and its sink handed to the library.
//
// Some messages come only when the library opens (its settings, the
// simulated file it uses); they hold for the whole run. Others come at every
// scan for devices (a device file that cannot be read, sections left out,
// too many devices); a redetection replaces those with its own scan's.
class DeviceDiagnostics {
public:
    DiagnosticSink Sink();

    // Called before the library is asked to find its devices again.
    void BeginRedetection();

    const std::vector<Diagnostic>& Current() const { return Collector.Current(); }

private:
    DiagnosticCollector Collector;
};

// Every message, one sentence a line.
QString DiagnosticsText(const std::vector<Diagnostic>& diagnostics);

}  // namespace skorvalin::app
