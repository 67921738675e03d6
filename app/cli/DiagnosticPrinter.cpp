/*
 * Prints each diagnostic as it arrives and keeps it, so that later code can ask which causes came
 * up. NoDevicesAdvice goes through such a list and words the one reason that best explains an
 * empty device list.
 */
#include "DiagnosticPrinter.h"

#include <algorithm>

namespace skorvalin::cli {

DiagnosticSink DiagnosticPrinter::Sink()
{
    // The sink holds a pointer to this printer, which must therefore outlive every copy of the
    // sink and stay where it is.
    return [this](const Diagnostic& diagnostic) {
        Err << "skorvalin-cli: " << QString::fromStdString(diagnostic.Text) << '\n';
        Err.flush();
        Kept.push_back(diagnostic);
    };
}

bool DiagnosticPrinter::Has(DiagnosticCause cause) const
{
    return std::any_of(Kept.begin(), Kept.end(), [cause](const Diagnostic& each) { return each.Cause == cause; });
}

QString NoDevicesAdvice(const std::vector<Diagnostic>& said, const QString& settingsFile)
{
    // Gives the first diagnostic with the cause, or null; the pointer leads into said.
    auto find = [&](DiagnosticCause cause) {
        const auto found = std::find_if(said.begin(), said.end(), [cause](const Diagnostic& each) { return each.Cause == cause; });
        return found == said.end() ? nullptr : &*found;
    };
    auto file = [](const Diagnostic* diagnostic) { return QString::fromStdString(diagnostic->File.string()); };
    const QString none = QStringLiteral("no devices are listed: ");
    // The order of these tests is their priority. If both DeviceFileUnreadable and Simulated were
    // said, only the unreadable file is named.
    if (const Diagnostic* unreadable = find(DiagnosticCause::DeviceFileUnreadable))
        return none + QStringLiteral("the simulated device file \"%1\" cannot be read; check TVRDEV_SIMULATE, or "
                                     "unset it to use the USB").arg(file(unreadable));
    if (const Diagnostic* simulated = find(DiagnosticCause::Simulated))
        return none + QStringLiteral("the simulated device file \"%1\" describes no device").arg(file(simulated));
    if (const Diagnostic* unreadable = find(DiagnosticCause::SettingsUnreadable))
        return none + QStringLiteral("the settings file \"%1\" cannot be read, so no vendor ID is known; make it "
                                     "readable").arg(file(unreadable));
    if (find(DiagnosticCause::NoVendorIds))
        return none + QStringLiteral("set the maker's vendor IDs as VendorIDs in the [USB] section of \"%1\"").arg(settingsFile);
    if (find(DiagnosticCause::UsbUnavailable))
        return none + QStringLiteral("the USB cannot be used here");
    // No known cause was said, so what remains is that nothing matching is plugged in.
    return none + QStringLiteral("none of the maker's devices is attached; check the cable and the hub, and that "
                                 "VendorIDs in \"%1\" are the maker's").arg(settingsFile);
}

}  // namespace skorvalin::cli
