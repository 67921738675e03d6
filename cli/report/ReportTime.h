#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skorvalin::cli {

// Microseconds since 1970-01-01 00:00:00 UTC, as the journal keeps each
// entry's time.
using JournalTime = std::uint64_t;

// The current time, in the journal's count.
JournalTime CurrentJournalTime();

// A time span in the words that journalctl and systemd.time(7) take: "5min",
// "2 h", "1y 12month", "1.5h", "55s500ms", "infinity"; a number without a unit
// is seconds. None when the text is not one, or the span does not fit.
std::optional<std::uint64_t> ParseTimeSpan(std::string_view text);

// A point in time in the forms that journalctl's --since and --until take,
// as systemd.time(7) describes them: "2025-03-04 09:15:02" (the seconds, the
// time, or the date may be left out; a two-digit year; a fraction of a
// second; a weekday before, which must agree), "now", "today", "yesterday",
// "tomorrow", "-1h", "+5min", "2 hours ago", "5min left", "@1741079702", and
// after an absolute form " UTC", the local zone's abbreviation or a zone of
// the time-zone database ("Europe/Berlin"). Relative forms count from `now`;
// the others are local time, of the process's zone (TZ), unless a zone is
// named. None when the text is none of these.
std::optional<JournalTime> ParseTimestamp(std::string_view text, JournalTime now);

}  // namespace skorvalin::cli
