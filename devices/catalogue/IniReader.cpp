#include "catalogue/IniReader.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace skorvalin {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The profile service trims these and nothing else; a no-break space stays.
bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

// The next position of one stop byte at or after a position. Searched with
// memchr and remembered until passed, so that each byte of a text is searched
// once per stop byte, however the lines fall.
class NextStop {
public:
    explicit NextStop(char stop) : Stop(stop) {}

    std::size_t From(std::string_view text, std::size_t pos, std::size_t end)
    {
        if (At < pos || At == kUnknown) {
            const void* found = std::memchr(text.data() + pos, Stop, end - pos);
            At = found ? std::size_t(static_cast<const char*>(found) - text.data()) : end;
        }
        return At;
    }

private:
    static constexpr std::size_t kUnknown = std::string_view::npos;

    char Stop;
    std::size_t At = kUnknown;
};

// The text without the profile service's blanks at either end.
std::string_view TrimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsProfileBlank(text[begin]))
        ++begin;
    while (end > begin && IsProfileBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Walks a section's body line by line: each line's text, trimmed and cut at
// its first NUL.
class LineScanner {
public:
    LineScanner(std::string_view text, std::size_t begin, std::size_t end)
        : Text(text), Pos(begin), End(end)
    {
    }

    std::optional<std::string_view> Next()
    {
        // Any run of CR and LF ends a line.
        while (Pos < End && (Text[Pos] == '\r' || Text[Pos] == '\n'))
            ++Pos;
        if (Pos >= End)
            return std::nullopt;
        const std::size_t begin = Pos;
        Pos = std::min(NextLf.From(Text, Pos, End), NextCr.From(Text, Pos, End));
        std::string_view content = Text.substr(begin, Pos - begin);
        if (const void* nul = std::memchr(content.data(), '\0', content.size()))
            content = content.substr(0, std::size_t(static_cast<const char*>(nul) - content.data()));
        return TrimBlanks(content);
    }

private:
    std::string_view Text;
    std::size_t Pos;
    std::size_t End;
    NextStop NextLf{'\n'};
    NextStop NextCr{'\r'};
};

struct Header {
    std::size_t LineBegin = 0;
    std::string_view Name;  // trimmed, maybe empty
    std::size_t LineEnd = 0;
};

// Finds the header lines of a text. A line opens a section exactly when its
// first byte after blanks is '[', so only the '[' bytes are searched for and
// each is judged from where it stands: the key lines between two headers are
// passed over by memchr, not split into lines. A header line itself is short
// and read byte by byte, once.
class HeaderScanner {
public:
    HeaderScanner(std::string_view text, std::size_t begin) : Text(text), Pos(begin) {}

    std::optional<Header> Next()
    {
        const char* const text = Text.data();
        const std::size_t size = Text.size();
        while (Pos < size) {
            const void* found = std::memchr(text + Pos, '[', size - Pos);
            if (!found)
                break;
            const std::size_t open = std::size_t(static_cast<const char*>(found) - text);
            std::size_t lineBegin = open;
            while (lineBegin > 0 && IsProfileBlank(text[lineBegin - 1]))
                --lineBegin;
            Pos = open + 1;
            // Anything else before it, a NUL included, makes the '[' text of a line.
            if (lineBegin > 0 && text[lineBegin - 1] != '\n' && text[lineBegin - 1] != '\r')
                continue;
            // The name ends at the first ']' or where the line's text ends, at a
            // NUL or the line break; it is trimmed on the way.
            std::size_t nameBegin = Pos;
            while (nameBegin < size && IsProfileBlank(text[nameBegin]))
                ++nameBegin;
            std::size_t nameEnd = nameBegin;
            std::size_t lineEnd = nameBegin;
            for (; lineEnd < size; ++lineEnd) {
                const char c = text[lineEnd];
                if (c == ']' || c == '\0' || c == '\n' || c == '\r')
                    break;
                if (!IsProfileBlank(c))
                    nameEnd = lineEnd + 1;
            }
            while (lineEnd < size && text[lineEnd] != '\n' && text[lineEnd] != '\r')
                ++lineEnd;
            const std::string_view name = Text.substr(nameBegin, nameEnd - nameBegin);
            Pos = lineEnd;
            return Header{lineBegin, name, lineEnd};
        }
        Pos = size;
        return std::nullopt;
    }

private:
    std::string_view Text;
    std::size_t Pos;
};

// The key a line of a section's body defines, if any.
std::optional<IniKey> KeyOf(std::string_view text, std::string_view content)
{
    if (content.starts_with(';'))
        return std::nullopt;
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = TrimBlanks(content.substr(0, equals));
    if (name.empty())
        return std::nullopt;  // the profile service stopped reading the section here and lost the rest
    const std::string_view raw = TrimBlanks(content.substr(equals + 1));
    std::string_view value = raw;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    const std::size_t begin = std::size_t(raw.data() - text.data());
    return IniKey{name, value, begin, begin + raw.size()};
}

// The file's own mark is already gone: a U+FEFF or U+FFFE that follows is a
// character of the first line, and the byte order never changes. An unpaired
// surrogate becomes U+FFFD, and a trailing odd byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes)
{
    constexpr auto kMarksAreText = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder fromUtf16(QStringConverter::Utf16LE, kMarksAreText);
    // Without the odd byte: the decoder would make a U+FFFD of it.
    const QString text = fromUtf16(QByteArrayView(bytes.data(), qsizetype(bytes.size() & ~std::size_t(1))));
    // The UTF-8 encoder, unlike QString::toUtf8, writes U+FFFD for an unpaired surrogate.
    QStringEncoder toUtf8(QStringConverter::Utf8, kMarksAreText);
    const QByteArray utf8 = toUtf8(text);
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return x == y || AsciiLower(x) == AsciiLower(y);
           });
}

