/*
 * Puts the tooltip together as plain text: an empty device line drops the "About:" row, and advice
 * is added only when the status means access was denied.
 */
#include "LogLine.h"

#include "AccessAdvice.h"
#include "Text.h"

namespace skorvalin::app {

QString LogLineToolTip(const QString& deviceLine, QTime time, StatusCode status, const std::vector<Diagnostic>& messages)
{
    QString tip = deviceLine.isEmpty() ? QString() : QStringLiteral("About: ") + Echo(deviceLine) + QLatin1Char('\n');
    tip += QStringLiteral("At: ") + time.toString(QStringLiteral("HH:mm:ss"));
    if (IsAccessDenied(status))
        tip += QStringLiteral("\nWhat to do: ") + AccessAdvice(messages);
    return tip;
}

}  // namespace skorvalin::app
