#pragma once

#include "ReportChoice.h"

#include <QTextStream>

namespace skorvalin::cli {

// `skorvalin-cli report`: what the records of watch in the journal say,
// station by station, product by product and in all, and the devices still
// not set. A device not set (1) outranks a journal file not read (4): it is
// work left whatever the other files hold. 3 when no journal can be read.
int Report(const ReportChoice& choice, bool json, QTextStream& out, QTextStream& err);

}  // namespace skorvalin::cli
