// report's --since and --until read times as journalctl does, through
// systemd's own parser: the forms a supervisor types, in the zone of the
// process's environment, to the microsecond, and nothing that is no time.

#include "ReportTime.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

using namespace skorvalin::cli;
using skorvalin::test::CaseName;

namespace {

constexpr std::int64_t kSecond = 1000000;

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

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct AbsoluteCase {
    const char* What;
    const char* Zone;  // TZ while the text is read
    const char* Text;
    std::optional<JournalTime> Expected;  // none: refused
};

class TimeOfText : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(TimeOfText, IsTheMomentItNames)
{
    const LocalZone zone(GetParam().Zone);
    EXPECT_EQ(ParseTimestamp(QString::fromUtf8(GetParam().Text)), GetParam().Expected) << "'" << GetParam().Text << "'";
}

// 2025-03-04 08:40:00 UTC is 1741077600; Berlin is an hour east in March.
INSTANTIATE_TEST_SUITE_P(Forms, TimeOfText, ::testing::Values(
    AbsoluteCase{"local time of the zone", "UTC", "2025-03-04 08:40", 1741077600 * kSecond},
    AbsoluteCase{"local time of another zone", "Europe/Berlin", "2025-03-04 08:40", 1741074000 * kSecond},
    AbsoluteCase{"UTC named, whatever the zone", "Europe/Berlin", "2025-03-04 08:40:00 UTC", 1741077600 * kSecond},
    AbsoluteCase{"a fraction of a second", "UTC", "2025-03-04 08:40:00.25", 1741077600 * kSecond + 250000},
    AbsoluteCase{"a date alone is its midnight", "UTC", "2025-03-04", 1741046400 * kSecond},
    AbsoluteCase{"seconds since the epoch", "Europe/Berlin", "@1741077600", 1741077600 * kSecond},
    AbsoluteCase{"to the microsecond", "UTC", "@1741077600.000001", 1741077600 * kSecond + 1},
    AbsoluteCase{"not a time", "UTC", "nonsense", std::nullopt},
    AbsoluteCase{"nothing", "UTC", "", std::nullopt},
    AbsoluteCase{"no such month", "UTC", "2025-13-01 08:00", std::nullopt},
    AbsoluteCase{"an option of the parser is a text", "UTC", "--version", std::nullopt},
    AbsoluteCase{"a shell's words are a text", "UTC", "today; touch report-time-ran", std::nullopt}),
    CaseName());

TEST(TimeArgument, RunsNoShell)
{
    EXPECT_EQ(ParseTimestamp(QStringLiteral("$(touch report-time-ran)")), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists("report-time-ran"));
}

struct RelativeCase {
    const char* What;
    const char* Text;
    std::int64_t Offset;  // from now
};

class RelativeTime : public ::testing::TestWithParam<RelativeCase> {};

// Counted from the moment it is read, so it lies between the clock read
// before and after.
TEST_P(RelativeTime, CountsFromNow)
{
    const std::int64_t before = Now();
    const std::optional<JournalTime> time = ParseTimestamp(QString::fromUtf8(GetParam().Text));
    const std::int64_t after = Now();

    ASSERT_TRUE(time) << GetParam().Text;
    EXPECT_GE(std::int64_t(*time), before + GetParam().Offset) << GetParam().Text;
    EXPECT_LE(std::int64_t(*time), after + GetParam().Offset) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(Forms, RelativeTime, ::testing::Values(
    RelativeCase{"now", "now", 0},
    RelativeCase{"hours back, as an option would be written", "-8h", -8 * 3600 * kSecond},
    RelativeCase{"in words", "2 hours ago", -2 * 3600 * kSecond},
    RelativeCase{"ahead", "+5min", 5 * 60 * kSecond}),
    CaseName());

// "today" and "yesterday" are the local midnights, of the zone in the environment.
TEST(LocalDay, TodayIsTheLocalMidnight)
{
    for (const char* zoneName : {"UTC", "Asia/Shanghai"}) {
        const LocalZone zone(zoneName);
        const std::time_t now = std::time(nullptr);
        std::tm midnight{};
        ::localtime_r(&now, &midnight);
        midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
        const auto today = JournalTime(std::mktime(&midnight)) * kSecond;
        midnight.tm_mday -= 1;
        midnight.tm_isdst = -1;
        const auto yesterday = JournalTime(std::mktime(&midnight)) * kSecond;

        EXPECT_EQ(ParseTimestamp(QStringLiteral("today")), today) << zoneName;
        EXPECT_EQ(ParseTimestamp(QStringLiteral("yesterday")), yesterday) << zoneName;
    }
}

}  // namespace
