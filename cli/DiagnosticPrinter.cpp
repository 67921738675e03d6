#include "DiagnosticPrinter.h"

namespace skorvalin::cli {

DiagnosticSink DiagnosticPrinter::Sink()
{
    return [this](const Diagnostic& diagnostic) {
        if (SaidOnEveryLook(diagnostic.Cause) && !AlreadySaid(SaidThisLook, diagnostic))
            SaidThisLook.push_back(diagnostic);
        if (AlreadySaid(Kept, diagnostic))
            return;
        Err << "skorvalin-cli: " << QString::fromStdString(diagnostic.Text) << '\n';
        Err.flush();
        Kept.push_back(diagnostic);
    };
}

void DiagnosticPrinter::BeginLook()
{
    // What the last look did not say again has stopped holding.
    std::erase_if(Kept, [this](const Diagnostic& diagnostic) {
        return SaidOnEveryLook(diagnostic.Cause) && !AlreadySaid(SaidThisLook, diagnostic);
    });
    SaidThisLook.clear();
}

bool DiagnosticPrinter::Has(DiagnosticCause cause) const
{
    return FindDiagnostic(Kept, cause) != nullptr;
}

}  // namespace skorvalin::cli
