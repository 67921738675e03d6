#pragma once

#include "ReportChoice.h"
#include "ReportTally.h"

#include <QString>

#include <vector>

namespace skorvalin::cli {

// A journal file, or folder, that could not be read, and why: an errno value.
struct UnreadableJournal {
    QString Path;
    int Error = 0;
};

struct JournalReading {
    std::vector<UnreadableJournal> Unread;  // each file or folder left out, in the order met
    bool AnyRead = false;                   // at least one journal file was read
    bool LocalAccessDenied = false;         // the local journal has files that this user may not read
};

// The folders of this machine's own journal: the volatile one, then the persistent one.
std::vector<QString> LocalJournalFolders();

// Reads the records of watch in `source` that fall in `scope` into `tally`,
// all files as one journal, as journalctl would. Each file is opened alone
// first, so that a bad one is named and the others are still read. The
// local journal is read only when this user may read all of it: part of it
// would show devices as missing that are merely unseen.
JournalReading ReadJournal(const JournalSource& source, const RecordScope& scope, ReportTally& tally);

}  // namespace skorvalin::cli
