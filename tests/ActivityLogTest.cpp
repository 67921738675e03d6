/*
 * Checks the texts of the activity log: result lines, the tooltip of a line, and the note on a
 * byte that the device kept. It also checks which error a run remembers. The expected strings hold
 * Linux's error numbers and glibc's English messages, so they depend on the platform and on an
 * untranslated locale.
 */
#include "ActivityLog.h"

#include "support/CaseName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cerrno>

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

// A code without a system text keeps its number and the colon with the space after it. The two
// largest codes have the top bit set and must print as unsigned: 0x80000000 is 2147483648, not a
// negative number.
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

TEST(ActivityRecord, KeepsTheFirstFailureForTheWholeRun)
{
    ActivityRecord record;
    record.ReportResult(u"a: ", 0);
    EXPECT_EQ(record.FirstError, 0u);
    EXPECT_EQ(record.ReportResult(u"a: ", EIO), "a: ERROR 5: Input/output error");
    // EIO is already held, so neither this ENODEV nor the success after it may replace or clear
    // it.
    EXPECT_EQ(record.ReportResult(u"b: ", ENODEV), "b: ERROR 19: No such device");
    record.ReportResult(u"c: ", 0);
    EXPECT_EQ(record.FirstError, StatusCode(EIO));
}

TEST(AccessAdvice, SaysHowToGetAccessWithoutRoot)
{
    EXPECT_EQ(AccessAdvice(), "this user may not use the device; run 'sudo skorvalin-cli setup-access', then "
                              "unplug and replug the device");
}

struct ToolTipCase {
    const char* What;
    const char* DeviceLine;
    StatusCode Status;
    const char* ToolTip;
};

class LogLineToolTipText : public ::testing::TestWithParam<ToolTipCase> {};

TEST_P(LogLineToolTipText, NamesTheDeviceAndTheTimeAndAdvisesOnARefusal)
{
    // The line break belongs to the advice, so a tooltip without advice must end right after the
    // time.
    const QString advice = QStringLiteral("\nWhat to do: ") + AccessAdvice();
    EXPECT_EQ(LogLineToolTip(GetParam().DeviceLine, QTime(9, 5, 7), GetParam().Status),
              QString::fromUtf8(GetParam().ToolTip).replace(QStringLiteral("<advice>"), advice));
}

// EACCES and EPERM bring the advice, while EIO does not. An empty device line drops the whole
// "About:" line, and the time keeps its leading zeros.
INSTANTIATE_TEST_SUITE_P(Outcomes, LogLineToolTipText, ::testing::Values(
    ToolTipCase{"success", "Bridge (Device #0/SN: <error>)", 0, "About: Bridge (Device #0/SN: <error>)\nAt: 09:05:07"},
    ToolTipCase{"other failure", "Blank Device (Device #2)", EIO, "About: Blank Device (Device #2)\nAt: 09:05:07"},
    ToolTipCase{"permission denied", "Blank Device (Device #2)", EACCES,
                "About: Blank Device (Device #2)\nAt: 09:05:07<advice>"},
    ToolTipCase{"operation not permitted", "Blank Device (Device #2)", EPERM,
                "About: Blank Device (Device #2)\nAt: 09:05:07<advice>"},
    ToolTipCase{"no device line", "", 0, "At: 09:05:07"}), skorvalin::test::CaseName());

TEST(KeptByteNote, NamesTheByteWrittenAndTheByteHeld)
{
    // The note brings its own leading space, and 0x0A keeps both hex digits.
    EXPECT_EQ(ResultLine(kReadingBackPrefix, EIO) + KeptByteNote(0x80, 0x0A),
              "Reading back: ERROR 5: Input/output error (wrote 0x80, the device holds 0x0A)");
}

}  // namespace
