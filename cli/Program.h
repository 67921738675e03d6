#pragma once

#include "Diagnostics.h"
#include "Backend.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace skorvalin::cli {

using LibraryOpener = std::function<std::unique_ptr<DeviceLibrary>(DiagnosticSink)>;

// The whole program but for its streams: checks the arguments, and only then
// opens the device library and runs the command. Returns the exit status.
int RunProgram(const QStringList& arguments, QTextStream& out, QTextStream& err,
               const LibraryOpener& openLibrary = OpenDeviceLibrary);

}  // namespace skorvalin::cli
