// report's --since and --until read times as journalctl does. The cases are
// systemd.time(7)'s own examples, with its "now" and its zone (UTC+8), then
// the edges of each form; journalctl 252 takes each accepted case and refuses
// each refused one alike.

#include "ReportTime.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

using namespace skorvalin::cli;

namespace {

constexpr std::uint64_t kSecond = 1000000;

// "YYYY-MM-DD HH:MM:SS" at `hoursEast` of UTC, in the journal's count.
JournalTime Wall(const char* text, int hoursEast)
{
    std::tm time{};
    std::istringstream(text) >> std::get_time(&time, "%Y-%m-%d %H:%M:%S");
    return JournalTime(::timegm(&time) - hoursEast * 3600) * kSecond;
}

// The man page's "now": Fri 2012-11-23 18:15:22 in Shanghai.
const JournalTime kNow = Wall("2012-11-23 18:15:22", 8);

// The process's local zone for one test; the zone before it is put back.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        if (const char* inherited = std::getenv("TZ"))
            Inherited = inherited;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        if (Inherited)
            ::setenv("TZ", Inherited->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> Inherited;
};

struct TimeCase {
    const char* What;
    const char* Text;
    std::optional<JournalTime> Expected;  // none: refused
    const char* Zone = "Asia/Shanghai";   // the man page's
};

class Timestamps : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Timestamps, ReadAsJournalctlReadsThem)
{
    const LocalZone zone(GetParam().Zone);
    EXPECT_EQ(ParseTimestamp(GetParam().Text, kNow), GetParam().Expected) << "'" << GetParam().Text << "'";
}

const JournalTime kTimeOfDay = Wall("2012-11-23 11:12:13", 8);
const JournalTime kMidnight = Wall("2012-11-23 00:00:00", 8);

INSTANTIATE_TEST_SUITE_P(ManPageExamples, Timestamps, ::testing::Values(
    TimeCase{"weekday date and time", "Fri 2012-11-23 11:12:13", kTimeOfDay},
    TimeCase{"date and time", "2012-11-23 11:12:13", kTimeOfDay},
    TimeCase{"in UTC", "2012-11-23 11:12:13 UTC", Wall("2012-11-23 11:12:13", 0)},
    TimeCase{"date", "2012-11-23", kMidnight},
    TimeCase{"two digit year", "12-11-23", kMidnight},
    TimeCase{"time", "11:12:13", kTimeOfDay},
    TimeCase{"time without seconds", "11:12", Wall("2012-11-23 11:12:00", 8)},
    TimeCase{"now", "now", kNow},
    TimeCase{"today", "today", kMidnight},
    // The page says 16:00; midnight in UTC is 08:00 in Shanghai, as journalctl reads it.
    TimeCase{"today in UTC", "today UTC", Wall("2012-11-23 00:00:00", 0)},
    TimeCase{"yesterday", "yesterday", Wall("2012-11-22 00:00:00", 8)},
    TimeCase{"tomorrow", "tomorrow", Wall("2012-11-24 00:00:00", 8)},
    TimeCase{"tomorrow in a named zone", "tomorrow Pacific/Auckland", Wall("2012-11-24 00:00:00", 13)},
    TimeCase{"later", "+3h30min", Wall("2012-11-23 21:45:22", 8)},
    TimeCase{"earlier", "-5s", Wall("2012-11-23 18:15:17", 8)},
    TimeCase{"ago", "11min ago", Wall("2012-11-23 18:04:22", 8)},
    // The page shows this one in Central European Time.
    TimeCase{"since the epoch", "@1395716396", Wall("2014-03-25 03:59:56", 1)}), skorvalin::test::CaseName());

