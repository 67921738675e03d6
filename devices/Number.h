#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace skorvalin {

// How a number is written in a file, a journal field or an argument.
enum class NumberForm {
    Decimal,       // 0-9 only
    Hexadecimal,   // hexadecimal digits in either case, no prefix
    DecimalOrHex,  // decimal, or hexadecimal after "0x" or "0X"
};

// The one reader of numbers: the whole text as a number from `min` to `max`.
// No sign, no blank, no prefix other than the form's, nothing after the
// digits; anything else, an empty text included, gives none.
std::optional<std::uint64_t> ReadNumber(std::string_view text, NumberForm form, std::uint64_t min = 0,
                                        std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

// Exactly `digits` hexadecimal digits, as USB IDs and serial numbers are written.
std::optional<std::uint64_t> ReadHexDigits(std::string_view text, std::size_t digits);

}  // namespace skorvalin
