#pragma once

#include "DeviceWatch.h"

namespace skorvalin::test {

// A device watch that never tells of a change, for runs that end on their own.
class NoDeviceChanges final : public DeviceWatch {
public:
    std::vector<int> Descriptors() const override { return {}; }
    bool TakeChanges() override { return false; }
};

}  // namespace skorvalin::test
