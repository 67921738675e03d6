/*
 * Words the advice for a refused access. A Simulated diagnostic decides the text: with one, it
 * names that file and its present permissions; without one, it gives the setup command.
 */
#include "AccessAdvice.h"

#include "NoDevicesAdvice.h"

#include <sys/stat.h>

#include <QFileInfo>

#include <cerrno>

namespace skorvalin {

namespace {

// "owner root, group root, mode 0444", or nothing when the file cannot be looked at.
QString Permissions(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    const QFileInfo named(QString::fromStdString(file.string()));
    // st_mode also holds the file type, so the mask keeps the permission bits alone: 0100444
    // becomes 444 in octal, padded to 0444. An ID without a name is shown as its number.
    return QStringLiteral("owner %1, group %2, mode %3")
        .arg(named.owner().isEmpty() ? QString::number(info.st_uid) : named.owner(),
             named.group().isEmpty() ? QString::number(info.st_gid) : named.group(),
             QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
}

}  // namespace

bool IsAccessDenied(StatusCode status) { return status == EACCES || status == EPERM; }

QString SetupAccessAdvice()
{
    return QStringLiteral("run 'sudo skorvalin-cli setup-access', then unplug the device and plug it in again");
}

QString AccessAdvice(const std::vector<Diagnostic>& said)
{
    const Diagnostic* simulated = FindDiagnostic(said, DiagnosticCause::Simulated);
    if (!simulated)
        return QStringLiteral("this user may not use the device; ") + SetupAccessAdvice();
    const QString permissions = Permissions(simulated->File);
    // One arg call fills both places, so a "%2" within the path is not taken for a placeholder.
    return QStringLiteral("this user may not write the simulated device file %1%2; let this user write it "
                          "(chmod, chown), or set TVRDEV_SIMULATE to a copy this user owns")
        .arg(QuotedPath(simulated->File), permissions.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(permissions));
}

}  // namespace skorvalin
