#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin {

// Blanks around a list's items and a number in a name.
inline constexpr std::string_view kBlanks = " \t";
// Blanks around an INI file's lines, names and values, as the profile
// service trims them: a no-break space is no blank.
inline constexpr std::string_view kIniBlanks = " \t\v\f\x1a";

// The text without any of the characters in `set` at either end.
// Inline, with a plain loop over the few characters of the set: the catalogue
// trims every line of up to 65,536 sections, and find_first_not_of would
// search the set with a library call for each character.
constexpr std::string_view Trim(std::string_view text, std::string_view set = kBlanks)
{
    const auto inSet = [set](char c) {
        for (const char each : set)
            if (each == c)
                return true;
        return false;
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && inSet(text[begin]))
        ++begin;
    while (end > begin && inSet(text[end - 1]))
        --end;
    // An empty result still points into the text.
    return text.substr(begin, end - begin);
}

// UTF-8 text as a QString, each invalid sequence a U+FFFD. A byte-order
// mark at its start is kept as the character it is: QString::fromUtf8 drops
// it, and a name read from a file may be nothing else.
QString FromUtf8(std::string_view text);

// Upper-case hexadecimal, padded with zeros to at least `digits` digits, as
// product IDs, serial numbers and speed-mode bytes are shown.
QString UpperHex(std::uint64_t value, int digits);

// What a diagnostic repeats of a name, key or value read from a file: a
// file may hold a value of megabytes, and a message, a tooltip or a screen
// reader's text must stay short enough to read. A longer text keeps its
// first and its last characters with an ellipsis between them, so that a
// device line keeps its device number and serial number. Counted in
// characters of UTF-8 text; no character is cut in two.
inline constexpr std::size_t kEchoLength = 80;
std::string Echo(std::string_view text);
QString Echo(const QString& text);

// How many named items a diagnostic lists before it counts the rest.
inline constexpr std::size_t kEchoItems = 5;

// "and 12 more": the items of a list that a diagnostic does not name.
std::string MoreItems(std::size_t count);

// The first kEchoItems items joined by `separator`, then "and N more" for the
// rest. Items are taken as they are: what they repeat from a file is echoed already.
std::string ShortList(const std::vector<std::string>& items, std::string_view separator);

// The pieces one after the other. Built by appending: in release builds GCC
// 12 takes a literal on the left of std::string's operator+ for an
// overlapping copy and warns (-Wrestrict) where nothing overlaps.
template <typename... Pieces>
std::string Concat(const Pieces&... pieces)
{
    std::string text;
    (text.append(std::string_view(pieces)), ...);
    return text;
}

}  // namespace skorvalin
