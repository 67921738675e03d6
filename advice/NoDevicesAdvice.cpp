/*
 * Turns the device library's messages about an empty device list into one reason and one remedy.
 * AdviseOnNoDevices tests for one cause after another and returns at the first it finds, so the
 * order of its checks ranks the causes when several are present. Small helpers end each remedy
 * according to how the person retries and when the change takes effect.
 */
#include "NoDevicesAdvice.h"

#include "SetupAdvice.h"

namespace skorvalin {

namespace {

QString TextOf(const Diagnostic& diagnostic) { return QString::fromStdString(diagnostic.Text); }

QString AsSentence(QString clause)
{
    // An empty clause has no first character to change, so it comes back as it is.
    if (!clause.isEmpty())
        clause[0] = clause[0].toUpper();
    return clause;
}

enum class Takes { NextLook, NextStart };

// Each run of a command is a new start, so takes matters only for the window. The text begins with
// a comma, so the remedy before it must not end in a full stop.
QString Then(Retry retry, Takes takes)
{
    if (retry == Retry::RunAgain)
        return QStringLiteral(", then run the command again.");
    return takes == Takes::NextStart ? QStringLiteral(", then start the program again.")
                                     : QStringLiteral(", then press Redetect.");
}

}  // namespace

NoDevicesAdvice AdviseOnNoDevices(const std::vector<Diagnostic>& messages, const QString& settingsFile, Retry retry)
{
    // Unsetting the variable is offered only at the command line: a running window keeps the
    // environment it was started with, so Redetect could not pick that up.
    if (const Diagnostic* unreadable = FindDiagnostic(messages, DiagnosticCause::DeviceFileUnreadable))
        return {TextOf(*unreadable),
                QStringLiteral("Correct the file that TVRDEV_SIMULATE names")
                    + (retry == Retry::RunAgain ? QStringLiteral(", or unset TVRDEV_SIMULATE to use the USB") : QString())
                    + Then(retry, Takes::NextLook),
                true};
    // CauseIsSaid stays false here, because the sentence is composed on the spot and not taken
    // from the library's message.
    if (const Diagnostic* simulated = FindDiagnostic(messages, DiagnosticCause::Simulated))
        return {QStringLiteral("The simulated device file %1 lists no device.").arg(QuotedPath(simulated->File)),
                QStringLiteral("Add a [Device N] section to it") + Then(retry, Takes::NextLook)};
    if (const Diagnostic* unreadable = FindDiagnostic(messages, DiagnosticCause::SettingsUnreadable))
        return {TextOf(*unreadable), QStringLiteral("Make it readable") + Then(retry, Takes::NextStart), true};
    if (const Diagnostic* noIds = FindDiagnostic(messages, DiagnosticCause::NoVendorIds))
        return {TextOf(*noIds), AsSentence(VendorIdsAdvice(noIds->File)) + Then(retry, Takes::NextStart), true};
    if (const Diagnostic* unavailable = FindDiagnostic(messages, DiagnosticCause::UsbUnavailable))
        return {TextOf(*unavailable),
                QStringLiteral("Check that this computer's USB works") + Then(retry, Takes::NextLook), true};
    return {QStringLiteral("No device with the vendor IDs set in %1 is attached.").arg(settingsFile),
            QStringLiteral("Plug one in") + Then(retry, Takes::NextLook)};
}

bool SetupIsBroken(const std::vector<Diagnostic>& messages)
{
    // The same four causes for which AdviseOnNoDevices sets CauseIsSaid; a change to one list
    // needs a look at the other.
    for (const DiagnosticCause cause : {DiagnosticCause::DeviceFileUnreadable, DiagnosticCause::SettingsUnreadable,
                                        DiagnosticCause::NoVendorIds, DiagnosticCause::UsbUnavailable})
        if (FindDiagnostic(messages, cause))
            return true;
    return false;
}

QString QuotedPath(const std::filesystem::path& file)
{
    return QLatin1Char('"') + QString::fromStdString(file.string()) + QLatin1Char('"');
}

}  // namespace skorvalin
