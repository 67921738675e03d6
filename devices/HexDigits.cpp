/*
 * Converts hexadecimal text of a fixed width, at most sixteen digits, since those fill 64 bits
 * exactly and a longer number could overflow.
 */
#include "HexDigits.h"

#include <charconv>

namespace skorvalin {

std::optional<std::uint64_t> ParseHexDigits(std::string_view text, std::size_t digits)
{
    if (text.size() != digits || digits == 0 || digits > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace skorvalin
