/*
 * Take keeps each message once; BeginScan moves the per-scan ones to LastScan, so that a repeat is
 * kept again without counting as new.
 */
#include "Diagnostics.h"

namespace skorvalin {

bool DiagnosticCollector::Take(const Diagnostic& diagnostic)
{
    if (AlreadyKept(Kept, diagnostic))
        return false;
    Kept.push_back(diagnostic);
    return !(RepeatedAtEveryScan(diagnostic.Cause) && AlreadyKept(LastScan, diagnostic));
}

void DiagnosticCollector::BeginScan()
{
    // Only one scan back is remembered: a message that skips a scan is new again.
    LastScan.clear();
    std::erase_if(Kept, [this](const Diagnostic& diagnostic) {
        if (!RepeatedAtEveryScan(diagnostic.Cause))
            return false;
        LastScan.push_back(diagnostic);
        return true;
    });
}

}  // namespace skorvalin
