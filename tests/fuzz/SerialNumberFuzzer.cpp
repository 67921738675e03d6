/*
 * Holds the parser to a second, independent reading of the rule, then prints an accepted number
 * back and compares it digit by digit with the input.
 */
#include "FuzzCheck.h"
#include "usb/SerialNumber.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

using namespace skorvalin;
using fuzz::Check;

// A serial-number string is accepted exactly when it is 16 hexadecimal
// digits, and then gives the number those digits spell.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto serialNumber = ParseSerialNumber(text);
    bool wellFormed = text.size() == 16;
    for (const char c : text)
        wellFormed = wellFormed && std::isxdigit(static_cast<unsigned char>(c));
    Check(serialNumber.has_value() == wellFormed, "only 16 hexadecimal digits are a serial number");
    if (serialNumber) {
        char digits[17];
        // Padding keeps leading zeros and %X prints capitals, so the input is raised to capitals
        // for the comparison: "00000000000000ab" gives 0xAB, printed as "00000000000000AB".
        std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(*serialNumber));
        for (std::size_t i = 0; i < 16; ++i)
            Check(digits[i] == std::toupper(static_cast<unsigned char>(text[i])), "the number is the digits' value");
    }
    return 0;
}
