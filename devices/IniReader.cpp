#include "IniReader.h"

#include "SystemFile.h"

#include <QString>

#include <algorithm>

namespace skorvalin {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The profile service trims these and nothing else; a no-break space stays.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

struct Line {
    std::size_t Begin = 0;
    std::string_view Content;  // trimmed, cut at the first NUL
};

// Steps over one line and the run of line breaks after it.
std::optional<Line> NextLine(std::string_view text, std::size_t& pos, std::size_t end)
{
    while (pos < end && IsLineBreak(text[pos]))
        ++pos;
    if (pos >= end)
        return std::nullopt;
    const std::size_t begin = pos;
    while (pos < end && !IsLineBreak(text[pos]))
        ++pos;
    std::string_view content = text.substr(begin, pos - begin);
    content = content.substr(0, content.find('\0'));
    return Line{begin, Trim(content)};
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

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
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                  return lower(x) == lower(y);
              });
}

IniFile IniFile::Load(const std::filesystem::path& path)
{
    std::string bytes;
    ReadSystemFile(path, bytes);  // an unreadable file reads as an empty one
    return Parse(std::move(bytes));
}

IniFile IniFile::Parse(std::string bytes)
{
    IniFile file;
    const std::string_view view(bytes);
    if (view.starts_with("\xFF\xFE")) {
        file.StoredEncoding = IniEncoding::Utf16Le;
        file.FileText = Utf16LeToUtf8(view.substr(2));
    } else if (view.starts_with("\xFE\xFF")) {
        // The profile service finds no sections in UTF-16BE files; neither do we.
        file.StoredEncoding = IniEncoding::Utf16Be;
        return file;
    } else if (view.starts_with("\xEF\xBB\xBF")) {
        file.StoredEncoding = IniEncoding::Utf8WithMark;
        bytes.erase(0, 3);
        file.FileText = std::move(bytes);
    } else {
        file.FileText = std::move(bytes);
    }
    file.Index();
    return file;
}

void IniFile::Index()
{
    const std::string_view text(FileText);
    IniSection* open = nullptr;  // null before the first section and in unnamed ones
    std::size_t pos = 0;
    while (auto line = NextLine(text, pos, text.size())) {
        if (!line->Content.starts_with('['))
            continue;
        if (open)
            open->BodyEnd = line->Begin;
        std::string_view name = line->Content.substr(1);
        name = Trim(name.substr(0, name.find(']')));
        if (name.empty()) {
            open = nullptr;
            continue;
        }
        AllSections.push_back(IniSection{std::string(name), pos, text.size()});
        open = &AllSections.back();
        const auto [first, inserted] = FirstByName.try_emplace(AsciiLower(name), AllSections.size() - 1);
        FirstOfName.push_back(first->second);
    }
}

const IniSection* IniFile::FindSection(std::string_view name) const
{
    const auto found = FirstByName.find(AsciiLower(name));
    return found == FirstByName.end() ? nullptr : &AllSections[found->second];
}

std::optional<IniKey> IniFile::NextKey(std::size_t& pos, std::size_t end) const
{
    const std::string_view text(FileText);
    while (auto line = NextLine(text, pos, end)) {
        const std::string_view content = line->Content;
        if (content.starts_with(';'))
            continue;
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = Trim(content.substr(0, equals));
        if (name.empty())
            continue;  // the profile service stopped reading the section here and lost the rest
        const std::string_view raw = Trim(content.substr(equals + 1));
        std::string_view value = raw;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        const std::size_t begin = raw.data() - text.data();
        return IniKey{name, value, begin, begin + raw.size()};
    }
    return std::nullopt;
}

std::optional<IniKey> IniFile::FindKey(const IniSection& section, std::string_view name) const
{
    std::size_t pos = section.BodyBegin;
    while (auto key = NextKey(pos, section.BodyEnd))
        if (EqualsIgnoringAsciiCase(key->Name, name))
            return key;
    return std::nullopt;
}

}  // namespace skorvalin
