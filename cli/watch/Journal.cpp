#include "Journal.h"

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

// One MESSAGE_ID per kind of event, so that `journalctl MESSAGE_ID=...` finds
// every failure of a station whatever its text, and `journalctl -x` explains
// each from skorvalin.catalog, which names the same IDs.
struct EventKind {
    std::string_view Event;
    std::string_view MessageId;
    int Priority;
};
constexpr EventKind kEventKinds[] = {
    {"set", "3ef604b4bc5740f18e334b8383162b6e", LOG_INFO},
    {"failed", "332d8b9560064225a5a02d10654e7335", LOG_ERR},
    {"left", "b709c9bb25a947a0aa96f7c7292f49b8", LOG_NOTICE},
    {"summary", "ed1708951ceb423181e6a7af53519ec5", LOG_INFO},
};

// Where each field's value is in the event's object: a key, or a member of
// the object under that key.
struct FieldSource {
    std::string_view Field;
    QLatin1StringView Key;
    QLatin1StringView Member;
};
constexpr FieldSource kFieldSources[] = {
    {"SKORVALIN_EVENT", QLatin1StringView("event"), {}},
    {"SKORVALIN_OUTCOME", QLatin1StringView("outcome"), {}},
    {"SKORVALIN_SERIAL_NUMBER", QLatin1StringView("serialNumber"), {}},
    {"SKORVALIN_PRODUCT_ID", QLatin1StringView("productId"), {}},
    {"SKORVALIN_PRODUCT_NAME", QLatin1StringView("productName"), {}},
    {"SKORVALIN_DEVICE_INDEX", QLatin1StringView("deviceIndex"), {}},
    {"SKORVALIN_REQUESTED", QLatin1StringView("requested"), QLatin1StringView("byte")},
    {"SKORVALIN_SPEED_MODE", QLatin1StringView("speedMode"), QLatin1StringView("byte")},
    {"SKORVALIN_ERROR_CODE", QLatin1StringView("error"), QLatin1StringView("code")},
    {"SKORVALIN_ERROR_TEXT", QLatin1StringView("error"), QLatin1StringView("text")},
    {"SKORVALIN_HANDLED", QLatin1StringView("handled"), {}},
    {"SKORVALIN_FAILED", QLatin1StringView("failed"), {}},
};

// The value as the JSON writes it, without quotes; none for null, a missing
// key, or an object or array, which have no single text.
std::optional<std::string> FieldValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Double:
        if (const double number = value.toDouble(); number == double(value.toInteger()))
            return std::to_string(value.toInteger());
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

std::string_view MessageIdOf(std::string_view event)
{
    for (const EventKind& known : kEventKinds)
        if (known.Event == event)
            return known.MessageId;
    return {};
}

bool StreamIsJournal(int descriptor)
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    const std::string_view text(stream);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const auto device = ReadNumber(text.substr(0, colon), NumberForm::Decimal);
    const auto inode = ReadNumber(text.substr(colon + 1), NumberForm::Decimal);
    struct stat status {};
    if (!device || !inode || ::fstat(descriptor, &status) != 0)
        return false;
    return status.st_dev == *device && status.st_ino == *inode;
}

std::vector<std::string> JournalFields(const QJsonObject& event, const QString& message)
{
    const std::string kind = event.value(QLatin1StringView("event")).toString().toStdString();
    int priority = LOG_INFO;
    std::vector<std::string> fields{Concat("MESSAGE=", message.toStdString())};
    for (const EventKind& known : kEventKinds)
        if (known.Event == kind) {
            fields.push_back(Concat("MESSAGE_ID=", known.MessageId));
            priority = known.Priority;
        }
    fields.push_back(Concat("PRIORITY=", std::to_string(priority)));
    fields.emplace_back("SYSLOG_IDENTIFIER=skorvalin-cli");
    for (const FieldSource& source : kFieldSources) {
        QJsonValue value = event.value(source.Key);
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
    for (const std::string& field : fields)
        pieces.push_back({const_cast<char*>(field.data()), field.size()});
    const int sent = sd_journal_sendv(pieces.data(), int(pieces.size()));
    return sent < 0 ? -sent : 0;
}

}  // namespace skorvalin::cli
