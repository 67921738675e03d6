/*
 * Gives the library a sink that borrows this printer, which must outlive it, and flushes each
 * message.
 */
#include "DiagnosticPrinter.h"

namespace skorvalin::cli {

DiagnosticSink DiagnosticPrinter::Sink()
{
    return [this](const Diagnostic& diagnostic) {
        if (!Collector.Take(diagnostic))
            return;
        Err << "skorvalin-cli: " << QString::fromStdString(diagnostic.Text) << '\n';
        Err.flush();
    };
}

}  // namespace skorvalin::cli
