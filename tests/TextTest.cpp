/*
 * Checks the helpers that shorten texts and lists, read numbers strictly and turn UTF-8 into a
 * QString. The checks of Echo and of the two number readers are tables: a case struct holds an
 * input and the expected result, a fixture class carries it as the test parameter, and one TEST_P
 * body runs for each row. A refused number is expected as an empty optional, so it cannot be
 * mistaken for a number read as 0. The tests share only constants and can run in any order.
 */
#include "Number.h"
#include "Text.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using namespace skorvalin;

namespace {

// Repeats a whole piece, because std::string(count, char) repeats a single byte, while the
// non-ASCII characters used below take two or four bytes in UTF-8. A count of zero or less gives
// an empty text.
std::string Times(int count, const std::string& piece)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct EchoCase {
    const char* What;
    std::string Text;
    std::string Echoed;
};

class Echoes : public ::testing::TestWithParam<EchoCase> {};

TEST_P(Echoes, KeepTheEndsOfALongTextAndCutNoCharacter)
{
    EXPECT_EQ(Echo(GetParam().Text), GetParam().Echoed);
    // Both overloads must cut at the same character, although their units differ: U+1D11E is four
    // bytes in the std::string and two 16-bit units in the QString. Counting units instead of
    // characters would fail one of them.
    EXPECT_EQ(Echo(QString::fromStdString(GetParam().Text)).toStdString(), GetParam().Echoed);
}

const std::string kEllipsis = "\u2026";

// Up to 80 characters stay as they are, and a cut text has 80 again: the first 41, the ellipsis
// and the last 38. In "one above", 40 + 2 + 39 make 81 characters; the c and one d go, and the
// ellipsis stands for both. The device line's ending is 37 characters long, counted from the blank
// before the bracket, so the last 38 keep it whole with one N in front.
INSTANTIATE_TEST_SUITE_P(Texts, Echoes, ::testing::Values(
    EchoCase{"short", "FailWrte", "FailWrte"},
    EchoCase{"at the limit", std::string(80, 'a'), std::string(80, 'a')},
    EchoCase{"one above", std::string(40, 'a') + "bc" + std::string(39, 'd'),
             std::string(40, 'a') + "b" + kEllipsis + std::string(38, 'd')},
    EchoCase{"two bytes a character", Times(81, "\u00e9"), Times(41, "\u00e9") + kEllipsis + Times(38, "\u00e9")},
    EchoCase{"beyond the 16-bit characters", Times(100, "\U0001D11E"),
             Times(41, "\U0001D11E") + kEllipsis + Times(38, "\U0001D11E")},
    EchoCase{"a device line keeps its number and serial number",
             std::string(100, 'N') + " (Device #31/SN: 0000 001A 2B3C 4D5E)",
             std::string(41, 'N') + kEllipsis + "N (Device #31/SN: 0000 001A 2B3C 4D5E)"}), test::CaseName());

// Five items are still written out in full. Of seven, the first five stay and the remaining two
// are only counted.
TEST(ShortList, NamesAFewAndCountsTheRest)
{
    EXPECT_EQ(ShortList({}, "; "), "");
    EXPECT_EQ(ShortList({"a", "b", "c", "d", "e"}, "; "), "a; b; c; d; e");
    EXPECT_EQ(ShortList({"a", "b", "c", "d", "e", "f", "g"}, "; "), "a; b; c; d; e; and 2 more");
}

// The one reader of the numbers in the device file, the settings, the
// journal and the IDs: the whole text, in its form and range, or nothing.
struct NumberCase {
    const char* What;
    std::string Text;
    NumberForm Form;
    // Both bounds belong to the range: with 5 to 10, the text 5 is read and 4 is refused.
    std::uint64_t Min;
    std::uint64_t Max;
    std::optional<std::uint64_t> Read;
};

constexpr auto kAll = std::numeric_limits<std::uint64_t>::max();

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, AreReadWholeInTheirFormAndRange)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(ReadNumber(c.Text, c.Form, c.Min, c.Max), c.Read);
}

