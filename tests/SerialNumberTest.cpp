/*
 * Checks that ParseSerialNumber turns sixteen hexadecimal digits of either case into a 64-bit
 * number and gives std::nullopt for the other texts in the table.
 */
#include "usb/SerialNumber.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

using namespace skorvalin;

namespace {

struct SerialCase {
    const char* What;
    // A std::string with its own length, since a C string would end at the NUL that one case
    // holds.
    std::string Text;
    std::optional<std::uint64_t> Serial;
};

class SerialText : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialText, IsExactlySixteenHexadecimalDigits)
{
    EXPECT_EQ(ParseSerialNumber(GetParam().Text), GetParam().Serial);
}

// Zero is a valid serial number, distinct from std::nullopt. The texts with a prefix, sign, blank,
// question mark or NUL are sixteen characters long, so a check of the length alone would let them
// through.
INSTANTIATE_TEST_SUITE_P(Texts, SerialText, ::testing::Values(
    SerialCase{"upper case", "0123456789ABCDEF", 0x0123456789ABCDEF},
    SerialCase{"lower case", "0123456789abcdef", 0x0123456789ABCDEF},
    SerialCase{"largest", "FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF},
    SerialCase{"zero", "0000000000000000", 0},
    SerialCase{"empty", "", std::nullopt},
    SerialCase{"fifteen digits", "123456789ABCDEF", std::nullopt},
    SerialCase{"seventeen digits", "0123456789ABCDEF0", std::nullopt},
    SerialCase{"prefix", "0x23456789ABCDEF", std::nullopt},
    SerialCase{"sign", "+123456789ABCDEF", std::nullopt},
    SerialCase{"minus", "-123456789ABCDEF", std::nullopt},
    SerialCase{"leading blank", " 123456789ABCDEF", std::nullopt},
    SerialCase{"trailing blank", "0123456789ABCDE ", std::nullopt},
    SerialCase{"replaced character", "0123456789ABCDE?", std::nullopt},
    SerialCase{"NUL inside", std::string("01234567\0009ABCDEF", 16), std::nullopt}), skorvalin::test::CaseName());

}  // namespace
