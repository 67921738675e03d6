/*
 * Feeds the library's messages into one collector and joins their texts for display.
 */
#include "DeviceDiagnostics.h"

#include <QStringList>

namespace skorvalin::app {

DiagnosticSink DeviceDiagnostics::Sink()
{
    // The sink holds a pointer to this object, so it must not be called after the object is gone.
    return [this](const Diagnostic& diagnostic) { Collector.Take(diagnostic); };
}

void DeviceDiagnostics::BeginRedetection() { Collector.BeginScan(); }

QString DiagnosticsText(const std::vector<Diagnostic>& diagnostics)
{
    QStringList lines;
    for (const Diagnostic& diagnostic : diagnostics)
        lines << QString::fromStdString(diagnostic.Text);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace skorvalin::app
