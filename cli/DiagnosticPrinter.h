#pragma once

#include "Diagnostics.h"

#include <QString>
#include <QTextStream>

#include <vector>

namespace skorvalin::cli {

// Prints what the device library says on standard error, each message when
// it is new by the collector's rules, and keeps it, so that advice can follow
// the cause the library gave.
class DiagnosticPrinter {
public:
    explicit DiagnosticPrinter(QTextStream& err) : Err(err) {}

    DiagnosticSink Sink();
    // Called before the library is asked to find its devices again.
    void BeginScan() { Collector.BeginScan(); }
    const std::vector<Diagnostic>& Messages() const { return Collector.Current(); }
    bool Has(DiagnosticCause cause) const { return Collector.Has(cause); }

private:
    QTextStream& Err;
    DiagnosticCollector Collector;
};

}  // namespace skorvalin::cli
