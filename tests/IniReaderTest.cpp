/*
 * Feeds IniFile::Parse small byte strings and compares the sections and values it finds with
 * tables of expected results. The section cases reduce a parsed file to one string of names; the
 * key cases look up a section first and then a key in it. Inputs with a NUL inside carry the s
 * suffix, because a plain literal would be converted through a pointer and end at its first NUL.
 * Two further tests cover large inputs and the byte range that a found key reports.
 */
#include "catalogue/IniReader.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::string_literals;
using skorvalin::IniFile;

namespace {

// The brackets keep the boundaries visible: sections a and b give "[a][b]", one section ab gives
// "[ab]". A file without sections gives an empty string.
std::string ListedNames(const IniFile& file)
{
    std::string names;
    for (const auto& section : file.Sections())
        names += "[" + std::string(section.Name) + "]";
    return names;
}

// The value a listing of `section` gives for `key`, as callers see it.
std::optional<std::string> ValueOf(const IniFile& file, const std::string& section, const std::string& key)
{
    const auto* found = file.FindSection(section);
    // An absent section and an absent key both come back as nullopt, so a case that expects
    // nullopt passes on either.
    if (!found)
        return std::nullopt;
    const auto value = file.FindKey(*found, key);
    // An empty value is still a value: a pair of quotes with nothing inside gives an empty string,
    // not nullopt.
    return value ? std::optional(std::string(value->Value)) : std::nullopt;
}

struct ListingCase {
    const char* What;
    std::string Bytes;
    std::string Names;
};

class SectionListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(SectionListing, ListsSectionsInFileOrder)
{
    EXPECT_EQ(ListedNames(IniFile::Parse(GetParam().Bytes)), GetParam().Names) << GetParam().What;
}

// In "[ 0a0b ]\n[a]b]\n[Broken" the first name loses its blanks, the second ends at the first ],
// and the third is listed though no ] closes it. A bracket opens a section only as the first thing
// left on its line after trimming, so the extra U+FEFF hides [a] and leaves [b].
INSTANTIATE_TEST_SUITE_P(Rules, SectionListing, ::testing::Values(
    ListingCase{"empty file", "", ""},
    ListingCase{"UTF-8 mark: the first section is kept", "\xEF\xBB\xBF[1234]\nNom=A", "[1234]"},
    ListingCase{"UTF-16BE gives no sections", "\xFE\xFF\0[\0a\0]"s, ""},
    ListingCase{"UTF-16LE", skorvalin::test::Utf16LeFile("[a]\r\n[b]"), "[a][b]"},
    ListingCase{"UTF-16LE: a second U+FEFF is text of the first line",
                skorvalin::test::Utf16LeFile("\xEF\xBB\xBF[a]\r\n[b]"), "[b]"},
    ListingCase{"UTF-16LE: U+FFFE is text and never swaps the bytes",
                "\xFF\xFE\xFE\xFF[\0a\0]\0\r\0\n\0[\0b\0]\0"s, "[b]"},
    ListingCase{"name trimmed, text after ] ignored", "[ 0a0b ]\n[a]b]\n[Broken", "[0a0b][a][Broken]"},
    ListingCase{"whitespace set around the line", " \t\v\f\x1a[x]\x1a\t", "[x]"},
    ListingCase{"no-break space is not trimmed", "[\xA0x]", "[\xA0x]"},
    ListingCase{"empty names are not listed", "[]\n[  ]\n[a]", "[a]"},
    ListingCase{"duplicates listed, in file order", "[a]\n[b]\n[A]", "[a][b][A]"},
    ListingCase{"any run of CR and LF ends a line", "[a]\r\r\n\n[b]\r[c]", "[a][b][c]"},
    ListingCase{"NUL ends its line's text", "[a\0b]\n[c]"s, "[a][c]"},
    ListingCase{"a bracket later in a line opens nothing", "k=[a]\n;[b]", ""},
    ListingCase{"a bracket after a NUL opens nothing", "\0[a]\n \0[b]\nk=\0[c]\n[d]"s, "[d]"},
    ListingCase{"blanks before the bracket, keys between sections", "[a]\nk=[x]\n \t[b]\r\n\x1a[c] [d]\nj=2", "[a][b][c]"}),
    skorvalin::test::CaseName());

struct KeyCase {
    const char* What;
    std::string Bytes;
    std::string Section;
    std::string Key;
    // nullopt where the lookup must find nothing; an empty string where the key exists with an
    // empty value.
    std::optional<std::string> Value;
};

class KeyReading : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyReading, ReadsValuesAsTheProfileServiceDoes)
{
    const auto& c = GetParam();
    EXPECT_EQ(ValueOf(IniFile::Parse(c.Bytes), c.Section, c.Key), c.Value) << c.What;
}

