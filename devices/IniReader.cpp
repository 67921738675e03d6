#include "IniReader.h"

#include "Text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <cstring>

namespace skorvalin {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::uint64_t AsciiCaseHash(std::string_view name)
{
    // FNV-1a over the lower-cased bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
    return hash;
}

constexpr std::uint32_t kEmptySlot = UINT32_MAX;

// Below the size of a section with a name and a key or two: a catalogue's
// sections take about 95 bytes each.
constexpr std::size_t kGuessedSectionBytes = 32;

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
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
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
    if (text.size() >= kEmptySlot)
        return;  // beyond what the index's offsets hold
    // Reserved once at a guess that fits common files, so that a large file's
    // index is not copied again and again while it grows: each copy would
    // fill fresh memory, which costs more here than the scan. Reserved memory
    // that is never written is never made resident.
    AllSections.reserve(text.size() / kGuessedSectionBytes);
    IniSection* open = nullptr;  // null before the first section and in unnamed ones
    LineScanner lines(text, 0, text.size());
    while (auto line = lines.Next()) {
        if (!line->Content.starts_with('['))
            continue;
        if (open)
            open->BodyEnd = std::uint32_t(line->Begin);
        std::string_view name = line->Content.substr(1);
        name = Trim(name.substr(0, name.find(']')), kProfileBlanks);
        if (name.empty()) {
            open = nullptr;
            continue;
        }
        AllSections.push_back(IniSection{name, std::uint32_t(lines.Position()), std::uint32_t(text.size())});
        open = &AllSections.back();
    }
    // Filled in file order, so that each name's slot holds its first section.
    FirstByName.assign(std::bit_ceil(AllSections.size() + AllSections.size() / 4 + 1), kEmptySlot);
    IsFirstOfName.assign(AllSections.size(), false);
    for (std::size_t i = 0; i < AllSections.size(); ++i)
        if (std::uint32_t& slot = FirstByName[SlotOf(AllSections[i].Name)]; slot == kEmptySlot) {
            slot = std::uint32_t(i);
            IsFirstOfName[i] = true;
        }
}

std::size_t IniFile::SlotOf(std::string_view name) const
{
    // Fibonacci hashing spreads FNV's weaker low bits over the table; the
    // table is never full, so the probe ends at the name or an empty slot.
    const std::size_t mask = FirstByName.size() - 1;
    std::size_t slot = std::size_t((AsciiCaseHash(name) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (FirstByName[slot] != kEmptySlot && !EqualsIgnoringAsciiCase(AllSections[FirstByName[slot]].Name, name))
        slot = (slot + 1) & mask;
    return slot;
}

const IniSection* IniFile::FindSection(std::string_view name) const
{
    if (FirstByName.empty())
        return nullptr;
    const std::uint32_t index = FirstByName[SlotOf(name)];
    return index == kEmptySlot ? nullptr : &AllSections[index];
}

std::size_t IniFile::FirstIndexOf(std::size_t sectionIndex) const
{
    // Most names are listed once: only a later duplicate needs the table.
    if (IsFirstOfName.at(sectionIndex))
        return sectionIndex;
    return FirstByName[SlotOf(AllSections[sectionIndex].Name)];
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
