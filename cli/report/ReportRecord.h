#pragma once

#include "JournalWords.h"
#include "ReportTime.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace skorvalin::cli {

// One device's record, as watch wrote it to the journal: views into the
// entry's data, valid while the entry is read.
struct JournalRecord {
    WatchEvent Event = WatchEvent::Set;  // set, failed or left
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
    bool Repeated = false;  // one of these came twice: watch never writes that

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

// Reads the entry's fields into `record` when they are those that this
// release writes; an entry that the program did not send itself is a Line.
EntryKind ReadRecord(const EntryFields& fields, JournalTime time, JournalRecord& record);

}  // namespace skorvalin::cli
