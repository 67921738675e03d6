#pragma once

#include "Diagnostics.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace skorvalin::cli {

// Prints what the device library says on standard error as it is said, and
// keeps it, so that advice can follow the cause the library gave. What the
// library says on every look for devices is printed when it begins to hold,
// not again at each look while it holds; once a look passes without it, it
// is printed again when it comes back.
class DiagnosticPrinter {
public:
    explicit DiagnosticPrinter(QTextStream& err) : Err(err) {}

    DiagnosticSink Sink();
    // Called before the library is asked to find its devices again.
    void BeginLook();
    const std::vector<Diagnostic>& Said() const { return Kept; }
    bool Has(DiagnosticCause cause) const;

private:
    QTextStream& Err;
    std::vector<Diagnostic> Kept;
    std::vector<Diagnostic> SaidThisLook;  // of those said on every look
};

}  // namespace skorvalin::cli
