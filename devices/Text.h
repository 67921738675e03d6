#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

namespace skorvalin {

// Blanks as the INI files and the settings understand them.
inline constexpr std::string_view kBlanks = " \t";

// The text without any of the characters in `set` at either end.
std::string_view Trim(std::string_view text, std::string_view set = kBlanks);

// Upper-case hexadecimal, padded with zeros to at least `digits` digits, as
// product IDs, serial numbers and speed-mode bytes are shown.
QString UpperHex(std::uint64_t value, int digits);

}  // namespace skorvalin
