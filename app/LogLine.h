#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"

#include <QString>
#include <QTime>

#include <vector>

namespace skorvalin::app {

// The tooltip of a log line: the device line it is about, when it was added,
// and for a refused access what to do about it, from the library's
// diagnostics when it was opened.
QString LogLineToolTip(const QString& deviceLine, QTime time, StatusCode status, const std::vector<Diagnostic>& messages);

}  // namespace skorvalin::app
