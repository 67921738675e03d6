#pragma once

#include "ReportRecord.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace skorvalin::cli {

// The failures, in the order that the report lists them.
inline constexpr std::array<SettingOutcome, 3> kFailures{SettingOutcome::WriteFailed, SettingOutcome::ReadBackFailed,
                                                         SettingOutcome::ReadBackDiffers};

// What became of the devices with records in one place (a station, a
// product, or all): each device counts once, by its last record there.
struct DeviceCounts {
    std::uint64_t Devices = 0;  // distinct devices with any record
    std::uint64_t Set = 0;      // whose last record of a setting is a success
    std::array<std::uint64_t, kFailures.size()> NotSet{};  // whose last is a failure, by outcome as kFailures
    std::uint64_t Left = 0;     // that were unplugged

    std::uint64_t NotSetInAll() const { return NotSet[0] + NotSet[1] + NotSet[2]; }
    // Devices with no record of a setting here, only of leaving.
    std::uint64_t OnlyLeft() const { return Devices - Set - NotSetInAll(); }
    bool operator==(const DeviceCounts&) const = default;
};

struct StationCounts {
    std::string Station;
    DeviceCounts Counts;
};

struct ProductCounts {
    std::optional<std::uint32_t> ProductId;  // none for devices whose product could not be queried
    std::optional<std::string> ProductName;  // the last name that a station's catalogue gave
    DeviceCounts Counts;
};

// One device and its last record: the last of a setting, or for a device
// that was only seen leaving, its last record of that.
struct DeviceRecord {
    std::optional<std::uint64_t> SerialNumber;
    std::optional<std::uint32_t> ProductId;
    std::optional<std::string> ProductName;
    std::string Station;
    JournalTime Time = 0;
    WatchEvent Event = WatchEvent::Left;
    SettingOutcome Outcome = SettingOutcome::Set;  // of a set or failed record
    std::uint32_t ErrorCode = 0;                   // of a failed record
    std::string ErrorText;
};

// The counts of a whole report.
struct ReportSummary {
    std::vector<StationCounts> Stations;  // by name, numbers in it by their value
    std::vector<ProductCounts> Products;  // by product ID, the unknown last
    DeviceCounts Total;
    std::uint64_t Records = 0;     // device records counted
    std::uint64_t Unreadable = 0;  // entries of this program that are no record of this release
    std::optional<JournalTime> First;  // the times of the earliest and latest record counted
    std::optional<JournalTime> Last;
};

// Sums the records of watch device by device. A device is its product and
// serial number; a record without a serial number cannot be matched with
// another, so it is a device of its own. A device's last record is its
// latest in time, and of two at the same time the one added later; so a
// device that failed and was set later counts as set.
class ReportTally {
public:
    void Add(const JournalRecord& record);
    void AddUnreadable() { ++Unreadable; }

    ReportSummary Summary() const;
    // The devices with their last records, or only those whose last record is
    // a failure; by time, then serial number.
    std::vector<DeviceRecord> Devices(bool notSetOnly) const;

private:
    // Where a device stands in one place.
    struct Standing {
        std::optional<SettingOutcome> Setting;  // the last, none while only leaving was seen
        bool Left = false;
        JournalTime Time = 0;  // of the setting, or while there is none, of the last leaving
    };
    struct DeviceKey {
        std::optional<std::uint32_t> ProductId;
        std::optional<std::uint64_t> SerialNumber;
        std::uint64_t Anonymous = 0;  // without a serial number: its place among those
        auto operator<=>(const DeviceKey&) const = default;
    };
    struct Device {
        Standing Overall;
        std::size_t Station = 0;  // in AtStations: where the record that Overall keeps was written
        std::uint32_t ErrorCode = 0;
        std::string ErrorText;
        std::vector<std::pair<std::string, Standing>> AtStations;  // most devices are seen at one
    };

    // Takes the record into where the device stands; true when it is the last there.
    static bool Take(Standing& standing, const JournalRecord& record);
    static void Count(DeviceCounts& counts, const Standing& standing);
    DeviceRecord RecordOf(const DeviceKey& key, const Device& device) const;

    std::map<DeviceKey, Device> Known;
    std::map<std::optional<std::uint32_t>, std::string> ProductNames;
    std::uint64_t Anonymous = 0;
    std::uint64_t Records = 0;
    std::uint64_t Unreadable = 0;
    std::optional<JournalTime> First;
    std::optional<JournalTime> Last;
};

}  // namespace skorvalin::cli
