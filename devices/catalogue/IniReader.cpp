/*
 * Decodes INI bytes to text, reads single lines, and lists a whole file's sections by their
 * offsets in that text. IniFile decodes the file in one piece, then records where each section's
 * body begins and ends; keys are read again from that span on each request. Names, values and
 * offsets all refer to the one text in Chars, so its storage must outlive them.
 */
#include "catalogue/IniReader.h"

#include "Text.h"

namespace skorvalin {

namespace {

// The first bytes of a file tell its encoding.
constexpr std::size_t kLongestMark = 3;

}  // namespace

std::string_view IniDecoder::Decode(std::string_view piece, bool last)
{
    if (!Found) {
        // Bytes gather in Start until a mark of three bytes could be seen. If the pieces are EF
        // and then BB BF 5B, the first call returns nothing and the second finds the mark in Start
        // and returns "[".
        if (!Start.empty() || (piece.size() < kLongestMark && !last)) {
            Start.append(piece);
            if (Start.size() < kLongestMark && !last)
                return {};
            piece = Start;
        }
        if (piece.starts_with("\xFF\xFE")) {
            Found = IniEncoding::Utf16Le;
            piece.remove_prefix(2);
        } else if (piece.starts_with("\xFE\xFF")) {
            Found = IniEncoding::Utf16Be;
        } else if (piece.starts_with("\xEF\xBB\xBF")) {
            Found = IniEncoding::Utf8WithMark;
            piece.remove_prefix(3);
        } else {
            Found = IniEncoding::EightBit;
        }
    }
    switch (*Found) {
    case IniEncoding::Utf16Le:
        return FromUtf16Le(piece, last);
    case IniEncoding::Utf16Be:
        return {};  // the profile service finds no sections in UTF-16BE files; neither do we
    default:
        return piece;
    }
}

std::string_view IniDecoder::FromUtf16Le(std::string_view piece, bool last)
{
    QString text = FromUtf16(QByteArrayView(piece.data(), qsizetype(piece.size())));
    // Held goes in front even when this piece gave no text, and is then held again or, with the
    // last piece, converted as an unpaired surrogate. For U+1F600 split between its halves, D83D
    // waits here until DE00 arrives, and both become one character of four bytes.
    if (!Held.isEmpty()) {
        text.prepend(Held);
        Held.clear();
    }
    if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
        Held = text.back();
        text.chop(1);
    }
    Converted = ToUtf8(text);
    return std::string_view(Converted.constData(), std::size_t(Converted.size()));
}

IniLine ReadIniLine(std::string_view text)
{
    const std::string_view content = Trim(text, kIniBlanks);
    // For "[USB] x" the bracket is found at 4, so 3 characters are taken. Without a closing
    // bracket, npos - 1 is still larger than the line, and substr cuts it to the rest.
    if (content.starts_with('[')) {
        // The name ends at the first ']' or with the line; anything after it is ignored.
        const std::string_view name = content.substr(1, content.find(']', 1) - 1);
        return IniLine{IniLine::Kind::Section, Trim(name, kIniBlanks), {}, {}};
    }
    if (content.starts_with(';'))
        return {};
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        return {};
    const std::string_view name = Trim(content.substr(0, equals), kIniBlanks);
    if (name.empty())
        return {};  // the profile service stopped reading the section here and lost the rest
    const std::string_view raw = Trim(content.substr(equals + 1), kIniBlanks);
    std::string_view value = raw;
    // The size check keeps a value that is a single quote character from counting as its own pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return IniLine{IniLine::Kind::Key, name, value, raw};
}

IniFile IniFile::Parse(std::string bytes)
{
    // The string goes to the heap before parsing because moving a short std::string moves its
    // characters, which would leave the views in the file pointing at the old place.
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    IniFile file = ParseInPlace(*owned);
    // The text points into the bytes, unless it was converted or is none.
    if (!file.Owner && !file.Chars.empty())
        file.Owner = std::move(owned);
    return file;
}

IniFile IniFile::ParseInPlace(std::string_view bytes)
{
    IniFile file;
    IniDecoder decoder;
    file.Chars = decoder.Decode(bytes, true);
    file.StoredEncoding = decoder.Encoding();
    if (file.StoredEncoding == IniEncoding::Utf16Le) {
        // The converted text belongs to the local decoder, so it is copied before any section
        // points into it. Other encodings need no copy: a whole file given as the last piece is
        // never gathered in Start.
        file.Owner = std::make_shared<const std::string>(file.Chars);
        file.Chars = *file.Owner;
    }

    // Each section is listed once the next header line has ended its body.
    std::optional<IniSection> open;  // none before the first section and in unnamed ones
    IniLineSplitter().Split(file.Chars, true, [&](const IniRawLine& line) {
        const IniLine read = ReadIniLine(line.Text);
        if (read.Is != IniLine::Kind::Section)
            return true;
        // This subtraction needs a line that lies in Chars itself, which holds because the
        // splitter copies lines only when more pieces are to come.
        const std::size_t begin = std::size_t(line.Text.data() - file.Chars.data());
        if (open) {
            open->BodyEnd = begin;
            file.AllSections.push_back(*open);
        }
        open.reset();
        // An unnamed header still ends the section before it, but its own keys belong to no
        // section. In "[A]", "x=1", "[B]" with one-byte line breaks, A's body runs from 3 to 8,
        // and B's begins and ends at 11.
        if (!read.Name.empty())
            open = IniSection{read.Name, begin + line.Size, file.Chars.size()};
        return true;
    });
    if (open)
        file.AllSections.push_back(*open);
    return file;
}

void IniFile::ForEachKey(const IniSection& section, const std::function<bool(const IniKey&)>& visit) const
{
    // The section must come from this file or a copy of it, as its offsets are applied to Chars.
    IniLineSplitter().Split(Chars.substr(section.BodyBegin, section.BodyEnd - section.BodyBegin), true,
                            [&](const IniRawLine& line) {
                                const IniLine read = ReadIniLine(line.Text);
                                if (read.Is != IniLine::Kind::Key)
                                    return true;
                                const std::size_t begin = std::size_t(read.RawValue.data() - Chars.data());
                                return visit(IniKey{read.Name, read.Value, begin, begin + read.RawValue.size()});
                            });
}

std::optional<IniKey> IniFile::FindKey(const IniSection& section, std::string_view name) const
{
    std::optional<IniKey> found;
    ForEachKey(section, [&](const IniKey& key) {
        // Returning false at the first match ends the scan, so a later duplicate cannot replace
        // it.
        if (EqualsIgnoringAsciiCase(key.Name, name))
            found = key;
        return !found;
    });
    return found;
}

const IniSection* IniFile::FindSection(std::string_view name) const
{
    const auto found = std::find_if(AllSections.begin(), AllSections.end(),
                                    [name](const IniSection& section) { return EqualsIgnoringAsciiCase(section.Name, name); });
    // The pointer leads into this object's own list, so unlike the names it does not outlive the
    // IniFile, even if a copy remains.
    return found == AllSections.end() ? nullptr : &*found;
}

}  // namespace skorvalin
