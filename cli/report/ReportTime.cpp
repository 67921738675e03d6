#include "ReportTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

// Read as journalctl reads them, quirks included: the same formats through
// the same C library calls, in the same order, so that a time that a
// supervisor checked with journalctl means the same entries here.

namespace skorvalin::cli {

namespace {

constexpr std::uint64_t kInfinity = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kSecond = 1000000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kHour = 60 * kMinute;
constexpr std::uint64_t kDay = 24 * kHour;
// The last second that journalctl writes with a four-digit year in any zone:
// 9999-12-30 23:59:59 UTC. Later times are refused.
constexpr JournalTime kLatest = 253402214399000000;

constexpr char kZoneDatabase[] = "/usr/share/zoneinfo/";
constexpr char kWhitespace[] = " \t\n\r";
constexpr char kDigits[] = "0123456789";

struct Unit {
    const char* Suffix;
    std::uint64_t Microseconds;
};
// The first that the text starts with wins, so a longer word comes before its
// own beginning ("months" before "m", "msec" before "m").
constexpr Unit kUnits[] = {
    {"seconds", kSecond}, {"second", kSecond}, {"sec", kSecond}, {"s", kSecond},
    {"minutes", kMinute}, {"minute", kMinute}, {"min", kMinute},
    {"months", 2629800 * kSecond}, {"month", 2629800 * kSecond}, {"M", 2629800 * kSecond},  // 30.44 days
    {"msec", 1000}, {"ms", 1000},
    {"m", kMinute},
    {"hours", kHour}, {"hour", kHour}, {"hr", kHour}, {"h", kHour},
    {"days", kDay}, {"day", kDay}, {"d", kDay},
    {"weeks", 7 * kDay}, {"week", 7 * kDay}, {"w", 7 * kDay},
    {"years", 31557600 * kSecond}, {"year", 31557600 * kSecond}, {"y", 31557600 * kSecond},  // 365.25 days
    {"usec", 1}, {"us", 1},
    {"\xce\xbcs", 1},  // Greek small letter mu
    {"\xc2\xb5s", 1},  // micro sign
};

// Past the unit that `text` starts with, and its size in `multiplier`;
// `text` itself when it starts with none.
const char* SkipUnit(const char* text, std::uint64_t& multiplier)
{
    for (const Unit& unit : kUnits)
        if (std::strncmp(text, unit.Suffix, std::strlen(unit.Suffix)) == 0) {
            multiplier = unit.Microseconds;
            return text + std::strlen(unit.Suffix);
        }
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && ::strncasecmp(text.data(), start.data(), start.size()) == 0;
}

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && ::strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

// Where a broken-down time is a point in time: the process's zone, UTC, or
// a zone of the time-zone database.
struct Zone {
    enum class Kind { Local, Utc, Named };
    Kind Which = Kind::Local;
    QTimeZone Named;

    bool BrokenDown(std::time_t seconds, std::tm& time) const
    {
        if (Which == Kind::Local)
            return ::localtime_r(&seconds, &time);
        if (Which == Kind::Utc)
            return ::gmtime_r(&seconds, &time);
        const QDateTime there = QDateTime::fromSecsSinceEpoch(seconds, Named);
        time = std::tm{};
        time.tm_year = there.date().year() - 1900;
        time.tm_mon = there.date().month() - 1;
        time.tm_mday = there.date().day();
        time.tm_hour = there.time().hour();
        time.tm_min = there.time().minute();
        time.tm_sec = there.time().second();
        time.tm_wday = there.date().dayOfWeek() % 7;
        time.tm_yday = there.date().dayOfYear() - 1;
        return there.isValid();
    }

