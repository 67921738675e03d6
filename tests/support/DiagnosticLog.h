#pragma once

#include "Diagnostics.h"

#include <string>
#include <vector>

namespace skorvalin::test {

// Collects what a device library says, for tests to assert on.
struct DiagnosticLog {
    std::vector<Diagnostic> Said;

    DiagnosticSink Sink()
    {
        return [this](const Diagnostic& diagnostic) { Said.push_back(diagnostic); };
    }

    // Everything said, one line each.
    std::string Text() const
    {
        std::string text;
        for (const Diagnostic& diagnostic : Said)
            text += diagnostic.Text + '\n';
        return text;
    }

    bool Has(DiagnosticCause cause) const
    {
        for (const Diagnostic& diagnostic : Said)
            if (diagnostic.Cause == cause)
                return true;
        return false;
    }
};

}  // namespace skorvalin::test
