#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace skorvalin {

// Blanks as the INI files and the settings understand them.
inline constexpr std::string_view kBlanks = " \t";

// The text without any of the characters in `set` at either end.
std::string_view Trim(std::string_view text, std::string_view set = kBlanks);

// Upper-case hexadecimal, padded with zeros to at least `digits` digits, as
// product IDs, serial numbers and speed-mode bytes are shown.
QString UpperHex(std::uint64_t value, int digits);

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
