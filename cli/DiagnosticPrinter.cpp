#include "DiagnosticPrinter.h"

#include <algorithm>

namespace skorvalin::cli {

DiagnosticSink DiagnosticPrinter::Sink()
{
    return [this](const Diagnostic& diagnostic) {
        // watch looks for devices again and again; what holds is said once.
        const bool repeated = std::any_of(Kept.begin(), Kept.end(), [&](const Diagnostic& earlier) {
            return earlier.Cause == diagnostic.Cause && earlier.Text == diagnostic.Text;
        });
        if (repeated)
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
