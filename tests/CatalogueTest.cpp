/*
 * Checks which products a catalogue's bytes give, and what is said when the file cannot be read.
 * Table rows feed byte strings to ReadKnownPIDs, whole and in small pieces, and Describe turns the
 * resulting products into one string, so a row states its whole expectation as text. Further tests
 * write files into a TestFolder and load them by path, up to the largest possible catalogue. The
 * last ones check that CatalogueDiagnostic speaks of an unread file and is silent about one that
 * was read and lists nothing.
 */
#include "catalogue/Catalogue.h"
#include "support/CaseName.h"
#include "support/CatalogueCases.h"
#include "support/GeneratedInputs.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;

using skorvalin::TKnownPIDData;

namespace {

// Leaves out the piece size, which the loop in the Catalogue test passes explicitly.
std::vector<TKnownPIDData> Read(const std::string& bytes)
{
    return skorvalin::ReadKnownPIDs(bytes);
}

// "PID:Name:Firmware:DefaultFirmware" of one entry.
std::string Describe(const TKnownPIDData& product)
{
    // The ID is printed in lower case without leading zeros, so section [0A1b] appears as a1b in
    // an expectation.
    char pid[16];
    std::snprintf(pid, sizeof pid, "%x", unsigned(product.PID));
    // The parentheses make ":" + Name a std::string first; pid + ":" would add two character
    // pointers and not compile.
    return pid + (":" + product.Name) + ":" + product.Firmware + ":" + (product.DefaultFirmware ? "default" : "optional");
}

// The same for every entry, for compact expectations.
std::string Describe(const std::vector<TKnownPIDData>& known)
{
    // An empty list gives an empty string, which is how a row says that no product is expected.
    std::string text;
    // A described entry holds at least its colons, so text is empty only before the first one, and
    // only that one goes without a separator.
    for (const auto& product : known)
        text += (text.empty() ? "" : " | ") + Describe(product);
    return text;
}

struct CatalogueCase {
    const char* What;
    // A std::string because some rows contain NUL bytes; the s suffix keeps them in the length,
    // where a plain literal would end at the first. Those literals are split before a digit, since
    // \0 followed by 1 would be read as the single octal escape \01.
    std::string Bytes;
    std::string Entries;
};

// Serves two tables, Sections for the parsing rules and Encodings for the byte formats, so each
// row of both is also read in pieces.
class Catalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(Catalogue, AcceptsOnlyNamedProductSections)
{
    EXPECT_EQ(Describe(Read(GetParam().Bytes)), GetParam().Entries) << GetParam().What;
    // A file is read in pieces: in small ones, some boundary falls inside
    // each line, byte-order mark, byte pair and surrogate pair.
    for (const std::size_t pieceSize : {1, 2, 3, 7})
        EXPECT_EQ(Describe(skorvalin::ReadKnownPIDs(GetParam().Bytes, pieceSize)), GetParam().Entries)
            << GetParam().What << ", in pieces of " << pieceSize << " bytes";
}

// Only a FirmDef with a value makes the firmware a default. The first of equal keys decides even
// when empty: FirmDef= followed by FirmDef=d2 still falls back to FirmOpt, whose first value is
// o1. A repeated section adds an entry of its own but takes its keys from the first section of
// that name, so a second [1234] is listed as First again.
INSTANTIATE_TEST_SUITE_P(Sections, Catalogue, ::testing::Values(
    CatalogueCase{"upper and lower case hex", "[0A1b]\nNom=X\n[FFFF]\nNom=Y", "a1b:X::optional | ffff:Y::optional"},
    CatalogueCase{"not four hex digits", "[General]\nNom=G\n[123]\nNom=3\n[12345]\nNom=5\n[12G4]\nNom=H\n[0x12]\nNom=P", ""},
    CatalogueCase{"FirmDef given", "[1234]\nNom=A\nFirmDef=d.hex\nFirmOpt=o.hex", "1234:A:d.hex:default"},
    CatalogueCase{"empty FirmDef falls back to FirmOpt", "[1234]\nNom=A\nFirmDef=\nFirmOpt=o.hex", "1234:A:o.hex:optional"},
    CatalogueCase{"neither firmware key", "[1234]\nNom=A", "1234:A::optional"},
    CatalogueCase{"no Nom, or an empty one", "[1234]\nFirmDef=d\n[1235]\nNom=\n[1236]\nNom=\"\"", ""},
    CatalogueCase{"keys match without case", "[1234]\nnOM=A\nfirmdef=d", "1234:A:d:default"},
    CatalogueCase{"the first of two equal keys counts",
                  "[1234]\nNom=First\nFirmDef=\nFirmOpt=o1\nNOM=Second\nFirmDef=d2\nfirmopt=o2\n"
                  "[1235]\nNom=\nNom=Late",
                  "1234:First:o1:optional"},
    CatalogueCase{"bit 15 twins both kept, in file order", "[9234]\nNom=High\n[1234]\nNom=Low",
                  "9234:High::optional | 1234:Low::optional"},
    CatalogueCase{"a duplicate reads the first section of its name", "[1234]\nNom=First\n[1234]\nNom=Second",
                  "1234:First::optional | 1234:First::optional"},
    CatalogueCase{"names compare without case", "[abcd]\nNom=First\n[ABCD]\nNom=Second",
                  "abcd:First::optional | abcd:First::optional"},
    CatalogueCase{"a duplicate of a section without a name gives nothing", "[00ff]\nFirmDef=x\n[00FF]\nNom=Later", ""},
    CatalogueCase{"a bad section between good ones", "[1111]\nNom=A\n[zzzz]\nNom=B\n[2222]\nNom=C",
                  "1111:A::optional | 2222:C::optional"},
    CatalogueCase{"UTF-8 name", "[1234]\nNom=Caf\xC3\xA9", "1234:Caf\xC3\xA9::optional"},
    CatalogueCase{"a byte-order mark is part of the name", "[1234]\nNom=\xEF\xBB\xBF\n[1235]\nNom=\xEF\xBB\xBFX",
                  "1234:\xEF\xBB\xBF::optional | 1235:\xEF\xBB\xBFX::optional"},
    CatalogueCase{"Windows-1252 name", "[1234]\nNom=Caf\xE9 \x80", "1234:Caf\xC3\xA9 \xE2\x82\xAC::optional"},
    CatalogueCase{"a NUL ends its line's text", "[1234]\nNom=Ab\0cd\n[1235]\0\nNom=B\nFirmDef=\0\nFirmOpt=o"s,
                  "1234:Ab::optional | 1235:B:o:optional"},
    CatalogueCase{"lines of any length", "[1234]\nNom=" + std::string(70'000, 'n') + "\r\n[1235]\r\nNom=B",
                  "1234:" + std::string(70'000, 'n') + "::optional | 1235:B::optional"}),
    skorvalin::test::CaseName());

// Only 8-bit files without a mark fall back to Windows-1252; a file with a
// mark is Unicode text, whatever bytes a name holds.
INSTANTIATE_TEST_SUITE_P(Encodings, Catalogue, ::testing::Values(
    CatalogueCase{"UTF-8 mark: an invalid byte becomes U+FFFD, the rest stays UTF-8",
                  "\xEF\xBB\xBF[1234]\nNom=Caf\xC3\xA9 \xE9\nFirmOpt=\x80.hex",
                  "1234:Caf\xC3\xA9 \xEF\xBF\xBD:\xEF\xBF\xBD.hex:optional"},
    CatalogueCase{"UTF-16LE", skorvalin::test::Utf16LeFile("[1234]\r\nNom=Zo\xC3\xAB\r\nFirmDef=\xE2\x82\xAC"),
                  "1234:Zo\xC3\xAB:\xE2\x82\xAC:default"},
    CatalogueCase{"UTF-16LE: a second mark keeps the first line from opening a section",
                  skorvalin::test::Utf16LeFile("\xEF\xBB\xBF[1234]\r\nNom=A\r\n[1235]\r\nNom=B"), "1235:B::optional"},
    CatalogueCase{"UTF-16LE: U+FFFE at the start loses no product",
                  "\xFF\xFE\xFE\xFF\n\0[\0" "1\0" "2\0" "3\0" "4\0]\0\n\0N\0o\0m\0=\0A\0"s, "1234:A::optional"},
    CatalogueCase{"UTF-16LE: an unpaired surrogate becomes U+FFFD",
                  skorvalin::test::Utf16LeFile("[1234]\r\nNom=a") + "\x00\xDC"s, "1234:a\xEF\xBF\xBD::optional"},
    CatalogueCase{"UTF-16LE: a surrogate pair, and an unpaired one at the end",
                  skorvalin::test::Utf16LeFile("[1234]\r\nNom=\xF0\x9D\x84\x9E\r\n[1235]\r\nNom=b") + "\x00\xD8"s,
                  "1234:\xF0\x9D\x84\x9E::optional | 1235:b\xEF\xBF\xBD::optional"},
    CatalogueCase{"UTF-16LE: a trailing odd byte is dropped", skorvalin::test::Utf16LeFile("[1234]\r\nNom=a") + "b",
                  "1234:a::optional"},
    CatalogueCase{"a file of fewer bytes than a mark", "\xEF\xBB", ""}),
    skorvalin::test::CaseName());

TEST(CatalogueFile, ReadsUtf16LeCatalogue)
{
    skorvalin::test::TestFolder folder;
    // Unlike the table rows, this goes through a file on disk; Write returns the path to load.
    const auto path = folder.Write(skorvalin::kCatalogueFileName,
                                   skorvalin::test::Utf16LeFile("[1234]\r\nNom=Zo\xC3\xAB\r\n"));
    EXPECT_EQ(Describe(skorvalin::LoadKnownPIDs(path)), "1234:Zo\xC3\xAB::optional");
}

// The largest catalogue that can exist, each four-digit product ID once,
// lists from its file exactly what its text lists, in either encoding, down
// to the last byte of the last product's name, which ends the file.
TEST(CatalogueFile, LargestCatalogueListsFromItsFileWhatItsTextLists)
{
    // 65,536 products, IDs 0000 to FFFF.
    constexpr int kProducts = 0x10000;
    // The generated text covers the IDs up to FFFE; the last product is added by hand without a
    // line end, so that the final byte of its name is also the final byte of the file.
    const std::string text = skorvalin::test::CatalogueText(kProducts - 1) + "[FFFF]\r\nNom=Tail";
    const std::vector<TKnownPIDData> parsed = Read(text);
    // Stops here on a wrong count, as the element accesses below rely on it.
    ASSERT_EQ(parsed.size(), std::size_t(kProducts));
    // The IDs run upwards from 0 without a gap, so the index equals the product ID.
    EXPECT_EQ(Describe(parsed[0x1234]), "1234:Skorvalin Product 1234:product-1234.hex:default");
    EXPECT_EQ(Describe(parsed.back()), "ffff:Tail::optional");
    skorvalin::test::TestFolder folder;
    for (const std::string& bytes : {text, skorvalin::test::Utf16LeFile(text)}) {
        // Both rounds use one file name; the byte count tells which encoding failed, as the UTF-16
        // file is about twice as long.
        SCOPED_TRACE(bytes.size());
        const auto loaded = skorvalin::LoadKnownPIDs(folder.Write(skorvalin::kCatalogueFileName, bytes));
        // Keeps parsed[i] in range in the loop below.
        ASSERT_EQ(loaded.size(), parsed.size());
        // Compares entry by entry and stops at the first difference, naming its position.
        // Comparing the two whole descriptions would print all 65,536 products for one wrong byte.
        for (std::size_t i = 0; i < loaded.size(); ++i)
            if (Describe(loaded[i]) != Describe(parsed[i]))
                FAIL() << "product " << i << " is " << Describe(loaded[i]) << ", its text says " << Describe(parsed[i]);
    }
}

// Every product then shows as unknown, so the programs must say why, apart
// from a file that was read and holds no product.
class UnreadCatalogue : public ::testing::TestWithParam<skorvalin::test::UnreadCatalogueCase> {};

TEST_P(UnreadCatalogue, IsToldApartFromOneWithoutProducts)
{
    skorvalin::test::TestFolder folder;
    const auto path = folder.Path(skorvalin::kCatalogueFileName);
    // Make brings the path into the state the row describes. If it cannot, the checks below would
    // judge something else, so the test ends.
    ASSERT_TRUE(GetParam().Make(path));
    const skorvalin::LoadedCatalogue loaded = skorvalin::LoadCatalogue(path);
    EXPECT_TRUE(loaded.Products.empty());
    const auto messages = skorvalin::CatalogueDiagnostic(loaded, path);
    // Has to hold before messages is dereferenced.
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->Text, skorvalin::test::UnreadCatalogueSentence(path, GetParam()));
    EXPECT_EQ(messages->Cause, skorvalin::DiagnosticCause::CatalogueUnread);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadCatalogue, ::testing::ValuesIn(skorvalin::test::kUnreadCatalogues),
                         skorvalin::test::CaseName());

// A plain TEST, which does not derive from the fixture of the same name. The parameterised tests
// run under the prefix Files/, so the two suites stay apart.
TEST(UnreadCatalogue, NothingIsSaidOfOneReadWithoutProducts)
{
    skorvalin::test::TestFolder folder;
    // General is not four hexadecimal digits, so the file is read successfully yet gives no
    // product.
    const auto path = folder.Write(skorvalin::kCatalogueFileName, "[General]\nVersion=1\n");
    const skorvalin::LoadedCatalogue loaded = skorvalin::LoadCatalogue(path);
    EXPECT_TRUE(loaded.Products.empty());
    EXPECT_FALSE(skorvalin::CatalogueDiagnostic(loaded, path));
}

}  // namespace
