/*
 * Gives the user at the machine access to the USB devices named in the settings, by writing a udev
 * rule and having udev apply it. SetupAccess goes through gates in order: readable settings, at
 * least one vendor ID, root, an existing rules folder. Nothing is written before all of them are
 * passed. After the write, udev is reloaded and then triggered for each vendor ID, and failures
 * there are gathered and reported together. The helpers return their problem as text, empty on
 * success.
 */
#include "SetupAccess.h"

#include "AccessRule.h"
#include "ExitStatus.h"
#include "NoDevicesAdvice.h"
#include "SetupAdvice.h"
#include "SystemFile.h"
#include "UsbSettings.h"

#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <unistd.h>

namespace skorvalin::cli {

namespace {

// udev's control socket, present while the daemon runs.
constexpr char kUdevControl[] = "/run/udev/control";
// Where the system keeps its own programs.
const QStringList kSystemFolders{QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"),
                                 QStringLiteral("/sbin")};
constexpr int kUdevadmTimeoutMs = 60000;

// Runs udevadm; the reason when it failed, empty otherwise.
QString RunUdevadm(const std::filesystem::path& udevadm, const QStringList& arguments)
{
    QProcess process;
    // With both channels merged, the readAll below also returns what udevadm wrote to standard
    // error, which is where its reason for failing goes.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(udevadm.string()), arguments);
    // This is false after the timeout and also when the program could not be started, so both end
    // in the same message.
    if (!process.waitForFinished(kUdevadmTimeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while its
        // child still runs.
        process.waitForFinished();
        return QStringLiteral("udevadm %1 did not finish: %2").arg(arguments.join(' '), process.errorString());
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("udevadm %1 failed: %2")
            .arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()).trimmed());
    return {};
}

QString WriteRule(const std::filesystem::path& file, const std::string& text)
{
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit. If
    // opening, writing or committing fails, the rule written before stays whole.
    QSaveFile rule(QString::fromStdString(file.string()));
    if (!rule.open(QIODevice::WriteOnly) || rule.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !rule.commit())
        return QuotedPath(file) + " cannot be written: " + rule.errorString();
    // Readable by all, as udev's own rules are, whatever the umask.
    std::error_code error;
    // This comes after commit, when the file has its final name. A failure here is reported
    // although the new rule is already in place.
    std::filesystem::permissions(file, std::filesystem::perms(0644), error);
    if (error)
        return QuotedPath(file) + ": " + QString::fromStdString(error.message());
    return {};
}

}  // namespace

std::filesystem::path SystemUdevadm(const QStringList& folders, const std::filesystem::path& control)
{
    // Only the system's own udevadm, never one that comes first in a PATH
    // that the calling user may have set.
    const QString udevadm = QStandardPaths::findExecutable(QStringLiteral("udevadm"), folders);
    // An empty path covers both cases, no udevadm and no running daemon; SetupAccess takes it to
    // mean that there is nothing to reload.
    if (udevadm.isEmpty() || !std::filesystem::exists(control))
        return {};
    return udevadm.toStdString();
}

AccessSetup InstalledAccessSetup()
{
    // The effective user decides, so a run through sudo counts as root.
    return {UsbSettingsPath(), AccessRuleFile(), ::geteuid() == 0, SystemUdevadm(kSystemFolders, kUdevControl)};
}

int SetupAccess(const AccessSetup& setup, QTextStream& out, QTextStream& err)
{
    const UsbSettings settings = LoadUsbSettings(setup.SettingsFile);
    // What the settings say, as the programs say it, but for the advice that follows.
    for (const Diagnostic& diagnostic : SettingsDiagnostics(settings, FileToEdit(setup.SettingsFile)))
        if (diagnostic.Cause != DiagnosticCause::NoVendorIds)
            err << "skorvalin-cli: " << QString::fromStdString(diagnostic.Text) << '\n';
    // Tested only after the diagnostics are printed, so that the reason for the failed read has
    // been shown before leaving.
    if (settings.ReadError)
        return kFailed;
    // An empty list ends the run and leaves a rule file from before as it is, instead of replacing
    // it with a rule for no device.
    if (settings.VendorIds.empty()) {
        err << "skorvalin-cli: setup-access: " << QString::fromStdString(NoVendorIdText(settings))
            << ", so there is nothing to give access to; " << VendorIdsAdvice(setup.SettingsFile) << ".\n";
        std::string written;
        // The old rule is compared with an empty list of IDs, so that what it still grants can be
        // named. A file that cannot be read or that names no ID adds no message.
        if (ReadSystemFile(setup.RuleFile, kMaxAccessRuleFileSize, written) == 0)
            if (const auto granted = CompareAccessRule(written, {}).NoLongerNamed; !granted.empty())
                err << "skorvalin-cli: setup-access: " << QuotedPath(setup.RuleFile) << " still gives access to "
                    << VendorIdList(granted) << "; run setup-access again once VendorIDs is right.\n";
        return kFailed;
    }
    const std::string rule = AccessRuleText(settings.VendorIds);
    const QString vendorIds = VendorIdList(settings.VendorIds);
    // The dry run shows the very text that root would write. The plan goes to out and the refusal
    // to err, so a redirected output holds the plan alone.
    if (!setup.Root) {
        out << "setup-access would write " << QuotedPath(setup.RuleFile) << ":\n\n"
            << QString::fromStdString(rule) << "\nthen reload udev and apply the rule to the attached USB devices "
            << "with vendor ID " << vendorIds << ".\n";
        err << "skorvalin-cli: setup-access needs root: sudo skorvalin-cli setup-access\n";
        return kRefused;
    }
    const auto rulesFolder = setup.RuleFile.parent_path();
    // Tested apart from the write, so that a machine without udev gets that explanation and not a
    // bare write error.
    if (!std::filesystem::is_directory(rulesFolder)) {
        err << "skorvalin-cli: setup-access: " << QuotedPath(rulesFolder)
            << " does not exist, so udev is not installed here; install it, then run setup-access again.\n";
        return kFailed;
    }
    if (const QString problem = WriteRule(setup.RuleFile, rule); !problem.isEmpty()) {
        err << "skorvalin-cli: setup-access: " << problem << '\n';
        return kFailed;
    }
    out << "Wrote " << QuotedPath(setup.RuleFile) << ": the user logged in at the machine may use the USB devices "
        << "with vendor ID " << vendorIds << ".\n";
    // This counts as success: the rule file is in place, and udev reads its rules when it starts.
    if (setup.Udevadm.empty()) {
        out << "udev does not run here; the rule applies once it does.\n";
        return kSucceeded;
    }
    QStringList problems;
    // The reload comes before the triggers, so that the events they cause are handled with the new
    // rule. If it fails, the triggers are still tried and the problem is kept for the end.
    if (QString problem = RunUdevadm(setup.Udevadm, {"control", "--reload"}); !problem.isEmpty())
        problems << problem;
    // Devices already plugged in had their events before the rule existed; a change event makes
    // udev go through its rules for them again. Each ID has its own trigger, so a failure for one
    // does not keep the others from being applied.
    for (const std::uint16_t vendorId : settings.VendorIds) {
        const QString match = "idVendor=" + VendorIdList({vendorId});
        if (QString problem = RunUdevadm(setup.Udevadm, {"trigger", "--action=change", "--subsystem-match=usb",
                                                         "--attr-match=" + match});
            !problem.isEmpty())
            problems << problem;
    }
    for (const QString& problem : problems)
        err << "skorvalin-cli: setup-access: " << problem << '\n';
    // The rule file stays written even when this fails. Running the command again replaces it and
    // repeats the udev steps.
    if (!problems.isEmpty())
        return kFailed;
    out << "Reloaded udev and applied the rule to the attached devices with those IDs. If a program still says "
           "\"Permission denied\", unplug the device and plug it in again; skorvalin-cli doctor checks the set-up.\n";
    return kSucceeded;
}

int SetupAccess(QTextStream& out, QTextStream& err) { return SetupAccess(InstalledAccessSetup(), out, err); }

}  // namespace skorvalin::cli
