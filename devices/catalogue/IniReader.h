#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin {

// The one home of the INI rules that skorvalin-catalogue(5) gives: decoding
// (IniDecoder), line ends (IniLineSplitter), what a line says (ReadIniLine),
// which section and key of a name count (IniFile). The catalogue streams its
// file through the first three; the other files are read whole by IniFile.

// How an INI file's text was stored on disk.
enum class IniEncoding { EightBit, Utf8WithMark, Utf16Le, Utf16Be };

// A file's bytes, whole or in pieces, as the text its lines are read from:
// without the byte-order mark, UTF-16LE converted to UTF-8, UTF-16BE as nothing.
class IniDecoder {
public:
    // The text of the next piece of the file; `last` with the last piece,
    // which may be empty. The text lasts until the next call.
    std::string_view Decode(std::string_view piece, bool last);

    // Known once the first three bytes or the last piece have been given.
    IniEncoding Encoding() const { return Found.value_or(IniEncoding::EightBit); }

private:
    std::string_view FromUtf16Le(std::string_view piece, bool last);

    std::optional<IniEncoding> Found;
    std::string Start;  // the first bytes while too few have come to tell the encoding
    // Stateful, to join a code unit split between pieces; the file's own mark
    // is gone already, so a U+FEFF that follows is text.
    QStringDecoder FromUtf16{QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom};
    // Stateless, so that an unpaired surrogate becomes U+FFFD at once; a high
    // surrogate that ends a piece waits in Held for the next piece.
    QStringEncoder ToUtf8{QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    QString Held;
    QByteArray Converted;
};

// One line of INI text, without its line break: its text up to its first NUL
// (the rest of the line is ignored), and its whole size.
struct IniRawLine {
    std::string_view Text;
    std::size_t Size = 0;
};

// Cuts a text, whole or in pieces, into lines. Only a line that runs on into
// the next piece is copied; the others point into their piece.
class IniLineSplitter {
public:
    // Hands each line that ends in this piece to visit, which returns false
    // to stop; then false is returned.
    template <typename Visit>
    bool Split(std::string_view piece, bool last, Visit&& visit)
    {
        const char* at = piece.data();
        const char* const end = at + piece.size();
        NextLf = NextCr = nullptr;
        if (!Partial.empty()) {
            const char* const lineEnd = NextBreak(at, end);
            Partial.append(at, lineEnd);
            if (lineEnd == end && !last)
                return true;
            const bool more = visit(LineOf(Partial.data(), Partial.data() + Partial.size()));
            Partial.clear();
            if (!more)
                return false;
            at = lineEnd;
        }
        while (at < end) {
            if (*at == '\n' || *at == '\r') {
                ++at;
                continue;
            }
            const IniRawLine line = LineOf(at, NextBreak(at, end));
            if (at + line.Size == end && !last) {
                Partial.assign(at, end);
                return true;
            }
            if (!visit(line))
                return false;
            at += line.Size;
        }
        return true;
    }

private:
    static const char* Find(const char* at, const char* end, char byte)
    {
        // An empty piece may have no storage at all, and memchr takes none.
        if (at == end)
            return end;
        const void* found = std::memchr(at, byte, std::size_t(end - at));
        return found ? static_cast<const char*>(found) : end;
    }

    // The next LF and the next CR are each remembered until passed, so that
    // each byte is scanned once for each, whatever the lines' lengths.
    const char* NextBreak(const char* at, const char* end)
    {
        if (!NextLf || NextLf < at)
            NextLf = Find(at, end, '\n');
        if (!NextCr || NextCr < at)
            NextCr = Find(at, end, '\r');
        return std::min(NextLf, NextCr);
    }

    // The line from `at` to its break: its text ends at its first NUL.
    static IniRawLine LineOf(const char* at, const char* lineEnd)
    {
        const std::size_t size = std::size_t(lineEnd - at);
        return IniRawLine{std::string_view(at, std::size_t(Find(at, lineEnd, '\0') - at)), size};
    }

    const char* NextLf = nullptr;  // in the piece being split; null until searched
    const char* NextCr = nullptr;
    std::string Partial;  // a line begun in an earlier piece
};

// What one line's text says.
struct IniLine {
    enum class Kind { Nothing, Section, Key };
    Kind Is = Kind::Nothing;
    std::string_view Name;      // trimmed: a section's, maybe empty, or a key's, never empty
    std::string_view Value;     // a key's, trimmed, one pair of enclosing quotes removed
    std::string_view RawValue;  // a key's, trimmed, quotes included
};

IniLine ReadIniLine(std::string_view text);

struct IniSection {
    std::string_view Name;      // trimmed, never empty; points into the file's text
    std::size_t BodyBegin = 0;  // end of the header line, before its line break
    std::size_t BodyEnd = 0;    // start of the next header line, or the end of the text
};

struct IniKey {
    std::string_view Name;   // trimmed
    std::string_view Value;  // trimmed, one pair of enclosing quotes removed
    std::size_t ValueBegin = 0;  // span of the trimmed value in Text(), quotes included
    std::size_t ValueEnd = 0;
};

// An INI file's whole text with its sections listed, for readers that find
// sections by name and edit values in place. Keys are scanned when asked for.
class IniFile {
public:
    static IniFile Parse(std::string bytes);
    // The same for bytes that the caller keeps, unchanged, for as long as the
    // file is used: a large file is read where it is, not copied.
    static IniFile ParseInPlace(std::string_view bytes);

    IniEncoding Encoding() const { return StoredEncoding; }

    // The text every offset refers to: the file without its byte-order mark,
    // converted to UTF-8 when it was stored as UTF-16LE.
    std::string_view Text() const { return Chars; }

    // Every listed section in file order, duplicates included.
    const std::vector<IniSection>& Sections() const { return AllSections; }

    // The first section of that name, without regard to ASCII case: each
    // listing of a name reads that one.
    const IniSection* FindSection(std::string_view name) const;

    // The same rule, in one pass, for a reader that takes several names as
    // one (such as "Device 1" and "device 01"): for each key from 0 to N - 1,
    // the position in Sections() of the first section whose name `keyOf`
    // gives that key, or kNoSection. `keyOf` gives none, or a key of N or
    // more, for a name it does not take.
    static constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
    template <std::size_t N, typename KeyOf>
    std::array<std::size_t, N> FirstSections(const KeyOf& keyOf) const
    {
        std::array<std::size_t, N> first;
        first.fill(kNoSection);
        for (std::size_t i = 0; i < AllSections.size(); ++i)
            if (const auto key = keyOf(AllSections[i].Name); key && *key < N && first[*key] == kNoSection)
                first[*key] = i;
        return first;
    }

    // The first key of that name in the section, without regard to ASCII case.
    std::optional<IniKey> FindKey(const IniSection& section, std::string_view name) const;

    // Every key of the section in file order; stops early when visit returns false.
    void ForEachKey(const IniSection& section, const std::function<bool(const IniKey&)>& visit) const;

private:
    IniFile() = default;

    IniEncoding StoredEncoding = IniEncoding::EightBit;
    // Shared, so that copies of a file and names pointing into it stay valid
    // whatever becomes of the object that read it.
    std::shared_ptr<const std::string> Owner;
    std::string_view Chars;
    std::vector<IniSection> AllSections;
};

// Names and keys compare without regard to ASCII case.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return x == y || lower(x) == lower(y); });
}

}  // namespace skorvalin
