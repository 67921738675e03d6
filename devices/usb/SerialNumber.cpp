#include "usb/SerialNumber.h"

#include "Number.h"

namespace skorvalin {

std::optional<std::uint64_t> ParseSerialNumber(std::string_view text)
{
    return ReadHexDigits(text, 16);
}

}  // namespace skorvalin
