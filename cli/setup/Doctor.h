#pragma once

#include "DoctorChecks.h"

#include <QTextStream>

namespace skorvalin::cli {

// `skorvalin-cli doctor [--json]`: one line per check of the set-up, passed
// or failed, with what to do about each failure. 0 when every check passed,
// 1 otherwise.
int Doctor(const DoctorPlaces& places, bool json, QTextStream& out, QTextStream& err);
int Doctor(bool json, QTextStream& out, QTextStream& err);

}  // namespace skorvalin::cli
