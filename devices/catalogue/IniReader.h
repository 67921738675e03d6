#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin {

// How an INI file's text was stored on disk.
enum class IniEncoding { EightBit, Utf8WithMark, Utf16Le, Utf16Be };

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

// An INI file's text, read the way the Windows profile service reads one,
// with the service's data-losing limits removed. Reading never fails and is
// linear in the file's size: a file that cannot be read simply has no
// sections. Nothing is stored but the text: sections are found in one pass
// when walked, keys are scanned from a section's lines when asked for, and
// names point into the text.
class IniText {
public:
    static IniText Decode(std::string bytes);
    // The same for bytes that the caller keeps, unchanged, for as long as the
    // text is used: a large file is read where it is, not copied.
    static IniText DecodeInPlace(std::string_view bytes);

    IniEncoding Encoding() const { return StoredEncoding; }

    // The text every offset refers to: the file without its byte-order mark,
    // converted to UTF-8 when it was stored as UTF-16LE.
    std::string_view Text() const { return Chars; }

    // Every listed section in file order, duplicates included; stops early
    // when visit returns false.
    void ForEachSection(const std::function<bool(const IniSection&)>& visit) const;

    // The first key of that name in the section, without regard to ASCII case.
    std::optional<IniKey> FindKey(const IniSection& section, std::string_view name) const;

    // Every key of the section in file order; stops early when visit returns false.
    void ForEachKey(const IniSection& section, const std::function<bool(const IniKey&)>& visit) const;

private:
    IniEncoding StoredEncoding = IniEncoding::EightBit;
    // Shared, so that copies of a text and names pointing into it stay valid
    // whatever becomes of the object that read it.
    std::shared_ptr<const std::string> Owner;
    std::string_view Chars;
};

// A text with its sections listed, for readers that look sections up by
// name or position.
class IniFile : public IniText {
public:
    static IniFile Parse(std::string bytes);
    // As DecodeInPlace reads them.
    static IniFile ParseInPlace(std::string_view bytes);

    // Every listed section in file order, duplicates included.
    const std::vector<IniSection>& Sections() const { return AllSections; }

    // The first section of that name, without regard to ASCII case: each
    // listing of a name reads that one.
    const IniSection* FindSection(std::string_view name) const;

private:
    explicit IniFile(IniText text);

    std::vector<IniSection> AllSections;
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace skorvalin
