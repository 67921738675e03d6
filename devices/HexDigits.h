#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace skorvalin {

// The value of text made of exactly `digits` hexadecimal digits (either case,
// no prefix, no sign, no blanks), as USB IDs and serial numbers are written.
std::optional<std::uint64_t> ParseHexDigits(std::string_view text, std::size_t digits);

}  // namespace skorvalin
