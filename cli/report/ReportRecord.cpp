/*
 * Turns the fields of one journal entry into a device's record, or says why it is none. Take is
 * called for each field of the entry and keeps the values it knows; ReadRecord then judges them
 * together. The record is filled as the checks go, so it may be used only when the answer is
 * EntryKind::Record.
 */
#include "ReportRecord.h"

#include "Number.h"

namespace skorvalin::cli {

namespace {

struct FieldSlot {
    std::string_view Name;
    std::optional<std::string_view> EntryFields::*Value;
};
// A new field needs a member and a row here, and a name that starts with S, _ or M: Take drops
// others before it looks at this table.
constexpr FieldSlot kSlots[] = {
    {"MESSAGE_ID", &EntryFields::MessageId},
    {"_HOSTNAME", &EntryFields::Hostname},
    {"_TRANSPORT", &EntryFields::Transport},
    {field::kEvent, &EntryFields::Event},
    {field::kOutcome, &EntryFields::Outcome},
    {field::kSerialNumber, &EntryFields::SerialNumber},
    {field::kProductId, &EntryFields::ProductId},
    {field::kProductName, &EntryFields::ProductName},
    {field::kErrorCode, &EntryFields::ErrorCode},
    {field::kErrorText, &EntryFields::ErrorText},
};

// Product IDs are written with four digits, or more for a wider ID.
std::optional<std::uint32_t> ProductIdOf(std::string_view text)
{
    // Eight hexadecimal digits are 32 bits, so the cast below loses nothing.
    if (text.size() < 4 || text.size() > 8)
        return std::nullopt;
    const auto value = ReadHexDigits(text, text.size());
    return value ? std::optional(std::uint32_t(*value)) : std::nullopt;
}

}  // namespace

void EntryFields::Take(std::string_view field)
{
    // Most of an entry's fields are the journal's own; ours start so.
    if (field.empty() || (field[0] != 'S' && field[0] != '_' && field[0] != 'M'))
        return;
    // The equals sign must follow the name directly, so a longer name with the same start does not
    // match. "_HOSTNAME=" gives an empty value, not none.
    for (const FieldSlot& slot : kSlots)
        if (field.size() > slot.Name.size() && field[slot.Name.size()] == '=' && field.starts_with(slot.Name)) {
            Repeated = Repeated || (this->*slot.Value).has_value();
            this->*slot.Value = field.substr(slot.Name.size() + 1);
            return;
        }
}

EntryKind ReadRecord(const EntryFields& fields, JournalTime time, JournalRecord& record)
{
    const WatchEventWords* kind = nullptr;
    for (const WatchEventWords& each : kWatchEvents)
        if (fields.MessageId == each.MessageId)
            kind = &each;
    // Under the service the journal keeps what the program prints, with its
    // name; only the entries that it sent itself are records.
    if (!kind && fields.Transport != "journal")
        return EntryKind::Line;
    if (kind && kind->Event == WatchEvent::Summary)
        return EntryKind::Summary;
    if (!kind || fields.Event != kind->Word || fields.Repeated || !fields.Hostname || fields.Hostname->empty())
        return EntryKind::Unreadable;
    // The caller uses one record for all entries; without this, an error text could pass to the
    // next.
    record = JournalRecord{};
    record.Event = kind->Event;
    record.Station = *fields.Hostname;
    record.Time = time;
    // A missing serial number is allowed, a malformed one is not: the device would otherwise count
    // as one without a number.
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
    if (kind->Event == WatchEvent::Left)
        return EntryKind::Record;
    const auto outcome = fields.Outcome ? OutcomeNamed(*fields.Outcome) : std::nullopt;
    // Event and outcome must agree: a failed event with outcome Set compares true with false and
    // is refused.
    if (!outcome || (*outcome == SettingOutcome::Set) != (kind->Event == WatchEvent::Set))
        return EntryKind::Unreadable;
    record.Outcome = *outcome;
    if (kind->Event == WatchEvent::Failed) {
        const auto code = fields.ErrorCode ? ReadNumber(*fields.ErrorCode, NumberForm::Decimal, 0, UINT32_MAX) : std::nullopt;
        if (!code || !fields.ErrorText)
            return EntryKind::Unreadable;
        record.ErrorCode = static_cast<std::uint32_t>(*code);
        record.ErrorText = *fields.ErrorText;
    }
    return EntryKind::Record;
}

}  // namespace skorvalin::cli
