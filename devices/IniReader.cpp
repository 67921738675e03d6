#include "IniReader.h"

#include "SystemFile.h"
#include "Text.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace skorvalin {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The profile service trims these and nothing else; a no-break space stays.
constexpr std::string_view kProfileBlanks = " \t\v\f\x1a";

struct Line {
    std::size_t Begin = 0;
    std::string_view Content;  // trimmed, cut at the first NUL
};

// Walks a text line by line. Each kind of stop byte is searched with memchr
// and its next position remembered, so every byte is searched once per kind
// and a long file costs a few vector instructions per line, not a loop per byte.
class LineScanner {
public:
    LineScanner(std::string_view text, std::size_t begin, std::size_t end)
        : Text(text), Pos(begin), End(end)
    {
    }

    std::optional<Line> Next()
    {
        // Any run of CR and LF ends a line.
        while (Pos < End && (Text[Pos] == '\r' || Text[Pos] == '\n'))
            ++Pos;
        if (Pos >= End)
            return std::nullopt;
        const std::size_t begin = Pos;
        const std::size_t textEnd = std::min({Find('\n', NextLf), Find('\r', NextCr), Find('\0', NextNul)});
        Pos = std::min(Find('\n', NextLf), Find('\r', NextCr));
        return Line{begin, Trim(Text.substr(begin, textEnd - begin), kProfileBlanks)};
    }

    std::size_t Position() const { return Pos; }

private:
    std::size_t Find(char stop, std::size_t& next) const
    {
        if (next < Pos || next == kUnknown) {
            const void* found = std::memchr(Text.data() + Pos, stop, End - Pos);
            next = found ? std::size_t(static_cast<const char*>(found) - Text.data()) : End;
        }
        return next;
    }

    static constexpr std::size_t kUnknown = std::string_view::npos;

    std::string_view Text;
    std::size_t Pos;
    std::size_t End;
    mutable std::size_t NextLf = kUnknown;
    mutable std::size_t NextCr = kUnknown;
    mutable std::size_t NextNul = kUnknown;
};

std::string Utf16LeToUtf8(std::string_view bytes)
{
    // Memory alignment of the input is not guaranteed, so assemble units by hand.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(static_cast<unsigned char>(bytes[2 * i])
                            | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toStdString();
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::size_t IniFile::AsciiCaseHash::operator()(std::string_view name) const
{
    // FNV-1a over the lower-cased bytes.
    std::size_t hash = 14695981039346656037ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
    return hash;
}

bool IniFile::AsciiCaseEqual::operator()(std::string_view a, std::string_view b) const
{
    return EqualsIgnoringAsciiCase(a, b);
}

IniFile IniFile::Load(const std::filesystem::path& path)
{
    // Far above any real file: a catalogue of 100,000 products is about 10 MB.
    // The limit only keeps a device such as /dev/zero from taking all memory.
    constexpr std::uint64_t kMaxSize = 256 * kMebibyte;
    std::string bytes;
    // An unreadable file, a special file and one above the limit all read as an empty one.
    ReadSystemFile(path, kMaxSize, bytes);
    return Parse(std::move(bytes));
}

IniFile IniFile::Parse(std::string bytes)
{
    IniFile file;
    const std::string_view view(bytes);
    if (view.starts_with("\xFF\xFE")) {
        file.StoredEncoding = IniEncoding::Utf16Le;
        *file.FileText = Utf16LeToUtf8(view.substr(2));
    } else if (view.starts_with("\xFE\xFF")) {
        // The profile service finds no sections in UTF-16BE files; neither do we.
        file.StoredEncoding = IniEncoding::Utf16Be;
        return file;
    } else if (view.starts_with("\xEF\xBB\xBF")) {
        file.StoredEncoding = IniEncoding::Utf8WithMark;
        bytes.erase(0, 3);
        *file.FileText = std::move(bytes);
    } else {
        *file.FileText = std::move(bytes);
    }
    file.Index();
    return file;
}

void IniFile::Index()
{
    const std::string_view text(*FileText);
    IniSection* open = nullptr;  // null before the first section and in unnamed ones
    LineScanner lines(text, 0, text.size());
    while (auto line = lines.Next()) {
        if (!line->Content.starts_with('['))
            continue;
        if (open)
            open->BodyEnd = line->Begin;
        std::string_view name = line->Content.substr(1);
        name = Trim(name.substr(0, name.find(']')), kProfileBlanks);
        if (name.empty()) {
            open = nullptr;
            continue;
        }
        const std::size_t index = AllSections.size();
        const std::size_t first = FirstByName.try_emplace(name, index).first->second;
        AllSections.push_back(IniSection{name, lines.Position(), text.size(), first});
        open = &AllSections.back();
    }
}

const IniSection* IniFile::FindSection(std::string_view name) const
{
    const auto found = FirstByName.find(name);
    return found == FirstByName.end() ? nullptr : &AllSections[found->second];
}

void IniFile::ForEachKey(const IniSection& section, const std::function<bool(const IniKey&)>& visit) const
{
    const std::string_view text(*FileText);
    LineScanner lines(text, section.BodyBegin, section.BodyEnd);
    while (auto line = lines.Next()) {
        const std::string_view content = line->Content;
        if (content.starts_with(';'))
            continue;
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = Trim(content.substr(0, equals), kProfileBlanks);
        if (name.empty())
            continue;  // the profile service stopped reading the section here and lost the rest
        const std::string_view raw = Trim(content.substr(equals + 1), kProfileBlanks);
        std::string_view value = raw;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        const std::size_t begin = std::size_t(raw.data() - text.data());
        if (!visit(IniKey{name, value, begin, begin + raw.size()}))
            return;
    }
}

std::optional<IniKey> IniFile::FindKey(const IniSection& section, std::string_view name) const
{
    std::optional<IniKey> found;
    ForEachKey(section, [&](const IniKey& key) {
        if (EqualsIgnoringAsciiCase(key.Name, name))
            found = key;
        return !found;
    });
    return found;
}

}  // namespace skorvalin
