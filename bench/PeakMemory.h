#pragma once

#include <cstdint>
#include <functional>

namespace skorvalin::bench {

// How far the process's resident memory grows at its peak while `work` runs,
// in bytes, or -1 when the system cannot tell.
std::int64_t PeakGrowth(const std::function<void()>& work);

}  // namespace skorvalin::bench
