/*
 * Turns text into an unsigned 64-bit number, or into nothing when any part of it does not fit the
 * form or the range.
 */
#include "Number.h"

#include <charconv>

namespace skorvalin {

std::optional<std::uint64_t> ReadNumber(std::string_view text, NumberForm form, std::uint64_t min, std::uint64_t max)
{
    int base = form == NumberForm::Hexadecimal ? 16 : 10;
    // A bare "0x" keeps base 10, so parsing stops at the x and the text is refused.
    if (form == NumberForm::DecimalOrHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars takes a leading minus sign for signed types only, and no plus sign or blank.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Comparing `end` refuses trailing characters: "12a" in decimal stops after 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ReadHexDigits(std::string_view text, std::size_t digits)
{
    if (text.size() != digits || digits == 0 || digits > 16)
        return std::nullopt;
    return ReadNumber(text, NumberForm::Hexadecimal);
}

}  // namespace skorvalin
