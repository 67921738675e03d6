#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace skorvalin::cli {

// Microseconds since 1970-01-01 00:00:00 UTC, as the journal keeps each
// entry's time.
using JournalTime = std::uint64_t;

// A point in time in every form that journalctl's --since and --until take
// ("2025-03-04 06:00 UTC", "today", "-8h", "2 hours ago", "@1741075200"), as
// systemd's own parser reads it: that of `systemd-analyze timestamp`, run
// with this process's environment, so that TZ holds. None when it refuses
// the text, or cannot be run.
std::optional<JournalTime> ParseTimestamp(const QString& text);

}  // namespace skorvalin::cli
