/*
 * Turns one watch event, given as a JSON object and a human line, into one structured journal
 * entry. JournalFields builds the "NAME=value" strings, taking the ID and priority from the table
 * of event words and the rest through kFieldSources, and SendToJournal hands them to systemd in
 * one call. StreamIsJournal stands apart and tells whether a descriptor already leads to the
 * journal.
 */
#include "Journal.h"

#include "JournalWords.h"
#include "Number.h"
#include "Text.h"

#include <QJsonValue>

// The sender's place in this source says nothing to a station's operator.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace skorvalin::cli {

namespace {

// Where each field's value is in the event's object: a key, or a member of
// the object under that key.
struct FieldSource {
    std::string_view Field;
    QLatin1StringView Key;
    // Empty when the value sits directly under Key.
    QLatin1StringView Member;
};
// The order here is the order of the fields in the entry. An event with "error": {"code": 5} gives
// SKORVALIN_ERROR_CODE=5 through the key "error" and the member "code".
constexpr FieldSource kFieldSources[] = {
    {field::kEvent, QLatin1StringView("event"), {}},
    {field::kOutcome, QLatin1StringView("outcome"), {}},
    {field::kSerialNumber, QLatin1StringView("serialNumber"), {}},
    {field::kProductId, QLatin1StringView("productId"), {}},
    {field::kProductName, QLatin1StringView("productName"), {}},
    {field::kDeviceIndex, QLatin1StringView("deviceIndex"), {}},
    {field::kRequested, QLatin1StringView("requested"), QLatin1StringView("byte")},
    {field::kSpeedMode, QLatin1StringView("speedMode"), QLatin1StringView("byte")},
    {field::kErrorCode, QLatin1StringView("error"), QLatin1StringView("code")},
    {field::kErrorText, QLatin1StringView("error"), QLatin1StringView("text")},
    {field::kHandled, QLatin1StringView("handled"), {}},
    {field::kFailed, QLatin1StringView("failed"), {}},
};

// The value as the JSON writes it, without quotes; none for null, a missing
// key, or an object or array, which have no single text.
std::optional<std::string> FieldValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Double:
        // JSON numbers are doubles, and toInteger gives 0 for one with a fraction. So 3.0 equals
        // its integer and is written "3", while 0.5 differs from 0 and falls through to the next
        // line.
        if (const double number = value.toDouble(); number == double(value.toInteger()))
            return std::to_string(value.toInteger());
        // Seventeen significant digits are enough to read the same double back.
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Null:
    case QJsonValue::Undefined:
    case QJsonValue::Object:
    case QJsonValue::Array:
        break;
    }
    return std::nullopt;
}

}  // namespace

bool StreamIsJournal(int descriptor)
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    const std::string_view text(stream);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    // "8:12345" gives device 8 and inode 12345. Both must match the descriptor's, since inode
    // numbers repeat from one file system to another.
    const auto device = ReadNumber(text.substr(0, colon), NumberForm::Decimal);
    const auto inode = ReadNumber(text.substr(colon + 1), NumberForm::Decimal);
    struct stat status {};
    if (!device || !inode || ::fstat(descriptor, &status) != 0)
        return false;
    return status.st_dev == *device && status.st_ino == *inode;
}

std::vector<std::string> JournalFields(const QJsonObject& event, const QString& message)
{
    // Null for a word not in the table, or for an event without one. Such an entry is still built,
    // without MESSAGE_ID and with the priority LOG_INFO.
    const WatchEventWords* kind = WatchEventNamed(event.value(QLatin1StringView("event")).toString().toStdString());
    std::vector<std::string> fields{Concat("MESSAGE=", message.toStdString())};
    if (kind)
        fields.push_back(Concat("MESSAGE_ID=", kind->MessageId));
    fields.push_back(Concat("PRIORITY=", std::to_string(kind ? kind->Priority : LOG_INFO)));
    fields.emplace_back(field::kProgramMatch);
    for (const FieldSource& source : kFieldSources) {
        QJsonValue value = event.value(source.Key);
        // toObject gives an empty object for anything that is not one, so with "error": null the
        // member is undefined and neither error field is written.
        if (!source.Member.isEmpty())
            value = value.toObject().value(source.Member);
        if (const auto text = FieldValue(value))
            fields.push_back(Concat(source.Field, "=", *text));
    }
    return fields;
}

int SendToJournal(const QJsonObject& event, const QString& message)
{
    const std::vector<std::string> fields = JournalFields(event, message);
    std::vector<iovec> pieces;
    pieces.reserve(fields.size());
    // The pieces point into the strings of fields, which must stay unchanged until the send
    // returns. The explicit sizes let a value hold line breaks. The cast is there because iovec
    // has no const pointer; sending only reads.
    for (const std::string& field : fields)
        pieces.push_back({const_cast<char*>(field.data()), field.size()});
    const int sent = sd_journal_sendv(pieces.data(), int(pieces.size()));
    // sd_journal_sendv reports failure as a negative errno, turned positive here for the caller.
    return sent < 0 ? -sent : 0;
}

}  // namespace skorvalin::cli
