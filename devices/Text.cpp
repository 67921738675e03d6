#include "Text.h"

#include <QStringDecoder>

namespace skorvalin {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
// The tail holds a device line's end, "(Device #31/SN: 0123 4567 89AB CDEF)".
constexpr std::size_t kEchoTail = 38;
constexpr std::size_t kEchoHead = kEchoLength - kEchoTail - 1;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string Echo(std::string_view text)
{
    // Only as far as the limit is looked at: a value may be megabytes long.
    std::size_t characters = 0;
    std::size_t headEnd = text.size();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!StartsCharacter(text[at]))
            continue;
        if (characters == kEchoHead)
            headEnd = at;
        if (++characters > kEchoLength)
            break;
    }
    if (characters <= kEchoLength)
        return std::string(text);
    std::size_t tailBegin = text.size();
    for (std::size_t counted = 0; counted < kEchoTail && tailBegin > headEnd;)
        if (StartsCharacter(text[--tailBegin]))
            ++counted;
    return Concat(text.substr(0, headEnd), kEllipsis, text.substr(tailBegin));
}

QString Echo(const QString& text)
{
    // No more UTF-16 units than the limit is no more characters either.
    if (text.size() <= qsizetype(kEchoLength))
        return text;
    return QString::fromStdString(Echo(std::string_view(text.toStdString())));
}

std::string MoreItems(std::size_t count) { return Concat("and ", std::to_string(count), " more"); }

std::string ShortList(const std::vector<std::string>& items, std::string_view separator)
{
    std::string list;
    for (std::size_t i = 0; i < items.size() && i < kEchoItems; ++i)
        list += Concat(i ? separator : "", items[i]);
    if (items.size() > kEchoItems)
        list += Concat(separator, MoreItems(items.size() - kEchoItems));
    return list;
}

QString FromUtf8(std::string_view text)
{
    // Without ConvertInitialBom the decoder skips the mark.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString UpperHex(std::uint64_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

}  // namespace skorvalin
