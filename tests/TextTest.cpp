#include "Text.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

using namespace skorvalin;

namespace {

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
    EXPECT_EQ(Echo(QString::fromStdString(GetParam().Text)).toStdString(), GetParam().Echoed);
}

const std::string kEllipsis = "\u2026";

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

TEST(ShortList, NamesAFewAndCountsTheRest)
{
    EXPECT_EQ(ShortList({}, "; "), "");
    EXPECT_EQ(ShortList({"a", "b", "c", "d", "e"}, "; "), "a; b; c; d; e");
    EXPECT_EQ(ShortList({"a", "b", "c", "d", "e", "f", "g"}, "; "), "a; b; c; d; e; and 2 more");
}

}  // namespace