IniText IniText::Decode(std::string bytes)
{
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    IniText text = DecodeInPlace(*owned);
    // The text points into the bytes, unless it was converted or is none.
    if (!text.Owner && !text.Chars.empty())
        text.Owner = std::move(owned);
    return text;
}

IniText IniText::DecodeInPlace(std::string_view bytes)
{
    IniText text;
    if (bytes.starts_with("\xFF\xFE")) {
        text.StoredEncoding = IniEncoding::Utf16Le;
        text.Owner = std::make_shared<const std::string>(Utf16LeToUtf8(bytes.substr(2)));
        text.Chars = *text.Owner;
        return text;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        // The profile service finds no sections in UTF-16BE files; neither do we.
        text.StoredEncoding = IniEncoding::Utf16Be;
        return text;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        text.StoredEncoding = IniEncoding::Utf8WithMark;
        bytes.remove_prefix(3);
    }
    text.Chars = bytes;
    return text;
}

void IniText::ForEachSection(const std::function<bool(const IniSection&)>& visit) const
{
    // Each section is handed on once the next header line has ended its body.
    std::optional<IniSection> open;  // none before the first section and in unnamed ones
    HeaderScanner headers(Chars, 0);
    while (const auto header = headers.Next()) {
        if (open) {
            open->BodyEnd = header->LineBegin;
            if (!visit(*open))
                return;
        }
        open.reset();
        if (!header->Name.empty())
            open = IniSection{header->Name, header->LineEnd, Chars.size()};
    }
    if (open)
        visit(*open);
}

void IniText::ForEachKey(const IniSection& section, const std::function<bool(const IniKey&)>& visit) const
{
    LineScanner lines(Chars, section.BodyBegin, section.BodyEnd);
    while (const auto line = lines.Next())
        if (const auto key = KeyOf(Chars, *line); key && !visit(*key))
            return;
}

std::optional<IniKey> IniText::FindKey(const IniSection& section, std::string_view name) const
{
    LineScanner lines(Chars, section.BodyBegin, section.BodyEnd);
    while (const auto line = lines.Next())
        if (auto key = KeyOf(Chars, *line); key && EqualsIgnoringAsciiCase(key->Name, name))
            return key;
    return std::nullopt;
}

IniFile IniFile::Parse(std::string bytes) { return IniFile(Decode(std::move(bytes))); }

IniFile IniFile::ParseInPlace(std::string_view bytes) { return IniFile(DecodeInPlace(bytes)); }

IniFile::IniFile(IniText text) : IniText(std::move(text))
{
    ForEachSection([this](const IniSection& section) {
        AllSections.push_back(section);
        return true;
    });
}

const IniSection* IniFile::FindSection(std::string_view name) const
{
    const auto found = std::find_if(AllSections.begin(), AllSections.end(),
                                    [name](const IniSection& section) { return EqualsIgnoringAsciiCase(section.Name, name); });
    return found == AllSections.end() ? nullptr : &*found;
}

}  // namespace skorvalin
