#include "DeviceDiagnostics.h"

#include "UsbSettings.h"

#include <QStringList>

#include <algorithm>

namespace skorvalin {

namespace {

bool SaidOnEveryPass(DiagnosticCause cause)
{
    return cause == DiagnosticCause::DeviceFileUnreadable || cause == DiagnosticCause::DeviceSectionsIgnored
           || cause == DiagnosticCause::TooManyDevices;
}

const Diagnostic* Find(const std::vector<Diagnostic>& diagnostics, DiagnosticCause cause)
{
    const auto found = std::find_if(diagnostics.begin(), diagnostics.end(),
                                    [cause](const Diagnostic& diagnostic) { return diagnostic.Cause == cause; });
    return found == diagnostics.end() ? nullptr : &*found;
}

QString Quoted(const std::filesystem::path& file)
{
    return QLatin1Char('"') + QString::fromStdString(file.string()) + QLatin1Char('"');
}

QString TextOf(const Diagnostic& diagnostic) { return QString::fromStdString(diagnostic.Text); }

// The settings are read once, when the program starts.
QString SetVendorIds(const std::filesystem::path& settings)
{
    return QStringLiteral("Set the maker's IDs as VendorIDs in the [USB] section of %1, then start the program again.")
        .arg(Quoted(settings));
}

}  // namespace

DiagnosticSink DeviceDiagnostics::Sink()
{
    return [this](const Diagnostic& diagnostic) {
        const bool repeated = std::any_of(Said.begin(), Said.end(), [&](const Diagnostic& earlier) {
            return earlier.Cause == diagnostic.Cause && earlier.Text == diagnostic.Text;
        });
        if (!repeated)
            Said.push_back(diagnostic);
    };
}

void DeviceDiagnostics::BeginRedetection()
{
    std::erase_if(Said, [](const Diagnostic& diagnostic) { return SaidOnEveryPass(diagnostic.Cause); });
}

QString EmptyListMessage(const std::vector<Diagnostic>& diagnostics)
{
    if (const Diagnostic* unreadable = Find(diagnostics, DiagnosticCause::DeviceFileUnreadable))
        return TextOf(*unreadable) + QStringLiteral("\nCorrect the file that TVRDEV_SIMULATE names, then press Redetect.");
    if (const Diagnostic* simulated = Find(diagnostics, DiagnosticCause::Simulated))
        return QStringLiteral("The simulated device file %1 lists no device.\n"
                              "Add a [Device N] section to it, then press Redetect.").arg(Quoted(simulated->File));
    if (const Diagnostic* unreadable = Find(diagnostics, DiagnosticCause::SettingsUnreadable))
        return TextOf(*unreadable) + QStringLiteral("\nMake it readable, then start the program again.");
    if (const Diagnostic* noIds = Find(diagnostics, DiagnosticCause::NoVendorIds)) {
        if (const Diagnostic* ignored = Find(diagnostics, DiagnosticCause::SettingsValuesIgnored))
            return QStringLiteral("No usable USB vendor ID is set: %1\n").arg(TextOf(*ignored)) + SetVendorIds(noIds->File);
        return QStringLiteral("No USB vendor ID is set, so no device is looked for.\n") + SetVendorIds(noIds->File);
    }
    if (const Diagnostic* unavailable = Find(diagnostics, DiagnosticCause::UsbUnavailable))
        return TextOf(*unavailable) + QStringLiteral("\nCheck that this computer's USB works, then press Redetect.");
    return QStringLiteral("No device with the vendor IDs set in %1 is attached.\nPlug one in, then press Redetect.")
        .arg(QString::fromLatin1(kUsbSettingsFileName));
}

QString DiagnosticsText(const std::vector<Diagnostic>& diagnostics)
{
    QStringList lines;
    for (const Diagnostic& diagnostic : diagnostics)
        lines << TextOf(diagnostic);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace skorvalin
