/*
 * Checks how the text of the settings file becomes vendor IDs and a timeout, and what is said
 * about values that cannot be used. Two tables of cases hand text straight to the parser: one
 * compares the resulting settings, the other the messages made from them. The last two tests go
 * through a file path instead, as a missing file and a refused permission exist only there.
 */
#include "catalogue/IniReader.h"
#include "SystemErrorText.h"
#include "usb/UsbBus.h"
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
    // The order counts, as vectors are compared: IDs are expected in the order in which the file
    // lists them.
    std::vector<std::uint16_t> VendorIds;
    // 1000 is also the default: a missing key gives it with nothing in Ignored, while a rejected
    // value such as 0 gives it together with the pair TimeoutMs and 0.
    unsigned int TimeoutMs;
    std::vector<IgnoredSetting> Ignored;
};

class Settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, AreReadFromTheUsbSection)
{
    const UsbSettings settings = ReadUsbSettings(IniFile::Parse(GetParam().Bytes));
    EXPECT_EQ(settings.VendorIds, GetParam().VendorIds);
    EXPECT_EQ(settings.TimeoutMs, GetParam().TimeoutMs);
    // A rejected value must come back just as it was written, so 250ms is reported whole and not
    // as 250.
    EXPECT_EQ(settings.Ignored, GetParam().Ignored);
}

// An ID is four hexadecimal digits, with or without 0x in front: 0xabcd gives 0xABCD, while 0xabc
// has three digits and is ignored. Empty entries between commas are passed over without a report,
// and a bad entry does not spoil a good one after it, as 1234 shows. A timeout of 60000 is taken,
// 60001 falls back to 1000.
INSTANTIATE_TEST_SUITE_P(Files, Settings, ::testing::Values(
    SettingsCase{"empty file", "", {}, 1000, {}},
    SettingsCase{"sample without IDs", "[USB]\nVendorIDs=\nTimeoutMs=1000\n", {}, 1000, {}},
    SettingsCase{"one ID", "[USB]\nVendorIDs=abcd\n", {0xABCD}, 1000, {}},
    SettingsCase{"list with blanks and either case", "[usb]\nvendorids = 12EF ,\tabcd,, 0001 \n", {0x12EF, 0xABCD, 0x0001},
                 1000, {}},
    SettingsCase{"repeated ID", "[USB]\nVendorIDs=abcd,ABCD\n", {0xABCD}, 1000, {}},
    SettingsCase{"bad IDs are left out", "[USB]\nVendorIDs=abc, 0xabc, abcde, wxyz, x1234, 0x, 1234\n", {0x1234},
                 1000,
                 {{"VendorIDs", "abc"}, {"VendorIDs", "0xabc"}, {"VendorIDs", "abcde"}, {"VendorIDs", "wxyz"},
                  {"VendorIDs", "x1234"}, {"VendorIDs", "0x"}}},
    SettingsCase{"IDs written as in code", "[USB]\nVendorIDs=0xabcd, 0X12EF\n", {0xABCD, 0x12EF}, 1000, {}},
    SettingsCase{"quoted list", "[USB]\nVendorIDs=\"abcd, 1234\"\n", {0xABCD, 0x1234}, 1000, {}},
    SettingsCase{"timeout", "[USB]\nTimeoutMs=250\n", {}, 250, {}},
    SettingsCase{"zero timeout would wait for ever", "[USB]\nTimeoutMs=0\n", {}, 1000, {{"TimeoutMs", "0"}}},
    SettingsCase{"negative timeout", "[USB]\nTimeoutMs=-5\n", {}, 1000, {{"TimeoutMs", "-5"}}},
    SettingsCase{"timeout with a unit", "[USB]\nTimeoutMs=250ms\n", {}, 1000, {{"TimeoutMs", "250ms"}}},
    SettingsCase{"timeout too large", "[USB]\nTimeoutMs=99999999999\n", {}, 1000, {{"TimeoutMs", "99999999999"}}},
    SettingsCase{"longest timeout", "[USB]\nTimeoutMs=60000\n", {}, 60000, {}},
    SettingsCase{"timeout above a minute", "[USB]\nTimeoutMs=60001\n", {}, 1000, {{"TimeoutMs", "60001"}}},
    SettingsCase{"timeout of fifty days", "[USB]\nTimeoutMs=4294967295\n", {}, 1000, {{"TimeoutMs", "4294967295"}}},
    SettingsCase{"keys of another section", "[General]\nVendorIDs=abcd\nTimeoutMs=5\n", {}, 1000, {}},
    SettingsCase{"first of repeated sections", "[USB]\nVendorIDs=abcd\n[USB]\nVendorIDs=1234\n", {0xABCD}, 1000,
                 {}}), skorvalin::test::CaseName());

