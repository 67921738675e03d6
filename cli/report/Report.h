#pragma once

#include "ReportChoice.h"

#include <QTextStream>

namespace skorvalin::cli {

// `skorvalin-cli report`: what the records of watch in the journal say,
// station by station, product by product and in all, and the devices still
// not set. 0 when every device's last record is a success; 1 when any
// device's is a failure; 3 when no journal can be read. Every journal file
// that cannot be read is named on `err`.
int Report(const ReportChoice& choice, bool json, QTextStream& out, QTextStream& err);

}  // namespace skorvalin::cli
