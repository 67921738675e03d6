#include "usb/SerialNumber.h"

#include "HexDigits.h"

namespace skorvalin {

std::optional<std::uint64_t> ParseSerialNumber(std::string_view text)
{
    return ParseHexDigits(text, 16);
}

}  // namespace skorvalin
