#pragma once

#include "DoctorChecks.h"

#include "DeviceList.h"

#include <vector>

namespace skorvalin::cli {

// doctor's "service" checks: with the watch service enabled (a link that
// systemctl enable made under places.ServiceUnits), whether its account,
// places.ServiceUser, may read and write the device file of each device that
// the library lists. None when the service is not enabled.
std::vector<CheckResult> CheckWatchService(const DoctorPlaces& places, DeviceLibrary& library,
                                           const std::vector<ListedDevice>& devices);

}  // namespace skorvalin::cli
