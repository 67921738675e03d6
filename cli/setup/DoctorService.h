#pragma once

#include "DoctorChecks.h"

#include <cstdint>
#include <vector>

namespace skorvalin::cli {

// doctor's "service" checks: with the watch service enabled (a link that
// systemctl enable made under places.ServiceUnits), whether its account,
// places.ServiceUser, may read and write each attached USB device with one of
// the vendor IDs. None when the service is not enabled.
std::vector<CheckResult> CheckWatchService(const DoctorPlaces& places, const std::vector<std::uint16_t>& vendorIds);

}  // namespace skorvalin::cli
