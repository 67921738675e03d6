#pragma once

#include "Diagnostics.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace skorvalin::cli {

// Prints what the device library says on standard error as it is said, and
// keeps it, so that advice can follow the cause the library gave. Each
// diagnostic is printed once a run, however often the library looks for
// devices again and says it again.
class DiagnosticPrinter {
public:
    explicit DiagnosticPrinter(QTextStream& err) : Err(err) {}

    DiagnosticSink Sink();
    const std::vector<Diagnostic>& Said() const { return Kept; }
    bool Has(DiagnosticCause cause) const;

private:
    QTextStream& Err;
    std::vector<Diagnostic> Kept;
};

}  // namespace skorvalin::cli
