#include "Diagnostics.h"

namespace skorvalin {

bool DiagnosticCollector::Take(const Diagnostic& diagnostic)
{
    if (AlreadySaid(Kept, diagnostic))
        return false;
    Kept.push_back(diagnostic);
    return !(SaidOnEveryLook(diagnostic.Cause) && AlreadySaid(LastScan, diagnostic));
}

void DiagnosticCollector::BeginScan()
{
    LastScan.clear();
    std::erase_if(Kept, [this](const Diagnostic& diagnostic) {
        if (!SaidOnEveryLook(diagnostic.Cause))
            return false;
        LastScan.push_back(diagnostic);
        return true;
    });
}

}  // namespace skorvalin
