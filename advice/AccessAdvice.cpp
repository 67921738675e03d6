#include "AccessAdvice.h"

#include "NoDevicesAdvice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace skorvalin {

namespace {

// "owner root, group root, mode 0444", or nothing when the file cannot be looked at.
QString Permissions(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return {};
    const QFileInfo named(QString::fromStdString(file.string()));
    return QStringLiteral("owner %1, group %2, mode %3")
        .arg(named.owner().isEmpty() ? QString::number(info.st_uid) : named.owner(),
             named.group().isEmpty() ? QString::number(info.st_gid) : named.group(),
             QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
}

// The first folder on the way to the file that this user may not pass
// through; none when every one may be.
std::optional<std::filesystem::path> ClosedFolder(const std::filesystem::path& file)
{
    std::filesystem::path folder;
    for (const auto& part : std::filesystem::absolute(file).parent_path()) {
        folder /= part;
        if (::access(folder.c_str(), X_OK) != 0)
            return folder;
    }
    return std::nullopt;
}

// Why this user is refused the simulated devices, from the file as it is now.
// A file that this user may read and write refuses nothing itself: then a
// fault switch of the device's section gave the code.
QString SimulatedAccessAdvice(const std::filesystem::path& file)
{
    const QString permissions = Permissions(file);
    const QString named = QuotedPath(file) + (permissions.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(permissions));
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return QStringLiteral("the simulated device file %1 lets this user read and write it, so the refusal is the "
                              "device's own: a fault switch in its section (FailQueryDeviceInfo, FailSerialNumber, "
                              "FailRead, FailWrite) gives that code; set it to 0 for the device to work")
            .arg(named);
    if (errno == EROFS)
        return QStringLiteral("the simulated device file %1 is on a file system mounted read-only; set "
                              "TVRDEV_SIMULATE to a copy on a writable one")
            .arg(named);
    if (const auto folder = ClosedFolder(file))
        return QStringLiteral("this user may not reach the simulated device file %1: the folder %2 is closed to "
                              "this user; let this user pass through it (chmod o+x, or a group), or set "
                              "TVRDEV_SIMULATE to a copy this user owns")
            .arg(QuotedPath(file), QuotedPath(*folder));
    const bool reads = ::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) == 0;
    return QStringLiteral("this user may not %1 the simulated device file %2; let this user read and write it "
                          "(chmod, chown), or set TVRDEV_SIMULATE to a copy this user owns")
        .arg(reads ? QStringLiteral("write") : QStringLiteral("read"), named);
}

}  // namespace

bool IsAccessDenied(StatusCode status) { return status == EACCES || status == EPERM; }

QString SetupAccessAdvice()
{
    return QStringLiteral("run 'sudo skorvalin-cli setup-access', then unplug the device and plug it in again");
}

QString AccessAdvice(const std::vector<Diagnostic>& messages)
{
    const Diagnostic* simulated = FindDiagnostic(messages, DiagnosticCause::Simulated);
    if (!simulated)
        return QStringLiteral("this user may not use the device; ") + SetupAccessAdvice();
    return SimulatedAccessAdvice(simulated->File);
}

}  // namespace skorvalin
