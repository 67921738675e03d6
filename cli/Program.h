#pragma once

#include "CommandTable.h"

#include <QStringList>
#include <QTextStream>

namespace skorvalin::cli {

// The whole program but for its streams: checks the arguments, and only then
// runs the command, which opens the device library if it needs one. Returns
// the exit status.
int RunProgram(const QStringList& arguments, QTextStream& out, QTextStream& err,
               const LibraryOpener& openLibrary = OpenDeviceLibrary);

}  // namespace skorvalin::cli