struct SaidCase {
    const char* What;
    const char* Bytes;
    std::vector<std::string> Said;  // what the settings make the USB backend say, with F for the file
};

class SettingsSay : public ::testing::TestWithParam<SaidCase> {};

TEST_P(SettingsSay, WhatIsWrongWithThem)
{
    std::vector<std::string> messages;
    // The expected messages quote the bare name F, so they do not depend on where a file lies.
    for (const Diagnostic& diagnostic : SettingsDiagnostics(ReadUsbSettings(IniFile::Parse(GetParam().Bytes)), "F"))
        messages.push_back(diagnostic.Text);
    EXPECT_EQ(messages, GetParam().Said);
}

// Rejected values share one message, joined by semicolons, and a second message follows when no
// vendor ID is left. It says "No usable vendor ID" if one was written but rejected, as xyz1 is.
INSTANTIATE_TEST_SUITE_P(Files, SettingsSay, ::testing::Values(
    SaidCase{"usable", "[USB]\nVendorIDs=abcd\n", {}},
    SaidCase{"no vendor ID", "[USB]\nVendorIDs=\n", {"No vendor ID is set in \"F\", so no device is listed."}},
    SaidCase{"nothing usable", "[USB]\nVendorIDs=xyz1\n",
             {"\"F\": not a vendor ID: xyz1.", "No usable vendor ID is set in \"F\", so no device is listed."}},
    // A timeout that cannot be used says nothing of the vendor IDs.
    SaidCase{"no vendor ID and an unusable timeout", "[USB]\nTimeoutMs=0\n",
             {"\"F\": TimeoutMs=0 is not 1 to 60000 milliseconds, so 1000 is used.",
              "No vendor ID is set in \"F\", so no device is listed."}},
    SaidCase{"some usable", "[USB]\nVendorIDs=abcd, xyz1\nTimeoutMs=0\n",
             {"\"F\": not a vendor ID: xyz1; TimeoutMs=0 is not 1 to 60000 milliseconds, so 1000 is used."}}),
    skorvalin::test::CaseName());

TEST(SettingsFile, MissingFileGivesNoVendorIds)
{
    test::TestFolder folder;
    // Nothing was written to the new folder, so this path names no file, and loading must still
    // return the defaults.
    const UsbSettings settings = LoadUsbSettings(folder.Path("TVRDEV.ini"));
    EXPECT_TRUE(settings.VendorIds.empty());
    EXPECT_EQ(settings.TimeoutMs, 1000);
    EXPECT_EQ(UsbSettingsPath().filename(), "TVRDEV.ini");
}

// Root reads any file, so the settings are read by a child that is no longer root.
TEST(SettingsFile, AnUnreadableFileIsSaidToBeUnreadable)
{
    test::TestFolder folder;
    const auto path = folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\n");
    // Mode 0 takes away the owner's permissions too, so opening the file without root's privileges
    // fails with EACCES.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const auto messages = test::RunInChildProcess([&path] {
        test::DiagnosticLog log;
        // Building the bus is what fills the log, so it has to come before the log is counted and
        // its text taken.
        const UsbBus bus(path, log.Sink());
        return std::to_string(LoadUsbSettings(path).ReadError) + " " + std::to_string(log.Said.size()) + " "
               + std::to_string(log.Has(DiagnosticCause::SettingsUnreadable)) + " " + log.Text();
    }, test::ChildUser::Unprivileged);
    // The child's findings come back as one string: the error number, the number of messages, 1
    // for the cause being present, then the text. With EACCES as 13 it begins "13 1 1 Cannot
    // read".
    EXPECT_EQ(messages, std::to_string(EACCES) + " 1 1 Cannot read the USB settings file \"" + path.string()
                        + "\": " + SystemErrorText(EACCES).toStdString() + "; no device is listed.\n");
}

}  // namespace
