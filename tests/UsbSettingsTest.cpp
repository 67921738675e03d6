#include "IniReader.h"
#include "SystemErrorText.h"
#include "UsbBus.h"
#include "UsbSettings.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/DiagnosticLog.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <string>
#include <vector>

using namespace skorvalin;

namespace {

struct SettingsCase {
    const char* What;
    std::string Bytes;
    std::vector<std::uint16_t> VendorIds;
    unsigned int TimeoutMs;
    std::vector<std::string> Ignored;
};

class Settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, AreReadFromTheUsbSection)
{
    const UsbSettings settings = ReadUsbSettings(IniFile::Parse(GetParam().Bytes));
    EXPECT_EQ(settings.VendorIds, GetParam().VendorIds);
    EXPECT_EQ(settings.TimeoutMs, GetParam().TimeoutMs);
    EXPECT_EQ(settings.Ignored, GetParam().Ignored);
}

INSTANTIATE_TEST_SUITE_P(Files, Settings, ::testing::Values(
    SettingsCase{"empty file", "", {}, kDefaultTimeoutMs, {}},
    SettingsCase{"sample without IDs", "[USB]\nVendorIDs=\nTimeoutMs=1000\n", {}, 1000, {}},
    SettingsCase{"one ID", "[USB]\nVendorIDs=abcd\n", {0xABCD}, kDefaultTimeoutMs, {}},
    SettingsCase{"list with blanks and either case", "[usb]\nvendorids = 12EF ,\tabcd,, 0001 \n", {0x12EF, 0xABCD, 0x0001},
                 kDefaultTimeoutMs, {}},
    SettingsCase{"repeated ID", "[USB]\nVendorIDs=abcd,ABCD\n", {0xABCD}, kDefaultTimeoutMs, {}},
    SettingsCase{"bad IDs are left out", "[USB]\nVendorIDs=abc, 0xabcd, abcde, wxyz, 1234\n", {0x1234}, kDefaultTimeoutMs,
                 {"VendorIDs=abc", "VendorIDs=0xabcd", "VendorIDs=abcde", "VendorIDs=wxyz"}},
    SettingsCase{"quoted list", "[USB]\nVendorIDs=\"abcd, 1234\"\n", {0xABCD, 0x1234}, kDefaultTimeoutMs, {}},
    SettingsCase{"timeout", "[USB]\nTimeoutMs=250\n", {}, 250, {}},
    SettingsCase{"zero timeout would wait for ever", "[USB]\nTimeoutMs=0\n", {}, kDefaultTimeoutMs, {"TimeoutMs=0"}},
    SettingsCase{"negative timeout", "[USB]\nTimeoutMs=-5\n", {}, kDefaultTimeoutMs, {"TimeoutMs=-5"}},
    SettingsCase{"timeout with a unit", "[USB]\nTimeoutMs=250ms\n", {}, kDefaultTimeoutMs, {"TimeoutMs=250ms"}},
    SettingsCase{"timeout too large", "[USB]\nTimeoutMs=99999999999\n", {}, kDefaultTimeoutMs, {"TimeoutMs=99999999999"}},
    SettingsCase{"longest timeout", "[USB]\nTimeoutMs=60000\n", {}, 60000, {}},
    SettingsCase{"timeout above a minute", "[USB]\nTimeoutMs=60001\n", {}, kDefaultTimeoutMs, {"TimeoutMs=60001"}},
    SettingsCase{"timeout of fifty days", "[USB]\nTimeoutMs=4294967295\n", {}, kDefaultTimeoutMs, {"TimeoutMs=4294967295"}},
    SettingsCase{"keys of another section", "[General]\nVendorIDs=abcd\nTimeoutMs=5\n", {}, kDefaultTimeoutMs, {}},
    SettingsCase{"first of repeated sections", "[USB]\nVendorIDs=abcd\n[USB]\nVendorIDs=1234\n", {0xABCD}, kDefaultTimeoutMs,
                 {}}), skorvalin::test::CaseName());

TEST(SettingsFile, MissingFileGivesNoVendorIds)
{
    test::TestFolder folder;
    const UsbSettings settings = LoadUsbSettings(folder.Path("TVRDEV.ini"));
    EXPECT_TRUE(settings.VendorIds.empty());
    EXPECT_EQ(settings.TimeoutMs, kDefaultTimeoutMs);
    EXPECT_EQ(UsbSettingsPath().filename(), "TVRDEV.ini");
}

// Root reads any file, so the settings are read by a child that is no longer root.
TEST(SettingsFile, AnUnreadableFileIsSaidToBeUnreadable)
{
    test::TestFolder folder;
    const auto path = folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const auto said = test::RunInChildProcess([&path] {
        test::DiagnosticLog log;
        const UsbBus bus(path, log.Sink());
        return std::to_string(LoadUsbSettings(path).ReadError) + " " + std::to_string(log.Said.size()) + " "
               + std::to_string(log.Has(DiagnosticCause::SettingsUnreadable)) + " " + log.Text();
    }, test::ChildUser::Unprivileged);
    EXPECT_EQ(said, std::to_string(EACCES) + " 1 1 Cannot read the USB settings file \"" + path.string()
                        + "\": " + SystemErrorText(EACCES).toStdString() + "; no device is listed.\n");
}

}  // namespace
