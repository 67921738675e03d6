// A line's journal for report's benchmark, as systemd-journal-remote keeps
// it: one journal file per station, each entry with the fields that watch
// gives it and those that journald adds under the watch service.
//   report_inputs FOLDER ENTRIES DEVICES [STATIONS]
// Each device is set (one time in twenty it fails first), then unplugged,
// then set again at the next station, and so on until ENTRIES entries are
// written, 10 ms apart; STATIONS is 16 unless given.

#include "Journal.h"
#include "support/JournalFiles.h"

#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Microseconds since the Unix epoch. Entry n is stamped kStart + n * kStep, not with the clock, so
// the same arguments give the same times on each run.
constexpr std::uint64_t kStart = 1741075200000000;  // 2025-03-04 08:00:00 UTC
constexpr std::uint64_t kStep = 10000;              // 10 ms

// Pads with zeros to at least `digits` upper-case digits. The buffer holds 16 and the terminator,
// which is as many as a 64-bit value can need.
std::string Hex(std::uint64_t value, int digits)
{
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// `left` takes precedence: `failed` matters only for a device that is plugged in.
QJsonObject Event(std::uint64_t serial, bool left, bool failed)
{
    // The serial number is what tells devices apart: device 5 gets 00005B0000000005.
    const std::string serialText = Hex(0x5B0000000000 + serial, 16);
    // The index wraps at 32, so devices 5 and 37 share index 5. Every fourth device (3, 7, 11...)
    // is of a second product that has no name, which puts null names among the records.
    QJsonObject event{{"event", left ? "left" : failed ? "failed" : "set"},
                      {"deviceIndex", int(serial % 32)},
                      {"serialNumber", QString::fromStdString(serialText)},
                      {"productId", serial % 4 == 3 ? "2001" : "1234"},
                      {"productName", serial % 4 == 3 ? QJsonValue(QJsonValue::Null) : QJsonValue("Skorvalin Bridge 200")}};
    if (left)
        return event;
    const QJsonObject full{{"byte", "0x80"}, {"meaning", "full speed only"}};
    event["outcome"] = failed ? "write failed" : "set";
    event["requested"] = full;
    // After a failed write the mode is null, while "requested" still says what was asked for.
    event["speedMode"] = failed ? QJsonValue(QJsonValue::Null) : QJsonValue(full);
    if (failed)
        event["error"] = QJsonObject{{"code", 19}, {"text", "No such device"}};
    return event;
}

// What journald adds for the watch service of a station.
std::vector<std::string> Trusted(int station, std::uint64_t time)
{
    const std::string host = "station-" + std::to_string(station + 1);
    // The IDs join 16 digits made from the station with 16 fixed ones, 32 in all, so a station
    // keeps one boot and one machine throughout. The monotonic time begins at 5 s and advances
    // with the entry's own time.
    return {"_HOSTNAME=" + host,
            "_BOOT_ID=" + Hex(0xB007 + std::uint64_t(station), 16) + "0123456789abcdef",
            "_MACHINE_ID=" + Hex(0x3AC1 + std::uint64_t(station), 16) + "fedcba9876543210",
            "_TRANSPORT=journal", "_PID=812", "_UID=998", "_GID=998", "_COMM=skorvalin-cli",
            "_EXE=/usr/lib/x86_64-linux-gnu/skorvalin/skorvalin-cli", "_CAP_EFFECTIVE=0",
            "_CMDLINE=/usr/bin/skorvalin-cli watch --set full --journal",
            "_SYSTEMD_CGROUP=/system.slice/system-skorvalin\\x2dwatch.slice/skorvalin-watch@full.service",
            "_SYSTEMD_UNIT=skorvalin-watch@full.service", "_SYSTEMD_SLICE=system-skorvalin\\x2dwatch.slice",
            "_SYSTEMD_INVOCATION_ID=5c1d2e3f405162738495a6b7c8d9eaf0",
            "_SOURCE_REALTIME_TIMESTAMP=" + std::to_string(time - 250),
            "__MONOTONIC_TIMESTAMP=" + std::to_string(time - kStart + 5000000)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fputs("usage: report_inputs FOLDER ENTRIES DEVICES [STATIONS]\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::uint64_t entries = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t devices = std::strtoull(argv[3], nullptr, 10);
    const int stations = argc == 5 ? std::atoi(argv[4]) : 16;
    // Text that is not a number converts to 0 and is turned away here too.
    if (entries == 0 || devices == 0 || stations < 1) {
        std::fputs("report_inputs: ENTRIES, DEVICES and STATIONS must be above 0\n", stderr);
        return 2;
    }
    std::filesystem::create_directories(folder);
    // One stream per station stays open, because successive entries go to different stations.
    std::vector<std::unique_ptr<std::ofstream>> exports;
    for (int station = 0; station < stations; ++station)
        exports.push_back(std::make_unique<std::ofstream>(folder / ("station-" + std::to_string(station + 1) + ".export"),
                                                          std::ios::binary | std::ios::trunc));
    std::uint64_t written = 0;
    // A round gives each device one event: even rounds plug in, odd rounds unplug. Both loops test
    // the count, so the last round may stop partway.
    for (std::uint64_t round = 0; written < entries; ++round)
        for (std::uint64_t device = 0; device < devices && written < entries; ++device, ++written) {
            const bool left = round % 2 == 1;
            // Failures fall only in every fourth round and replace that round's "set". Round 0
            // fails devices 0, 20, 40; round 4 fails 8, 28, 48.
            const bool failed = !left && (device * 7 + round) % 20 == 0 && round % 4 == 0;
            // Halving the round keeps an unplugging at the station of the plugging before it: with
            // 16 stations, device 3 is at station index 3 in rounds 0 and 1, then at 4 in rounds 2
            // and 3.
            const int station = int((device + round / 2) % std::uint64_t(stations));
            // `written` counts across all stations, so times are unique and rise within each
            // export.
            const std::uint64_t time = kStart + written * kStep;
            std::vector<std::string> fields = skorvalin::cli::JournalFields(
                Event(device, left, failed), QStringLiteral("Skorvalin Bridge 200 (Device #%1/SN: ...)").arg(device % 32));
            for (std::string& field : Trusted(station, time))
                fields.push_back(std::move(field));
            *exports[std::size_t(station)] << skorvalin::test::ExportEntry(time, fields);
        }
    for (int station = 0; station < stations; ++station) {
        // Closing flushes the export, which must be complete before it is converted.
        exports[std::size_t(station)]->close();
        const auto exported = folder / ("station-" + std::to_string(station + 1) + ".export");
        const std::string failed = skorvalin::test::WriteJournalFile(
            folder / ("remote-station-" + std::to_string(station + 1) + ".journal"), exported, 30 * 60 * 1000);
        // The export is removed before the result is checked, so it does not stay behind after a
        // failed conversion either.
        std::filesystem::remove(exported);
        if (!failed.empty()) {
            std::fprintf(stderr, "report_inputs: %s\n", failed.c_str());
            return 1;
        }
    }
    std::printf("%llu entries of %llu devices at %d stations in %s\n", static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(devices), stations, folder.c_str());
    return 0;
}
