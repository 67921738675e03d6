/*
 * Makes the text of the window's activity log: result lines, the note on a byte the device did not
 * keep, and tooltips. ReportResult stores the run's first failure and then has ResultLine word the
 * status. LogLineToolTip uses IsAccessDenied to decide whether the tip also needs AccessAdvice.
 */
#include "ActivityLog.h"

#include "Text.h"

#include <cerrno>
#include <string>

namespace skorvalin {

QString ResultLine(QStringView prefix, StatusCode status)
{
    if (status == 0)
        return prefix.toString() + QStringLiteral("success!");
    // The system's text may end in a line break; characters of code 32 and
    // below go from both ends.
    static constexpr char kControlsAndSpace[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                                "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20";
    // The string needs a name of its own, since trimmed is only a view into it and is read again
    // below.
    const std::string systemText = SystemErrorText(status).toStdString();
    // The size is passed explicitly and counts the literal's closing zero, so characters of code 0
    // are trimmed too.
    const std::string_view trimmed = Trim(systemText, std::string_view(kControlsAndSpace, sizeof kControlsAndSpace));
    return prefix.toString() + QStringLiteral("ERROR ") + QString::number(status) + QStringLiteral(": ")
           + QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
}

// The note starts with a space, so it can be appended directly to a finished result line.
QString KeptByteNote(std::uint8_t written, std::uint8_t held)
{
    return QStringLiteral(" (wrote 0x%1, the device holds 0x%2)").arg(UpperHex(written, 2), UpperHex(held, 2));
}

QString AccessAdvice()
{
    return QStringLiteral("this user may not use the device; run 'sudo skorvalin-cli setup-access', "
                          "then unplug and replug the device");
}

bool IsAccessDenied(StatusCode status) { return status == EACCES || status == EPERM; }

QString LogLineToolTip(const QString& deviceLine, QTime time, StatusCode status)
{
    // The line break belongs to the device line, so a tip without a device starts straight with
    // the time.
    QString tip = deviceLine.isEmpty() ? QString() : QStringLiteral("About: ") + deviceLine + QLatin1Char('\n');
    tip += QStringLiteral("At: ") + time.toString(QStringLiteral("HH:mm:ss"));
    // On Linux, status 13 (EACCES) adds this last line, while 0 or 19 leaves the tip without it.
    if (IsAccessDenied(status))
        tip += QStringLiteral("\nWhat to do: ") + AccessAdvice();
    return tip;
}

QString ActivityRecord::ReportResult(QStringView prefix, StatusCode status)
{
    if (status != 0 && FirstError == 0)
        FirstError = status;
    return ResultLine(prefix, status);
}

}  // namespace skorvalin
