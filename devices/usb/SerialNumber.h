#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skorvalin {

// A device's serial-number string holds its 64-bit serial number as exactly
// 16 hexadecimal digits; anything else is malformed.
std::optional<std::uint64_t> ParseSerialNumber(std::string_view text);

}  // namespace skorvalin
