#include "ReportRecord.h"

#include "Number.h"
#include "Journal.h"
#include "ResultLine.h"

#include <array>
#include <string>

namespace skorvalin::cli {

namespace {

constexpr SettingOutcome kOutcomes[] = {SettingOutcome::Set, SettingOutcome::WriteFailed,
                                        SettingOutcome::ReadBackFailed, SettingOutcome::ReadBackDiffers};

struct FieldSlot {
    std::string_view Prefix;  // "NAME="
    std::optional<std::string_view> EntryFields::*Value;
};
constexpr FieldSlot kSlots[] = {
    {"MESSAGE_ID=", &EntryFields::MessageId},
    {"_HOSTNAME=", &EntryFields::Hostname},
    {"_TRANSPORT=", &EntryFields::Transport},
    {"SKORVALIN_EVENT=", &EntryFields::Event},
    {"SKORVALIN_OUTCOME=", &EntryFields::Outcome},
    {"SKORVALIN_SERIAL_NUMBER=", &EntryFields::SerialNumber},
    {"SKORVALIN_PRODUCT_ID=", &EntryFields::ProductId},
    {"SKORVALIN_PRODUCT_NAME=", &EntryFields::ProductName},
    {"SKORVALIN_ERROR_CODE=", &EntryFields::ErrorCode},
    {"SKORVALIN_ERROR_TEXT=", &EntryFields::ErrorText},
};

struct KindOfEvent {
    std::string_view Event;
    RecordEvent Kind;
};
constexpr KindOfEvent kRecordEvents[] = {
    {"set", RecordEvent::Set}, {"failed", RecordEvent::Failed}, {"left", RecordEvent::Left}};

std::optional<SettingOutcome> OutcomeOf(std::string_view word)
{
    for (const SettingOutcome outcome : kOutcomes)
        if (OutcomeWord(outcome) == word)
            return outcome;
    return std::nullopt;
}

// Product IDs are written with four digits, or more for a wider ID.
std::optional<std::uint32_t> ProductIdOf(std::string_view text)
{
    if (text.size() < 4 || text.size() > 8)
        return std::nullopt;
    const auto value = ReadHexDigits(text, text.size());
    return value ? std::optional(std::uint32_t(*value)) : std::nullopt;
}

}  // namespace

std::string_view OutcomeWord(SettingOutcome outcome)
{
    static const std::array<std::string, std::size(kOutcomes)> words = [] {
        std::array<std::string, std::size(kOutcomes)> names;
        for (const SettingOutcome each : kOutcomes)
            names[std::size_t(each)] = OutcomeName(each).toStdString();
        return names;
    }();
    return words[std::size_t(outcome)];
}

void EntryFields::Take(std::string_view field)
{
    // Most of an entry's fields are the journal's own; ours start so.
    if (field.empty() || (field[0] != 'S' && field[0] != '_' && field[0] != 'M'))
        return;
    for (const FieldSlot& slot : kSlots)
        if (field.starts_with(slot.Prefix)) {
            this->*slot.Value = field.substr(slot.Prefix.size());
            return;
        }
}

EntryKind ReadRecord(const EntryFields& fields, JournalTime time, JournalRecord& record)
{
    if (fields.MessageId == MessageIdOf("summary"))
        return EntryKind::Summary;
    const KindOfEvent* kind = nullptr;
    bool ourId = false;
    for (const KindOfEvent& each : kRecordEvents) {
        ourId = ourId || fields.MessageId == MessageIdOf(each.Event);
        if (fields.MessageId == MessageIdOf(each.Event) && fields.Event == each.Event)
            kind = &each;
    }
    // Under the service the journal keeps what the program prints, with its
    // name; only the entries that it sent itself are records.
    if (!ourId && fields.Transport != "journal")
        return EntryKind::Line;
    if (!kind || !fields.Hostname || fields.Hostname->empty())
        return EntryKind::Unreadable;
    record = JournalRecord{};
    record.Event = kind->Kind;
    record.Station = *fields.Hostname;
    record.Time = time;
    if (fields.SerialNumber) {
        record.SerialNumber = ReadHexDigits(*fields.SerialNumber, 16);
        if (!record.SerialNumber)
            return EntryKind::Unreadable;
    }
    if (fields.ProductId) {
        record.ProductId = ProductIdOf(*fields.ProductId);
        if (!record.ProductId)
            return EntryKind::Unreadable;
    }
    record.ProductName = fields.ProductName;
    if (kind->Kind == RecordEvent::Left)
        return EntryKind::Record;
    const auto outcome = fields.Outcome ? OutcomeOf(*fields.Outcome) : std::nullopt;
    if (!outcome || (*outcome == SettingOutcome::Set) != (kind->Kind == RecordEvent::Set))
        return EntryKind::Unreadable;
    record.Outcome = *outcome;
    if (kind->Kind == RecordEvent::Failed) {
        const auto code = fields.ErrorCode ? ReadNumber(*fields.ErrorCode, NumberForm::Decimal, 0, UINT32_MAX) : std::nullopt;
        if (!code || !fields.ErrorText)
            return EntryKind::Unreadable;
        record.ErrorCode = static_cast<std::uint32_t>(*code);
        record.ErrorText = *fields.ErrorText;
    }
    return EntryKind::Record;
}

}  // namespace skorvalin::cli
