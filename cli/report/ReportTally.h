#pragma once

#include "ReportRecord.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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
    RecordEvent Event = RecordEvent::Left;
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
// serial number, as watch knows it; a record without a serial number cannot
// be matched with another, so it is a device of its own. A device's last
// record is its latest in time, and of two at the same time the one added
// later, so that the files of many stations may be read one after the other;
// a device that failed and was set later counts as set. Memory grows with
// the devices, not with the records: names and error texts are kept once each.
class ReportTally {
public:
    void Add(const JournalRecord& record);
    void AddUnreadable() { ++Unreadable; }

    ReportSummary Summary() const;
    // The devices with their last records, or only those whose last record is
    // a failure; by time, then serial number.
    std::vector<DeviceRecord> Devices(bool notSetOnly) const;

private:
    // Where a device stands in one place: its last setting, when, and whether it left.
    struct Standing {
        std::uint32_t Station = 0;
        std::uint8_t Setting = 0;  // 0: none; 1: set; 2 on: failed, by kFailures
        bool Left = false;
        JournalTime Time = 0;      // of the setting, or while there is none, of the last leaving
    };
    struct DeviceKey {
        std::uint64_t Serial = 0;  // for a device without a serial number, its place among those
        std::uint32_t Product = 0;
        std::uint8_t Known = 0;    // kSerialKnown, kProductKnown
        bool operator==(const DeviceKey&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const DeviceKey& key) const;
    };
    struct DeviceState {
        Standing Overall;             // Station and Time: those of the record kept
        Standing AtFirstStation;      // most devices are seen at one station
        std::vector<Standing> AtOtherStations;
        RecordEvent Event = RecordEvent::Left;
        std::uint32_t ErrorCode = 0;
        std::uint32_t ErrorText = 0;  // index in Texts
    };
    static constexpr std::uint8_t kSerialKnown = 1;
    static constexpr std::uint8_t kProductKnown = 2;

    // One copy of each name: station names, product names and error texts.
    std::uint32_t Intern(std::string_view text);
    Standing& At(DeviceState& device, std::uint32_t station);
    // Takes the record into where the device stands; true when it is the last there.
    static bool Take(Standing& standing, const JournalRecord& record, std::uint32_t station);
    DeviceRecord RecordOf(const DeviceKey& key, const DeviceState& state) const;

    std::unordered_map<DeviceKey, DeviceState, KeyHash> States;
    std::vector<std::string> Texts{std::string()};
    std::map<std::string, std::uint32_t, std::less<>> TextIndex{{std::string(), 0}};
    std::uint32_t LastStation = 0;  // the station of the previous record, which the next one likely shares
    std::unordered_map<std::uint64_t, std::uint32_t> ProductNames;  // by product key, index in Texts
    std::uint64_t Anonymous = 0;
    std::uint64_t Records = 0;
    std::uint64_t Unreadable = 0;
    std::optional<JournalTime> First;
    std::optional<JournalTime> Last;
};

}  // namespace skorvalin::cli