INSTANTIATE_TEST_SUITE_P(Edges, Timestamps, ::testing::Values(
    TimeCase{"date and time without seconds", "2012-11-23 11:12", Wall("2012-11-23 11:12:00", 8)},
    TimeCase{"fraction of a second", "2012-11-23 11:12:13.5", kTimeOfDay + kSecond / 2},
    TimeCase{"fraction rounded on its seventh digit", "11:12:13.0000015", kTimeOfDay + 2},
    TimeCase{"fraction without digits", "11:12:13.", std::nullopt},
    TimeCase{"fraction with text after it", "11:12:13.5x", std::nullopt},
    TimeCase{"fraction after minutes", "11:12.5", std::nullopt},
    TimeCase{"full weekday in capitals", "FRIDAY 2012-11-23", kMidnight},
    TimeCase{"wrong weekday", "Thu 2012-11-23", std::nullopt},
    TimeCase{"weekday without a blank", "Fri2012-11-23", std::nullopt},
    TimeCase{"weekday before a time", "Fri 11:12", Wall("2012-11-23 11:12:00", 8)},
    TimeCase{"weekday before today", "Fri today", std::nullopt},
    TimeCase{"day past the month's end carries over", "2025-02-30", Wall("2025-03-02 00:00:00", 8)},
    TimeCase{"leap second carries over", "2012-11-23 23:59:60", Wall("2012-11-24 00:00:00", 8)},
    TimeCase{"hour 24", "2012-11-23 24:00", std::nullopt},
    TimeCase{"month 13", "2012-13-01", std::nullopt},
    TimeCase{"single digits", "2012-1-2 3:4:5", Wall("2012-01-02 03:04:05", 8)},
    TimeCase{"blanks before", "  2012-11-23", kMidnight},
    TimeCase{"T between date and time", "2012-11-23T11:12:13", std::nullopt},
    TimeCase{"Z after the time", "2012-11-23 11:12:13Z", std::nullopt},
    TimeCase{"offset after the time", "2012-11-23 11:12:13 +08:00", std::nullopt},
    TimeCase{"UTC in small letters", "2012-11-23 11:12 utc", Wall("2012-11-23 11:12:00", 0)},
    TimeCase{"the local zone's abbreviation", "2012-11-23 11:12:13 CST", kTimeOfDay},
    TimeCase{"an abbreviation alone", "CST", std::nullopt},
    TimeCase{"a zone of the database", "2025-07-04 09:15 Europe/Berlin", Wall("2025-07-04 09:15:00", 2)},
    TimeCase{"now in a named zone", "now Europe/Berlin", std::nullopt},
    TimeCase{"relative in a named zone", "@1395716396 Europe/Berlin", std::nullopt},
    TimeCase{"no such zone", "2012-11-23 11:12 Mars/Olympus", std::nullopt},
    TimeCase{"a zone rule that is no file of the database", "2012-11-23 11:12 EST5", std::nullopt},
    TimeCase{"hours ago", "2 hours ago", Wall("2012-11-23 16:15:22", 8)},
    TimeCase{"left", "5min left", Wall("2012-11-23 18:20:22", 8)},
    TimeCase{"years and months", "1y 12month ago", kNow - 31557600 * kSecond - 12 * 2629800 * kSecond},
    TimeCase{"a fraction of an hour", "-1.5h", Wall("2012-11-23 16:45:22", 8)},
    TimeCase{"numbers without units are seconds", "5 3 ago", kNow - 8 * kSecond},
    TimeCase{"minus nothing", "-0", kNow},
    TimeCase{"two plus signs", "++5", kNow + 5 * kSecond},
    TimeCase{"a sign after the sign", "+-5", std::nullopt},
    TimeCase{"two minus signs", "--5", std::nullopt},
    TimeCase{"ago in capitals", "5min AGO", std::nullopt},
    TimeCase{"before the epoch", "-100y", std::nullopt},
    TimeCase{"after the year 9999", "+8000y", std::nullopt},
    TimeCase{"year 9999", "9999-12-30 23:59:59 UTC", Wall("9999-12-30 23:59:59", 0)},
    TimeCase{"past year 9999", "9999-12-31 00:00:00 UTC", std::nullopt},
    TimeCase{"seconds since the epoch with a fraction", "@1395716396.25", Wall("2014-03-25 02:59:56", 0) + kSecond / 4},
    TimeCase{"nothing", "", std::nullopt},
    TimeCase{"a word", "soon", std::nullopt}), skorvalin::test::CaseName());