// Some literals are split after a hex escape because the next letter, b, is itself a hex digit and
// would be read into the escape. In the surrogate case the units D800, b and DC00 follow the a;
// each lone surrogate gives one U+FFFD, so the value is a, U+FFFD, b, U+FFFD. The s suffix covers
// all the joined pieces and keeps their NUL bytes.
INSTANTIATE_TEST_SUITE_P(Rules, KeyReading, ::testing::Values(
    KeyCase{"plain", "[s]\nk=v", "s", "k", "v"},
    KeyCase{"key and value trimmed", "[s]\n \tk \x1a=\v v w \f", "s", "k", "v w"},
    KeyCase{"split at the first =", "[s]\nk=a=b", "s", "k", "a=b"},
    KeyCase{"line without = is ignored", "[s]\nk\nk=2", "s", "k", "2"},
    KeyCase{"; starts a comment only at the line's start", "[s]\n;k=1\nk=a;b", "s", "k", "a;b"},
    KeyCase{"# is ordinary text", "[s]\n#k=1", "s", "#k", "1"},
    KeyCase{"empty key name skipped, later keys kept", "[s]\n=x\n = y\nk=after", "s", "k", "after"},
    KeyCase{"keys compare without ASCII case", "[s]\nNOM=v", "s", "nom", "v"},
    KeyCase{"first of two equal keys counts", "[s]\nk=1\nK=2", "s", "k", "1"},
    KeyCase{"sections compare without ASCII case", "[Sect]\nk=1", "sECT", "k", "1"},
    KeyCase{"a later duplicate section is never read", "[s]\na=1\n[S]\nb=2", "s", "b", std::nullopt},
    KeyCase{"keys before the first section belong to none", "k=0\n[s]\nj=1", "s", "k", std::nullopt},
    KeyCase{"keys after [] do not join the section before", "[s]\n[]\nk=1", "s", "k", std::nullopt},
    KeyCase{"text after ] defines no key", "[s] k=1", "s", "k", std::nullopt},
    KeyCase{"double quotes removed", "[s]\nk=\"Name\"", "s", "k", "Name"},
    KeyCase{"single quotes removed", "[s]\nk='Name'", "s", "k", "Name"},
    KeyCase{"empty quotes give empty", "[s]\nk=\"\"", "s", "k", ""},
    KeyCase{"only the outer pair goes", "[s]\nk=\"a\"b\"", "s", "k", "a\"b"},
    KeyCase{"mismatched quotes stay", "[s]\nk=\"a'", "s", "k", "\"a'"},
    KeyCase{"a lone quote stays", "[s]\nk=\"", "s", "k", "\""},
    KeyCase{"NUL cuts the rest of its line", "[s]\nk=ab\0cd\nj=2"s, "s", "k", "ab"},
    KeyCase{"the line after a NUL is read", "[s]\nk=ab\0cd\nj=2"s, "s", "j", "2"},
    KeyCase{"last line needs no line end", "[s]\r\nk=v", "s", "k", "v"},
    KeyCase{"CR alone ends lines", "[s]\rk=v\rj=w", "s", "j", "w"},
    KeyCase{"UTF-16LE values arrive as UTF-8", skorvalin::test::Utf16LeFile("[s]\r\nk=Zo\xC3\xAB"), "s", "k",
            "Zo\xC3\xAB"},
    KeyCase{"UTF-16LE: unpaired surrogates become U+FFFD",
            skorvalin::test::Utf16LeFile("[s]\r\nk=a") + "\x00\xD8" "b\0" "\x00\xDC"s, "s", "k",
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
    KeyCase{"UTF-16LE: a trailing odd byte is dropped", skorvalin::test::Utf16LeFile("[s]\r\nk=v") + "w", "s", "k",
            "v"},
    KeyCase{"UTF-8 mark: the text is read without it", "\xEF\xBB\xBF[s]\nk=\xE9", "s", "k", "\xE9"}),
    skorvalin::test::CaseName());

TEST(IniFile, HasNoSizeLimits)
{
    // The profile service cut section lists at 16,384 bytes and values at 2,047 characters.
    std::string bytes;
    // The names alone come to 53,890 characters (10 of 8, 90 of 9, 900 of 10 and 4,000 of 11),
    // more than three times the old limit for a list.
    for (int i = 0; i < 5000; ++i)
        bytes += "[section" + std::to_string(i) + "]\n";
    const std::string longValue(100'000, 'v');
    bytes += "[last]\nk=" + longValue + "\n";
    const IniFile file = IniFile::Parse(bytes);
    EXPECT_EQ(file.Sections().size(), 5001u);
    EXPECT_EQ(ValueOf(file, "last", "k"), longValue);
}

TEST(IniFile, ValueSpanCoversTheValueAsWritten)
{
    const std::string text = "[s]\n k = \"quoted\" \n";
    const IniFile file = IniFile::Parse(text);
    const auto key = file.FindKey(*file.FindSection("s"), "k");
    ASSERT_TRUE(key);
    // The span keeps the quotes that the value itself loses, but not the blanks around them. In
    // this text the opening quote is byte 9 and the closing one byte 16, so the span runs from 9
    // to 17, its end being one past the last byte.
    EXPECT_EQ(text.substr(key->ValueBegin, key->ValueEnd - key->ValueBegin), "\"quoted\"");
}

}  // namespace
