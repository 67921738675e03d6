#include "DeviceDiagnostics.h"

#include <QStringList>

#include <algorithm>

namespace skorvalin::app {

namespace {

bool SaidOnEveryPass(DiagnosticCause cause)
{
    return cause == DiagnosticCause::DeviceFileUnreadable || cause == DiagnosticCause::DeviceFileIgnored
           || cause == DiagnosticCause::TooManyDevices;
}

}  // namespace

DiagnosticSink DeviceDiagnostics::Sink()
{
    return [this](const Diagnostic& diagnostic) {
        if (!AlreadySaid(Said, diagnostic))
            Said.push_back(diagnostic);
    };
}

void DeviceDiagnostics::BeginRedetection()
{
    std::erase_if(Said, [](const Diagnostic& diagnostic) { return SaidOnEveryPass(diagnostic.Cause); });
}

QString DiagnosticsText(const std::vector<Diagnostic>& diagnostics)
{
    QStringList lines;
    for (const Diagnostic& diagnostic : diagnostics)
        lines << QString::fromStdString(diagnostic.Text);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace skorvalin::app
