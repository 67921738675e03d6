#pragma once

#include "ReportTime.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace skorvalin::cli {

// Where the records are read: the local journal unless a folder or files
// are named.
struct JournalSource {
    std::optional<QString> Directory;  // journal-remote's output folder, or any journal folder
    QStringList Files;                 // single journal files

    bool operator==(const JournalSource&) const = default;
};

// Which records count: those of a time from Since to Until, both included,
// at the stations named (any when none is).
struct RecordScope {
    std::optional<JournalTime> Since;
    std::optional<JournalTime> Until;
    QStringList Stations;

    bool operator==(const RecordScope&) const = default;
};

// What `report` was asked for.
struct ReportChoice {
    JournalSource Source;
    RecordScope Scope;
    bool Csv = false;  // one line per device, for spreadsheets

    bool operator==(const ReportChoice&) const = default;
};

}  // namespace skorvalin::cli
