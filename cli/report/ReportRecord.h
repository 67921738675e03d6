#pragma once

#include "ReportTime.h"
#include "SpeedMode.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace skorvalin::cli {

// The kinds of watch event that say something of a device.
enum class RecordEvent { Set, Failed, Left };

// One device's record, as watch wrote it to the journal: views into the
// entry's data, valid while the entry is read.
struct JournalRecord {
    RecordEvent Event = RecordEvent::Set;
    std::string_view Station;  // the entry's _HOSTNAME
    JournalTime Time = 0;      // the entry's own time
    std::optional<std::uint64_t> SerialNumber;  // none where watch could not read it
    std::optional<std::uint32_t> ProductId;     // none where watch could not query it
    std::optional<std::string_view> ProductName;  // none for a product the station's catalogue did not know
    SettingOutcome Outcome = SettingOutcome::Set;  // of a set or failed record
    std::uint32_t ErrorCode = 0;                   // of a failed record
    std::string_view ErrorText;
};

// The fields of one entry that a record is read from, as the journal gives
// them; each is none until the entry gives it.
struct EntryFields {
    std::optional<std::string_view> MessageId;
    std::optional<std::string_view> Hostname;
    std::optional<std::string_view> Transport;
    std::optional<std::string_view> Event;
    std::optional<std::string_view> Outcome;
    std::optional<std::string_view> SerialNumber;
    std::optional<std::string_view> ProductId;
    std::optional<std::string_view> ProductName;
    std::optional<std::string_view> ErrorCode;
    std::optional<std::string_view> ErrorText;

    // Keeps the value of one "NAME=value" field when it is one of these.
    void Take(std::string_view field);
};

// What an entry of this program is to the report.
enum class EntryKind {
    Record,      // a device's record
    Summary,     // the end of a watch run, which counts no device
    Line,        // a line that the program printed, which the journal kept from its output
    Unreadable,  // lacks a field that this release writes, or holds one this release does not write
};

// Reads the entry's fields into `record`, checking them against what this
// release writes (an entry that the program did not send itself is a Line): the MESSAGE_ID of its kind of event and a SKORVALIN_EVENT
// that agrees, the station, an outcome of that kind, an error code with a
// failure, and serial numbers and product IDs in hexadecimal.
EntryKind ReadRecord(const EntryFields& fields, JournalTime time, JournalRecord& record);

// "set", "write failed", "read-back failed" or "read back differs", as the
// outcome fields and the JSON name them.
std::string_view OutcomeWord(SettingOutcome outcome);

}  // namespace skorvalin::cli
