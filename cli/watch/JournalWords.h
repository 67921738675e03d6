#pragma once

#include "ResultLine.h"
#include "SpeedMode.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The words of watch's journal entries, for the writer (watch --journal) and
// the reader (report) alike, so that a record written is a record read.
namespace skorvalin::cli {

enum class WatchEvent { Set, Failed, Left, Summary };

// One MESSAGE_ID per kind of event, so that `journalctl MESSAGE_ID=...` finds
// every failure of a station whatever its text, and `journalctl -x` explains
// each from skorvalin.catalog, which names the same IDs.
struct WatchEventWords {
    WatchEvent Event;
    std::string_view Word;  // SKORVALIN_EVENT, and "event" in the JSON
    std::string_view MessageId;
    int Priority;  // syslog's: 6 info, 5 notice, 3 err
};
inline constexpr WatchEventWords kWatchEvents[] = {
    {WatchEvent::Set, "set", "3ef604b4bc5740f18e334b8383162b6e", 6},
    {WatchEvent::Failed, "failed", "332d8b9560064225a5a02d10654e7335", 3},
    {WatchEvent::Left, "left", "b709c9bb25a947a0aa96f7c7292f49b8", 5},
    {WatchEvent::Summary, "summary", "ed1708951ceb423181e6a7af53519ec5", 6},
};

inline const WatchEventWords* WatchEventNamed(std::string_view word)
{
    for (const WatchEventWords& kind : kWatchEvents)
        if (kind.Word == word)
            return &kind;
    return nullptr;
}

inline const WatchEventWords& WordsOf(WatchEvent event) { return kWatchEvents[std::size_t(event)]; }

// The MESSAGE_ID of a kind of event by its word; empty for a word that is none.
inline std::string_view MessageIdOf(std::string_view word)
{
    const WatchEventWords* kind = WatchEventNamed(word);
    return kind ? kind->MessageId : std::string_view();
}

// The fields of an entry that are watch's own.
namespace field {
inline constexpr std::string_view kEvent = "SKORVALIN_EVENT";
inline constexpr std::string_view kOutcome = "SKORVALIN_OUTCOME";
inline constexpr std::string_view kSerialNumber = "SKORVALIN_SERIAL_NUMBER";
inline constexpr std::string_view kProductId = "SKORVALIN_PRODUCT_ID";
inline constexpr std::string_view kProductName = "SKORVALIN_PRODUCT_NAME";
inline constexpr std::string_view kDeviceIndex = "SKORVALIN_DEVICE_INDEX";
inline constexpr std::string_view kRequested = "SKORVALIN_REQUESTED";
inline constexpr std::string_view kSpeedMode = "SKORVALIN_SPEED_MODE";
inline constexpr std::string_view kErrorCode = "SKORVALIN_ERROR_CODE";
inline constexpr std::string_view kErrorText = "SKORVALIN_ERROR_TEXT";
inline constexpr std::string_view kHandled = "SKORVALIN_HANDLED";
inline constexpr std::string_view kFailed = "SKORVALIN_FAILED";
// Every entry of this program, whatever release sent it.
inline constexpr std::string_view kProgramMatch = "SYSLOG_IDENTIFIER=skorvalin-cli";
}  // namespace field

inline constexpr std::array<SettingOutcome, 4> kOutcomes{SettingOutcome::Set, SettingOutcome::WriteFailed,
                                                        SettingOutcome::ReadBackFailed, SettingOutcome::ReadBackDiffers};

// SKORVALIN_OUTCOME's words, which are the JSON's "outcome": OutcomeName's,
// kept as bytes for a reader that compares millions of fields.
inline std::string_view OutcomeWord(SettingOutcome outcome)
{
    static const std::array<std::string, kOutcomes.size()> words = [] {
        std::array<std::string, kOutcomes.size()> names;
        for (const SettingOutcome each : kOutcomes)
            names[std::size_t(each)] = OutcomeName(each).toStdString();
        return names;
    }();
    return words[std::size_t(outcome)];
}

inline std::optional<SettingOutcome> OutcomeNamed(std::string_view word)
{
    for (const SettingOutcome outcome : kOutcomes)
        if (OutcomeWord(outcome) == word)
            return outcome;
    return std::nullopt;
}

}  // namespace skorvalin::cli
