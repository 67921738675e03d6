/*
 * Judges whether an enabled watch service could use the attached devices. Links under
 * places.ServiceUnits are looked for first, and with none found there are no results at all. Then
 * the service's account is looked up, its groups are gathered once, and each listed device's file
 * is weighed against them, giving one result per device. The verdict comes from the owner, group
 * and mode bits that stat reports, not from an attempt to open the file as that account.
 */
#include "DoctorService.h"

#include "AccessAdvice.h"
#include "NoDevicesAdvice.h"
#include "SetupAdvice.h"
#include "SystemErrorText.h"

#include <QStringList>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace skorvalin::cli {

namespace {

// "skorvalin-watch@full.service", for each instance that systemctl enable linked.
QStringList EnabledServices(const std::filesystem::path& units)
{
    QStringList enabled;
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty loop
    // instead of an exception, so it counts as no service enabled.
    for (const auto& target : std::filesystem::directory_iterator(units, error)) {
        if (!target.path().filename().string().ends_with(".wants"))
            continue;
        for (const auto& link : std::filesystem::directory_iterator(target.path(), error)) {
            const std::string name = link.path().filename().string();
            // An instance linked from two .wants folders, say multi-user.target.wants and
            // graphical.target.wants, is listed once.
            if (name.starts_with("skorvalin-watch@") && !enabled.contains(QString::fromStdString(name)))
                enabled << QString::fromStdString(name);
        }
    }
    // Directory order is unspecified; sorting keeps the text of the results the same from run to
    // run.
    enabled.sort();
    return enabled;
}

std::vector<gid_t> GroupsOf(const passwd& account)
{
    int count = 32;
    std::vector<gid_t> groups(std::size_t(count), 0);
    // When the array is too small, getgrouplist returns -1 and puts the needed number in count. An
    // account in 40 groups fails with 32, the array grows to 40 and the second call fits.
    while (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0)
        groups.resize(std::size_t(count));
    // On success count is the number found, so 3 groups cut the 32 entries to 3. The zeros left
    // over would otherwise pass for membership of group 0.
    groups.resize(std::size_t(count));
    return groups;
}

// As the kernel decides for a device file's owner, group and others; root may do anything.
bool MayReadAndWrite(const struct stat& node, uid_t uid, const std::vector<gid_t>& groups)
{
    // Both bits of a class are required: a group with mode 0640 may only read, 0040 is not 0060,
    // and the device counts as closed to it.
    constexpr mode_t kOwner = S_IRUSR | S_IWUSR, kGroup = S_IRGRP | S_IWGRP, kOthers = S_IROTH | S_IWOTH;
    if (uid == 0)
        return true;
    // The first class that matches decides alone. The owner of a file with mode 0066 is refused,
    // although its group and others may use it.
    if (node.st_uid == uid)
        return (node.st_mode & kOwner) == kOwner;
    if (std::find(groups.begin(), groups.end(), node.st_gid) != groups.end())
        return (node.st_mode & kGroup) == kGroup;
    return (node.st_mode & kOthers) == kOthers;
}

}  // namespace

// An enabled watch service runs as its own account, with no one logged in:
// the devices must be open to that account's group, not only to the user at
// the machine.
std::vector<CheckResult> CheckWatchService(const DoctorPlaces& places, DeviceLibrary& library,
                                           const std::vector<ListedDevice>& devices)
{
    std::vector<CheckResult> results;
    auto add = [&results](CheckState state, const QString& text, const QString& remedy, const QString& device) {
        results.push_back({QStringLiteral("service"), device, state, text, remedy});
    };
    const QStringList enabled = EnabledServices(places.ServiceUnits);
    if (enabled.isEmpty())
        return results;
    const QString user = QString::fromStdString(places.ServiceUser);
    const QString services = enabled.join(", ");
    const passwd* account = ::getpwnam(places.ServiceUser.c_str());
    // Without an account there is no user ID or group to test a device with, so this single
    // result, tied to no device, ends the check.
    if (!account) {
        add(CheckState::Failed, services + " is enabled, but its account " + user + " does not exist",
            ServiceAccountAdvice(), {});
        return results;
    }
    const std::vector<gid_t> groups = GroupsOf(*account);
    for (const ListedDevice& device : devices) {
        const QString label = DeviceLabel(device);
        const std::filesystem::path node = library.DeviceNode(device.Entry.DeviceIndex);
        const QString place = LocateDevice(library, device.Entry.DeviceIndex).Text;
        const QString name = (place.isEmpty() ? label : label + " at " + place)
                             + " (" + QString::fromStdString(node.string()) + ')';
        struct stat status {};
        // An empty path means there is no device file to ask about; stat is then not called, and
        // ENODEV supplies the reason in place of errno.
        if (node.empty() || ::stat(node.c_str(), &status) != 0)
            add(CheckState::Failed, name + " cannot be looked at: " + FailureText(node.empty() ? ENODEV : StatusCode(errno)),
                ReplugAdvice(), label);
        else if (MayReadAndWrite(status, account->pw_uid, groups))
            add(CheckState::Passed, services + " may use " + name + " as " + user, {}, label);
        else
            add(CheckState::Failed, services + " runs as " + user + ", who may not use " + name,
                ServiceAccessAdvice(user), label);
    }
    return results;
}

}  // namespace skorvalin::cli
