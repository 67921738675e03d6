#pragma once

#include <QStringList>
#include <QTextStream>

#include <filesystem>

namespace skorvalin::cli {

// What setup-access reads, writes and runs.
struct AccessSetup {
    std::filesystem::path SettingsFile;
    std::filesystem::path RuleFile;
    bool Root = false;
    std::filesystem::path Udevadm;  // empty when udev does not run here
};

// The udevadm found in `folders` alone, whatever PATH says; none when udev
// does not run here, that is when its control socket `control` is missing.
std::filesystem::path SystemUdevadm(const QStringList& folders, const std::filesystem::path& control);

// The running program's settings, the package's rule, this process's user
// and the system's udevadm when udev runs.
AccessSetup InstalledAccessSetup();

// `skorvalin-cli setup-access`: writes the udev rule that gives the user at
// the machine access to the devices with the vendor IDs of the settings,
// replacing the rule written before, then reloads udev and applies the rule
// to the attached devices with those IDs. 0 when done; 1 when no vendor ID is
// set or a step failed; 2 without root, after saying what it would do.
int SetupAccess(const AccessSetup& setup, QTextStream& out, QTextStream& err);
int SetupAccess(QTextStream& out, QTextStream& err);

}  // namespace skorvalin::cli