    // Fields out of their range carry over, as mktime() does it: the 30th of
    // February is the 2nd of March.
    std::time_t Seconds(std::tm time) const
    {
        if (Which == Kind::Local)
            return std::mktime(&time);
        if (Which == Kind::Utc)
            return ::timegm(&time);
        const std::time_t carried = ::timegm(&time);
        std::tm wall{};
        if (carried == -1 || !::gmtime_r(&carried, &wall))
            return -1;
        const QDateTime there(QDate(wall.tm_year + 1900, wall.tm_mon + 1, wall.tm_mday),
                              QTime(wall.tm_hour, wall.tm_min, wall.tm_sec), Named);
        if (!there.isValid())
            return -1;
        // A zone named after its standard time's abbreviation ("CET") means
        // standard time all year, as that abbreviation does.
        if (Named.isDaylightTime(there)) {
            const QTimeZone::OffsetData standard = Named.nextTransition(there);
            if (standard.daylightTimeOffset == 0 && standard.abbreviation == QLatin1StringView(Named.id()))
                return carried - Named.standardTimeOffset(there);
        }
        return std::time_t(there.toSecsSinceEpoch());
    }
};

// A zone of the time-zone database named by the text ("Europe/Berlin"), when
// it names one: a file of the database, not a rule that Qt would also take.
std::optional<QTimeZone> DatabaseZone(std::string_view name)
{
    const bool plain = !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos
                       && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-")
                              == std::string_view::npos;
    if (!plain)
        return std::nullopt;
    char magic[4] = {};
    std::ifstream file(std::string(kZoneDatabase) + std::string(name), std::ios::binary);
    if (!file.read(magic, sizeof magic) || std::string_view(magic, sizeof magic) != "TZif")
        return std::nullopt;
    QTimeZone zone(QByteArray(name.data(), qsizetype(name.size())));
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

// The fraction after a full stop: six digits of microseconds, padded with
// zeros and rounded on the seventh; the digits after that are read and left.
std::optional<std::uint64_t> Fraction(const char* digits)
{
    std::uint64_t value = 0;
    const char* at = digits;
    for (int i = 0; i < 6; ++i, ++at) {
        if (*at < '0' || *at > '9') {
            if (i == 0)
                return std::nullopt;
            for (; i < 6; ++i)
                value *= 10;
            break;
        }
        value = value * 10 + std::uint64_t(*at - '0');
    }
    if (*at >= '5' && *at <= '9')
        ++value;
    at += std::strspn(at, kDigits);
    if (*at != '\0')
        return std::nullopt;
    return value;
}

// A date, a time or both, or today, yesterday or tomorrow, with a weekday or
// not, in `zone`; `daylight` is the daylight-saving flag that an abbreviation
// of the zone gave, -1 for none.
std::optional<JournalTime> ParseCalendar(const std::string& text, JournalTime now, const Zone& zone, int daylight)
{
    static constexpr struct {
        const char* Name;
        int Number;
    } kWeekdays[] = {
        {"Sunday", 0}, {"Sun", 0}, {"Monday", 1}, {"Mon", 1}, {"Tuesday", 2}, {"Tue", 2},
        {"Wednesday", 3}, {"Wed", 3}, {"Thursday", 4}, {"Thu", 4}, {"Friday", 5}, {"Fri", 5},
        {"Saturday", 6}, {"Sat", 6},
    };
    struct Format {
        const char* Pattern;
        bool Seconds;  // may be followed by a fraction; without, the seconds are 0
        bool Time;     // without, the time is 00:00:00
    };
    static constexpr Format kFormats[] = {
        {"%y-%m-%d %H:%M:%S", true, true}, {"%Y-%m-%d %H:%M:%S", true, true},
        {"%y-%m-%d %H:%M", false, true},   {"%Y-%m-%d %H:%M", false, true},
        {"%y-%m-%d", false, false},        {"%Y-%m-%d", false, false},
        {"%H:%M:%S", true, true},          {"%H:%M", false, true},
    };

    std::tm time{};
    if (!zone.BrokenDown(std::time_t(now / kSecond), time))
        return std::nullopt;
    time.tm_isdst = daylight;
    std::uint64_t microseconds = 0;
    int weekday = -1;
    bool read = false;
    if (text == "today" || text == "yesterday" || text == "tomorrow") {
        time.tm_mday += text == "yesterday" ? -1 : text == "tomorrow" ? 1 : 0;
        time.tm_hour = time.tm_min = time.tm_sec = 0;
        read = true;
    }
    const char* rest = text.c_str();
    if (!read)
        for (const auto& day : kWeekdays) {
            const std::size_t length = std::strlen(day.Name);
            if (StartsWithNoCase(rest, day.Name) && rest[length] == ' ') {
                weekday = day.Number;
                rest += length + 1;
                break;
            }
        }
    for (const Format& format : kFormats) {
        if (read)
            break;
        std::tm tried = time;
        const char* end = ::strptime(rest, format.Pattern, &tried);
        if (!end || (*end != '\0' && !(format.Seconds && *end == '.')))
            continue;
        if (*end == '.') {
            const auto fraction = Fraction(end + 1);
            if (!fraction)
                return std::nullopt;
            microseconds = *fraction;
        }
        if (!format.Seconds)
            tried.tm_sec = 0;
        if (!format.Time)
            tried.tm_hour = tried.tm_min = 0;
        time = tried;
        read = true;
    }
    if (!read || (weekday >= 0 && time.tm_wday != weekday))
        return std::nullopt;
    const std::time_t seconds = zone.Seconds(time);
    if (seconds < 0)
        return std::nullopt;
    const JournalTime result = JournalTime(seconds) * kSecond + microseconds;
    if (result > kLatest)
        return std::nullopt;
    return result;
}

}  // namespace

JournalTime CurrentJournalTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return JournalTime(now.tv_sec) * kSecond + JournalTime(now.tv_nsec) / 1000;
}

std::optional<std::uint64_t> ParseTimeSpan(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    const char* at = copy.c_str() + std::strspn(copy.c_str(), kWhitespace);
    if (std::strncmp(at, "infinity", 8) == 0) {
        const char* after = at + 8;
        after += std::strspn(after, kWhitespace);
        return *after == '\0' ? std::optional(kInfinity) : std::nullopt;
    }
    std::uint64_t total = 0;
    bool any = false;
    for (;;) {
        at += std::strspn(at, kWhitespace);
        if (*at == '\0')
            return any ? std::optional(total) : std::nullopt;
        if (*at == '-')
            return std::nullopt;
        errno = 0;
        char* end = nullptr;
        const long long whole = std::strtoll(at, &end, 10);
        if (errno != 0 || whole < 0)
            return std::nullopt;
        if (*end == '.')
            at = end + 1 + std::strspn(end + 1, kDigits);
        else if (end == at)
            return std::nullopt;
        else
            at = end;
        std::uint64_t multiplier = kSecond;
        const char* afterUnit = SkipUnit(at + std::strspn(at, kWhitespace), multiplier);
        // "12.34.56" is no span; "12.34 .56" and "12.34s.56" are.
        if (afterUnit == at && *afterUnit != '\0')
            return std::nullopt;
        at = afterUnit;
        if (std::uint64_t(whole) >= kInfinity / multiplier)
            return std::nullopt;
        std::uint64_t part = std::uint64_t(whole) * multiplier;
        if (part >= kInfinity - total)
            return std::nullopt;
        total += part;
        any = true;
        if (*end == '.') {
            const char* digit = end + 1;
            for (std::uint64_t scale = multiplier / 10; *digit >= '0' && *digit <= '9'; ++digit, scale /= 10) {
                part = std::uint64_t(*digit - '0') * scale;
                if (part >= kInfinity - total)
                    return std::nullopt;
                total += part;
            }
            if (digit == end + 1)
                return std::nullopt;
        }
    }
}

std::optional<JournalTime> ParseTimestamp(std::string_view text, JournalTime now)
{
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string rest(text);
    // A zone of the database as the last word: the forms with a date or a
    // day alone, in that zone.
    if (const std::size_t lastSpace = rest.rfind(' ');
        lastSpace != std::string::npos && !EndsWithNoCase(rest, " UTC"))
        if (const auto named = DatabaseZone(std::string_view(rest).substr(lastSpace + 1)))
            return ParseCalendar(rest.substr(0, lastSpace), now, Zone{Zone::Kind::Named, *named}, -1);

    if (rest.starts_with('@'))
        return ParseTimeSpan(std::string_view(rest).substr(1));
    std::optional<std::uint64_t> later = 0;
    std::optional<std::uint64_t> earlier = 0;
    if (rest == "now") {
    } else if (rest.starts_with('+')) {
        later = ParseTimeSpan(std::string_view(rest).substr(1));
    } else if (rest.starts_with('-')) {
        earlier = ParseTimeSpan(std::string_view(rest).substr(1));
    } else if (rest.ends_with(" ago")) {
        earlier = ParseTimeSpan(std::string_view(rest).substr(0, rest.size() - 4));
    } else if (rest.ends_with(" left")) {
        later = ParseTimeSpan(std::string_view(rest).substr(0, rest.size() - 5));
    } else {
        Zone zone;
        int daylight = -1;
        if (EndsWithNoCase(rest, " UTC")) {
            zone.Which = Zone::Kind::Utc;
            rest.resize(rest.size() - 4);
        } else {
            // The local zone's abbreviations, standard then daylight time.
            ::tzset();
            for (int which = 0; which < 2; ++which) {
                const std::string_view abbreviation = ::tzname[which] ? ::tzname[which] : "";
                if (!abbreviation.empty() && rest.size() > abbreviation.size()
                    && EndsWithNoCase(rest, abbreviation) && rest[rest.size() - abbreviation.size() - 1] == ' ') {
                    rest.resize(rest.size() - abbreviation.size() - 1);
                    daylight = which;
                    break;
                }
            }
        }
        return ParseCalendar(rest, now, zone, daylight);
    }
    if (!later || !earlier || now + *later < now || now + *later > kLatest || now + *later < *earlier)
        return std::nullopt;
    return now + *later - *earlier;
}

}  // namespace skorvalin::cli