// The bounds alone would not catch an overflow: 18446744073709551616 is 2^64, which wraps to 0,
// and 0 lies within 0 to kAll. A sign needs its own refusal too, since strtoull, for one, takes -1
// and returns the largest number.
INSTANTIATE_TEST_SUITE_P(Texts, Numbers, ::testing::Values(
    NumberCase{"decimal", "1234", NumberForm::Decimal, 0, kAll, 1234},
    NumberCase{"leading zero is no octal", "0100", NumberForm::Decimal, 0, kAll, 100},
    NumberCase{"decimal refuses hex digits", "12ab", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"decimal refuses a prefix", "0x12", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"hexadecimal in either case", "aBcD", NumberForm::Hexadecimal, 0, kAll, 0xABCD},
    NumberCase{"hexadecimal refuses a prefix", "0x12", NumberForm::Hexadecimal, 0, kAll, std::nullopt},
    NumberCase{"decimal or hex, decimal", "1234", NumberForm::DecimalOrHex, 0, kAll, 1234},
    NumberCase{"decimal or hex, 0x", "0x1234", NumberForm::DecimalOrHex, 0, kAll, 0x1234},
    NumberCase{"decimal or hex, 0X", "0XfF", NumberForm::DecimalOrHex, 0, kAll, 0xFF},
    NumberCase{"prefix without digits", "0x", NumberForm::DecimalOrHex, 0, kAll, std::nullopt},
    NumberCase{"hex digits without prefix", "ff", NumberForm::DecimalOrHex, 0, kAll, std::nullopt},
    NumberCase{"two prefixes", "0x0x1", NumberForm::DecimalOrHex, 0, kAll, std::nullopt},
    NumberCase{"at the minimum", "5", NumberForm::Decimal, 5, 10, 5},
    NumberCase{"below the minimum", "4", NumberForm::Decimal, 5, 10, std::nullopt},
    NumberCase{"at the maximum", "0xFF", NumberForm::DecimalOrHex, 0, 0xFF, 0xFF},
    NumberCase{"above the maximum", "0x100", NumberForm::DecimalOrHex, 0, 0xFF, std::nullopt},
    NumberCase{"the largest number", "18446744073709551615", NumberForm::Decimal, 0, kAll, kAll},
    NumberCase{"overflow", "18446744073709551616", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"hex overflow", "0x10000000000000000", NumberForm::DecimalOrHex, 0, kAll, std::nullopt},
    NumberCase{"minus sign", "-1", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"plus sign", "+1", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"sign after the prefix", "0x-1", NumberForm::DecimalOrHex, 0, kAll, std::nullopt},
    NumberCase{"blank before", " 1", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"blank after", "1 ", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"blank inside", "1 2", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"empty", "", NumberForm::Decimal, 0, kAll, std::nullopt},
    NumberCase{"empty hexadecimal", "", NumberForm::Hexadecimal, 0, kAll, std::nullopt}), skorvalin::test::CaseName());

struct HexDigitsCase {
    const char* What;
    std::string Text;
    std::size_t Digits;
    std::optional<std::uint64_t> Read;
};

class HexDigits : public ::testing::TestWithParam<HexDigitsCase> {};

TEST_P(HexDigits, AreExactlyAsManyAsAsked)
{
    EXPECT_EQ(ReadHexDigits(GetParam().Text, GetParam().Digits), GetParam().Read);
}

// Length and digits are separate conditions. "0a 0" and "0x0a" have the four characters asked for
// and fail on the blank and the x; "a0b" has valid digits and fails because there are only three.
INSTANTIATE_TEST_SUITE_P(Texts, HexDigits, ::testing::Values(
    HexDigitsCase{"four", "0a0B", 4, 0x0A0B},
    HexDigitsCase{"too few", "a0b", 4, std::nullopt},
    HexDigitsCase{"too many", "0a0b0", 4, std::nullopt},
    HexDigitsCase{"sixteen", "0123456789abcdef", 16, 0x0123456789ABCDEF},
    HexDigitsCase{"a blank among them", "0a 0", 4, std::nullopt},
    HexDigitsCase{"a prefix", "0x0a", 4, std::nullopt},
    HexDigitsCase{"none asked", "", 0, std::nullopt}), skorvalin::test::CaseName());

TEST(FromUtf8, KeepsAByteOrderMarkAtTheStart)
{
    // Qt's own UTF-8 decoding drops a byte order mark at the start, so a plain QString::fromUtf8
    // would fail here.
    EXPECT_EQ(FromUtf8("\xEF\xBB\xBF"), QString(QChar(0xFEFF)));
    EXPECT_EQ(FromUtf8("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + u'x');
    // The byte 0xFF occurs in no valid UTF-8; it becomes the replacement character instead of
    // vanishing or ending the text.
    EXPECT_EQ(FromUtf8("a\xFF"), QStringLiteral("a\uFFFD"));
}

}  // namespace
