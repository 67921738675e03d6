#include "PeakMemory.h"

#include <malloc.h>

#include <fstream>
#include <string>

namespace skorvalin::bench {

namespace {

// A "VmRSS:   1234 kB" line of /proc/self/status, in bytes; -1 when missing.
std::int64_t StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

}  // namespace

std::int64_t PeakGrowth(const std::function<void()>& work)
{
    // Freed memory goes back to the system first, so that the work cannot
    // hide its own growth in pages that an earlier run left resident.
    malloc_trim(0);
    {
        std::ofstream resetPeak("/proc/self/clear_refs");
        resetPeak << "5";
        resetPeak.close();
        if (!resetPeak)
            return -1;
    }
    const std::int64_t before = StatusBytes("VmRSS");
    work();
    const std::int64_t peak = StatusBytes("VmHWM");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

}  // namespace skorvalin::bench
