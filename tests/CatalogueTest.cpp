#include "catalogue/Catalogue.h"
#include "catalogue/IniReader.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

using skorvalin::IniFile;
using skorvalin::KnownPIDList;
using skorvalin::TKnownPIDData;

namespace {

KnownPIDList Read(const std::string& bytes)
{
    return skorvalin::ReadKnownPIDs(IniFile::Parse(bytes));
}

// "PID:Name:Firmware:DefaultFirmware" per entry, for compact expectations.
std::string Describe(const KnownPIDList& known)
{
    std::string text;
    for (const auto& product : known)
        text += (text.empty() ? "" : " | ") + QString::number(product.PID, 16).toStdString() + ":"
                + product.Name().toStdString() + ":" + product.Firmware().toStdString() + ":"
                + (product.DefaultFirmware() ? "default" : "optional");
    return text;
}

struct CatalogueCase {
    const char* What;
    std::string Bytes;
    std::string Entries;
};

class Catalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(Catalogue, AcceptsOnlyNamedProductSections)
{
    EXPECT_EQ(Describe(Read(GetParam().Bytes)), GetParam().Entries) << GetParam().What;
}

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
    CatalogueCase{"a bad section between good ones", "[1111]\nNom=A\n[zzzz]\nNom=B\n[2222]\nNom=C",
                  "1111:A::optional | 2222:C::optional"},
    CatalogueCase{"UTF-8 name", "[1234]\nNom=Caf\xC3\xA9", "1234:Caf\xC3\xA9::optional"},
    CatalogueCase{"a byte-order mark is part of the name", "[1234]\nNom=\xEF\xBB\xBF\n[1235]\nNom=\xEF\xBB\xBFX",
                  "1234:\xEF\xBB\xBF::optional | 1235:\xEF\xBB\xBFX::optional"},
    CatalogueCase{"Windows-1252 name", "[1234]\nNom=Caf\xE9 \x80", "1234:Caf\xC3\xA9 \xE2\x82\xAC::optional"}),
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
                  skorvalin::test::Utf16LeFile("[1234]\r\nNom=a") + "\x00\xDC"s, "1234:a\xEF\xBF\xBD::optional"}),
    skorvalin::test::CaseName());

TEST(CatalogueFile, MissingFileGivesEmptyCatalogueAndNoError)
{
    skorvalin::test::TestFolder folder;
    const skorvalin::LoadedCatalogue catalogue = skorvalin::LoadCatalogue(folder.Path(skorvalin::kCatalogueFileName));
    EXPECT_TRUE(catalogue.Products.empty());
    EXPECT_EQ(catalogue.ReadError, 0);
}

TEST(CatalogueFile, ReadsUtf16LeCatalogue)
{
    skorvalin::test::TestFolder folder;
    const auto path = folder.Write(skorvalin::kCatalogueFileName,
                                   skorvalin::test::Utf16LeFile("[1234]\r\nNom=Zo\xC3\xAB\r\n"));
    EXPECT_EQ(Describe(skorvalin::LoadKnownPIDs(path)), "1234:Zo\xC3\xAB::optional");
}

// A large file is read into a room of its own with the read's working table
// behind its text; what it lists must not depend on that. An unaligned size
// puts the table right after the last byte.
TEST(CatalogueFile, LargeFileListsWhatASmallOneWould)
{
    const std::string head = "[0000]\nNom=Zero\n[00ff]\nFirmDef=x\n[00FF]\nNom=Later\n[1234]\nNom=First\n[1234]\nNom=Second\n";
    const std::string large = head + ";" + std::string(600'001, 'x') + "\n[abcd]\nNom=Tail";
    const std::string expected = "0:Zero::optional | 1234:First::optional | 1234:First::optional | abcd:Tail::optional";
    skorvalin::test::TestFolder folder;
    for (const std::string& bytes : {large, skorvalin::test::Utf16LeFile(large)}) {
        SCOPED_TRACE(bytes.size());
        const auto path = folder.Write(skorvalin::kCatalogueFileName, bytes);
        EXPECT_EQ(Describe(skorvalin::LoadKnownPIDs(path)), expected);
    }
    EXPECT_EQ(Describe(Read(head)), "0:Zero::optional | 1234:First::optional | 1234:First::optional");
}

// A list of 2 MiB or more lives in memory of its own kind; growing into it,
// and past it, must keep every product.
TEST(ProductList, GrowsPastTwoMebibytesKeepingEveryProduct)
{
    const KnownPIDList one = Read("[1234]\nNom=Bridge");
    ASSERT_EQ(one.size(), 1u);
    KnownPIDList list;
    constexpr int kProducts = 300'000;  // 4.8 MB
    for (int i = 0; i < kProducts; ++i)
        list.push_back(TKnownPIDData{i % 0x10000, one[0].Section, one[0].Source});
    const KnownPIDList copy = list;
    list.clear();
    ASSERT_EQ(copy.size(), std::size_t(kProducts));
    for (const int i : {0, 131'071, 131'072, kProducts - 1}) {
        EXPECT_EQ(copy[std::size_t(i)].PID, i % 0x10000);
        EXPECT_EQ(copy[std::size_t(i)].Name(), "Bridge");
    }
}

TEST(CatalogueFile, ProductsOutliveTheirListAndDecodeWhenAsked)
{
    skorvalin::test::TestFolder folder;
    auto known = skorvalin::LoadKnownPIDs(
        folder.Write(skorvalin::kCatalogueFileName, "[1234]\nNom=Bridge\nFirmDef=bridge.hex\n[5678]\nNom=Probe"));
    ASSERT_EQ(known.size(), 2u);
    const TKnownPIDData kept = known[0];
    known.clear();
    EXPECT_EQ(Describe({kept}), "1234:Bridge:bridge.hex:default");
}

}  // namespace
