#pragma once

#include "Backend.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace skorvalin::cli {

enum class CheckState { Passed, Failed, Skipped };

// The outcome of one step of the set-up, as doctor prints it.
struct CheckResult {
    QString Check;   // "settings", "vendor-ids", "udev-rule", "devices", "device-file", "open", "serial", "catalogue",
                     // "product", "service", "simulated-bus"
    QString Device;  // the device a per-device check is about; empty otherwise
    CheckState State = CheckState::Passed;
    QString Text;    // what was found
    QString Remedy;  // what to do about a failure; empty otherwise
};

// The files and the bus that the checks read.
struct DoctorPlaces {
    BackendChoice Backend;              // the devices, as the programs open them, and the USB's settings
    std::filesystem::path CatalogueFile;
    std::filesystem::path RuleFile;
    std::filesystem::path ServiceUnits;  // where systemctl enable links units: /etc/systemd/system
    std::string ServiceUser;             // the account the watch service runs as
};

// Where the running program finds them, TVRDEV_SIMULATE included.
DoctorPlaces InstalledPlaces();

// The set-up step by step: the settings, the vendor IDs, the udev rule, the
// devices with those IDs (listed, opened, their serial numbers read), the
// catalogue and each attached product in it, and whether devices are simulated.
// A check that needs what an earlier one failed to give is skipped, and so
// are the USB's checks while the devices are simulated.
std::vector<CheckResult> RunChecks(const DoctorPlaces& places);

}  // namespace skorvalin::cli
