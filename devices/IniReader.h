#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin {

// How an INI file's text was stored on disk.
enum class IniEncoding { EightBit, Utf8WithMark, Utf16Le, Utf16Be };

// Offsets are 32 bits wide so that a large file's index stays small beside
// its text; a text of 4 GiB or more has no sections.
struct IniSection {
    std::string_view Name;        // trimmed, never empty; points into the file's text
    std::uint32_t BodyBegin = 0;  // end of the header line, before its line break
    std::uint32_t BodyEnd = 0;    // start of the next header line, or the end of the text
};

struct IniKey {
    std::string_view Name;   // trimmed
    std::string_view Value;  // trimmed, one pair of enclosing quotes removed
    std::size_t ValueBegin = 0;  // span of the trimmed value in Text(), quotes included
    std::size_t ValueEnd = 0;
};

// An INI file read the way the Windows profile service reads one, with the
// service's data-losing limits removed. Reading never fails and is linear in
// the file's size: a file that cannot be read simply has no sections. Keys are
// not stored; they are scanned from a section's lines when asked for, and
// names point into the text, which keeps memory small for files with millions
// of lines.
class IniFile {
public:
    static IniFile Parse(std::string bytes);

    IniEncoding Encoding() const { return StoredEncoding; }

    // The text every offset refers to: the file without its byte-order mark,
    // converted to UTF-8 when it was stored as UTF-16LE.
    std::string_view Text() const { return *FileText; }

    // Every listed section in file order, duplicates included.
    const std::vector<IniSection>& Sections() const { return AllSections; }

    // Each listing of a name reads the first section of that name.
    const IniSection* FindSection(std::string_view name) const;
    std::size_t FirstIndexOf(std::size_t sectionIndex) const;

    // The first key of that name in the section, without regard to ASCII case.
    std::optional<IniKey> FindKey(const IniSection& section, std::string_view name) const;

    // Every key of the section in file order; stops early when visit returns false.
    void ForEachKey(const IniSection& section, const std::function<bool(const IniKey&)>& visit) const;

private:
    void Index();
    // The slot of the name's first section in FirstByName, or of the empty
    // slot where it would go.
    std::size_t SlotOf(std::string_view name) const;

    IniEncoding StoredEncoding = IniEncoding::EightBit;
    // On the heap of its own, so that the names pointing into it stay valid
    // when the file object moves.
    std::unique_ptr<std::string> FileText = std::make_unique<std::string>();
    std::vector<IniSection> AllSections;
    // Open addressing over section indexes, a quarter larger than the number
    // of sections: a node per name would cost more than the sections themselves.
    std::vector<std::uint32_t> FirstByName;
    std::vector<bool> IsFirstOfName;  // per section
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace skorvalin