// Where the local zone keeps summer time, its abbreviations choose standard
// or summer time, even out of season; so does a zone named after one.
INSTANTIATE_TEST_SUITE_P(SummerTime, Timestamps, ::testing::Values(
    TimeCase{"summer", "2025-07-04 09:15", Wall("2025-07-04 09:15:00", 2), "Europe/Berlin"},
    TimeCase{"winter", "2025-01-10 09:15", Wall("2025-01-10 09:15:00", 1), "Europe/Berlin"},
    TimeCase{"summer time named", "2025-07-04 09:15 CEST", Wall("2025-07-04 09:15:00", 2), "Europe/Berlin"},
    TimeCase{"summer time in winter", "2025-01-10 09:15 CEST", Wall("2025-01-10 09:15:00", 2), "Europe/Berlin"},
    TimeCase{"the zone CET in summer", "2025-07-04 09:15 CET", Wall("2025-07-04 09:15:00", 1), "Europe/Berlin"},
    TimeCase{"the zone CET elsewhere", "2025-07-04 09:15 CET", Wall("2025-07-04 09:15:00", 1), "UTC"},
    TimeCase{"today in the zone CET", "today CET", Wall("2012-11-23 00:00:00", 1), "UTC"}), skorvalin::test::CaseName());

struct SpanCase {
    const char* What;
    const char* Text;
    std::optional<std::uint64_t> Microseconds;
};

class TimeSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(TimeSpans, ReadAsSystemdReadsThem)
{
    EXPECT_EQ(ParseTimeSpan(GetParam().Text), GetParam().Microseconds) << "'" << GetParam().Text << "'";
}

INSTANTIATE_TEST_SUITE_P(Spans, TimeSpans, ::testing::Values(
    SpanCase{"hours with a blank", "2 h", 2 * 3600 * kSecond},
    SpanCase{"hours in a word", "2hours", 2 * 3600 * kSecond},
    SpanCase{"hr", "48hr", 48 * 3600 * kSecond},
    SpanCase{"seconds and milliseconds", "55s500ms", 55 * kSecond + 500000},
    SpanCase{"three units", "300ms20s 5day", 300000 + 20 * kSecond + 5 * 86400 * kSecond},
    SpanCase{"months are 30.44 days", "1M", 2629800 * kSecond},
    SpanCase{"m is minutes", "1m", 60 * kSecond},
    SpanCase{"msec", "7msec", 7000},
    SpanCase{"micro sign", "9\xc2\xb5s", 9},
    SpanCase{"Greek mu", "9\xce\xbcs", 9},
    SpanCase{"weeks", "2w", 14 * 86400 * kSecond},
    SpanCase{"fraction", "1.5h", 5400 * kSecond},
    SpanCase{"fraction alone", ".5s", kSecond / 2},
    SpanCase{"fraction with a blank before its unit", "12.34 .56", 12340000 + 560000},
    SpanCase{"two fractions", "12.34.56", std::nullopt},
    SpanCase{"fraction without digits", "3.s", std::nullopt},
    SpanCase{"unknown unit", "5mo", std::nullopt},
    SpanCase{"negative", "-5s", std::nullopt},
    SpanCase{"infinity", " infinity ", std::numeric_limits<std::uint64_t>::max()},
    SpanCase{"too large", "600000000000y", std::nullopt},
    SpanCase{"empty", "", std::nullopt},
    SpanCase{"blanks", "   ", std::nullopt}), skorvalin::test::CaseName());

}  // namespace
