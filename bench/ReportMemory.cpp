// The memory that report keeps while it reads journal files, against the
// devices and the entries in them: the heap in use once every record is
// counted (which is when it is largest: nothing is freed while reading),
// and the peak of resident memory, which also holds the pages of the
// journal files that libsystemd maps.
//   report_memory FILE...

#include "ReportJournal.h"

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return std::int64_t(info.uordblks + info.hblkhd);
}

std::int64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace skorvalin::cli;
    JournalSource source;
    for (int i = 1; i < argc; ++i)
        source.Files.append(QString::fromLocal8Bit(argv[i]));
    if (source.Files.isEmpty()) {
        std::fputs("usage: report_memory FILE...\n", stderr);
        return 2;
    }
    const std::int64_t before = HeapInUse();
    ReportTally tally;
    const JournalReading reading = ReadJournal(source, RecordScope{}, tally);
    const std::int64_t heap = HeapInUse() - before;
    const ReportSummary summary = tally.Summary();
    if (!reading.AnyRead || !reading.Unread.empty()) {
        std::fputs("report_memory: a journal file could not be read\n", stderr);
        return 1;
    }
    std::printf("%llu records, %llu devices: heap %.1f MB, %.0f bytes a device; peak resident %.1f MB\n",
                static_cast<unsigned long long>(summary.Records), static_cast<unsigned long long>(summary.Total.Devices),
                double(heap) / 1e6, double(heap) / double(summary.Total.Devices), double(PeakResident()) / 1e6);
    return 0;
}
