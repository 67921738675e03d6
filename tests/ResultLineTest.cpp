/*
 * Checks the wording that status codes, refused access and speed mode settings get in messages.
 * Most tests take a status code, zero for success or an errno value, and compare the whole text
 * made from it, so a changed blank or colon fails too. The advice on refused access depends on
 * file permissions instead: that test sets real modes on a file and its folder, asks for the
 * advice in a child process without privileges, and searches the text for the cause that fits and
 * for one that does not.
 */
#include "AccessAdvice.h"
#include "ResultLine.h"
#include "SystemErrorText.h"

#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

using namespace skorvalin;

namespace {

struct LineCase {
    StatusCode Status;
    const char* Line;
};

class ResultLineText : public ::testing::TestWithParam<LineCase> {};

TEST_P(ResultLineText, CarriesTheCodeAndTheSystemText)
{
    EXPECT_EQ(ResultLine(u"Writing Configuration: ", GetParam().Status).toStdString(), GetParam().Line);
}

// The last three codes have no system text, so their lines end after the colon and blank. They
// also keep the code unsigned: 0x80000000 has to print as 2147483648, where a signed 32-bit number
// would come out negative.
INSTANTIATE_TEST_SUITE_P(Codes, ResultLineText, ::testing::Values(
    LineCase{0, "Writing Configuration: success!"},
    LineCase{EIO, "Writing Configuration: ERROR 5: Input/output error"},
    LineCase{EPIPE, "Writing Configuration: ERROR 32: Broken pipe"},
    LineCase{ETIMEDOUT, "Writing Configuration: ERROR 110: Connection timed out"},
    LineCase{4000, "Writing Configuration: ERROR 4000: "},
    LineCase{0x80000000u, "Writing Configuration: ERROR 2147483648: "},
    LineCase{4294967295u, "Writing Configuration: ERROR 4294967295: "}), skorvalin::test::CaseName());

TEST(SystemErrorText, ComesFromTheSystemOrIsEmpty)
{
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(SystemErrorText(4000), "");  // glibc's "Unknown error 4000" is no text
}

// The codes come in the order 0, EIO, ENODEV, 0. The first success leaves FirstError at 0, EIO
// sets it, and neither the later failure nor the later success may replace it, while each failure
// still gets its own line back.
TEST(ActivityRecord, KeepsTheFirstFailureForTheWholeRun)
{
    ActivityRecord record;
    record.ReportResult(u"a: ", 0);
    EXPECT_EQ(record.FirstError, 0u);
    EXPECT_EQ(record.ReportResult(u"a: ", EIO), "a: ERROR 5: Input/output error");
    EXPECT_EQ(record.ReportResult(u"b: ", ENODEV), "b: ERROR 19: No such device");
    record.ReportResult(u"c: ", 0);
    EXPECT_EQ(record.FirstError, StatusCode(EIO));
}

// On the USB the remedy is the access rule, and no file is to blame.
TEST(AccessAdvice, OnTheUsbPointsToTheAccessRule)
{
    // With no diagnostic cause given, the advice is the one for the USB. A path would bring a
    // slash into the text, so the search for one shows that no file is named.
    const QString advice = AccessAdvice({});
    EXPECT_TRUE(advice.contains("sudo skorvalin-cli setup-access")) << advice.toStdString();
    EXPECT_FALSE(advice.contains('/')) << advice.toStdString();
}

struct SimulatedAdviceCase {
    const char* What;
    mode_t FileMode;
    mode_t FolderMode;
    const char* Cause;      // what this cause's advice, and no other's, says
    const char* NotCause;   // what the advice of a cause it could be taken for says
    bool NamesMode;         // the file's mode is given, where it is the cause or rules it out
};

class SimulatedAccessAdvice : public ::testing::TestWithParam<SimulatedAdviceCase> {};

// The advice blames what refuses the access as the file stands, for the user
// who was refused ("nobody" when the test runs as root, who may write
// anything), names the file, and never sends a user of simulated devices to
// the USB's access rule.
TEST_P(SimulatedAccessAdvice, NamesTheFileAndTheRealCause)
{
    test::TestFolder folder;
    std::filesystem::create_directory(folder.Path("inner"));
    const auto file = folder.Write("inner/devices.ini", "");
    // The file's mode is set while its folder is still open, because a folder without search
    // permission would bar a user other than root from reaching the file by its path.
    ASSERT_EQ(::chmod(file.c_str(), GetParam().FileMode), 0);
    // The outer folder is opened to everyone, so that only the modes of the case can refuse the
    // child's user.
    ASSERT_EQ(::chmod(folder.Path("").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.Path("inner").c_str(), GetParam().FolderMode), 0);
    const auto advice = test::RunInChildProcess([&] {
        return AccessAdvice({{DiagnosticCause::Simulated, file, "simulated"}}).toStdString();
    }, test::ChildUser::Unprivileged);
    ::chmod(folder.Path("inner").c_str(), 0755);
    // The inner folder is open again by now: a failed ASSERT leaves the test at once, and the
    // folder must not stay closed behind it.
    ASSERT_TRUE(advice);
    EXPECT_NE(advice->find('"' + file.string() + '"'), std::string::npos) << *advice;
    EXPECT_NE(advice->find(GetParam().Cause), std::string::npos) << *advice;
    EXPECT_EQ(advice->find(GetParam().NotCause), std::string::npos) << *advice;
    char mode[16];
    std::snprintf(mode, sizeof mode, "mode %04o", unsigned(GetParam().FileMode));
    // Compared both ways: a mode of 0444 must appear as "mode 0444", but for the closed folder
    // "mode 0666" must be absent.
    EXPECT_EQ(advice->find(mode) != std::string::npos, GetParam().NamesMode) << *advice;
    EXPECT_EQ(advice->find("setup-access"), std::string::npos) << *advice;
}

// In the last case the file is open to all, yet mode 0600 on the folder lacks the search bit. The
// quote after "/inner" makes sure that the folder itself is named and not just the file's path
// through it.
INSTANTIATE_TEST_SUITE_P(Files, SimulatedAccessAdvice, ::testing::Values(
    SimulatedAdviceCase{"a file the user may write", 0666, 0755, "fault switch", "chmod", true},
    SimulatedAdviceCase{"a file the user may only read", 0444, 0755, "may not write", "fault switch", true},
    SimulatedAdviceCase{"a file the user may only write", 0222, 0755, "may not read", "fault switch", true},
    SimulatedAdviceCase{"a folder closed to the user", 0666, 0600, "/inner\" is closed", "fault switch", false}),
    test::CaseName());

TEST(AccessAdvice, IsGivenForARefusalOnly)
{
    EXPECT_TRUE(IsAccessDenied(EACCES));
    EXPECT_TRUE(IsAccessDenied(EPERM));
    EXPECT_FALSE(IsAccessDenied(0));
    EXPECT_FALSE(IsAccessDenied(ENODEV));
}

struct SettingTextCase {
    const char* What;
    SpeedModeSetting Setting;
    const char* Name;
    const char* Text;
    const char* LogLine;  // in the window's log, for a failure
};

class SettingWords : public ::testing::TestWithParam<SettingTextCase> {};

TEST_P(SettingWords, OneTextForEachOutcome)
{
    const SpeedModeSetting& setting = GetParam().Setting;
    EXPECT_EQ(OutcomeName(setting.Outcome()), GetParam().Name);
    EXPECT_EQ(SettingText(setting), GetParam().Text);
    // A setting that succeeded has no failure line, so its empty LogLine is not compared.
    if (!setting.Succeeded()) {
        EXPECT_EQ(FailedSettingLine(kReadingBackPrefix, setting), GetParam().LogLine);
    }
}

// In the last case both the write and the reading return 0, but 0x0A comes back for 0x80; this
// counts as a failure and is reported as EIO, error 5, with both bytes.
INSTANTIATE_TEST_SUITE_P(Outcomes, SettingWords, ::testing::Values(
    SettingTextCase{"set", {0, 0x80, 0, SpeedModeReading{0, 0x80}}, "set", "set to 0x80 (full speed only)", ""},
    SettingTextCase{"write failed", {0, 0x80, ENODEV, std::nullopt}, "write failed",
                    "write failed: ERROR 19: No such device", "Reading back: ERROR 19: No such device"},
    SettingTextCase{"read-back failed", {0, 0x00, 0, SpeedModeReading{ETIMEDOUT, 0}}, "read-back failed",
                    "read-back failed: ERROR 110: Connection timed out", "Reading back: ERROR 110: Connection timed out"},
    SettingTextCase{"byte kept", {0, 0x80, 0, SpeedModeReading{0, 0x0A}}, "read back differs",
                    "read back differs: ERROR 5: Input/output error (wrote 0x80, the device holds 0x0A)",
                    "Reading back: ERROR 5: Input/output error (wrote 0x80, the device holds 0x0A)"}),
    skorvalin::test::CaseName());

TEST(ErrorText, IsTheSystemsTextWithoutWhatSurroundsIt)
{
    EXPECT_EQ(ErrorText(ENODEV), "No such device");
    EXPECT_EQ(FailureText(4294967295u), "ERROR 4294967295: ");
}

}  // namespace
