#include "DiagnosticPrinter.h"

namespace skorvalin::cli {

DiagnosticSink DiagnosticPrinter::Sink()
{
    return [this](const Diagnostic& diagnostic) {
        // watch looks for devices again and again; what holds is said once.
        if (AlreadySaid(Kept, diagnostic))
            return;
        Err << "skorvalin-cli: " << QString::fromStdString(diagnostic.Text) << '\n';
        Err.flush();
        Kept.push_back(diagnostic);
    };
}

bool DiagnosticPrinter::Has(DiagnosticCause cause) const
{
    return FindDiagnostic(Kept, cause) != nullptr;
}

}  // namespace skorvalin::cli
