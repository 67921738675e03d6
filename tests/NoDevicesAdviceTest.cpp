/*
 * Gives AdviseOnNoDevices a list of diagnostics and checks the reason and the remedy it returns.
 * Each case is asked twice, for a window that can redetect and for a command that is run again.
 * The two answers may differ in their remedy but not in their reason.
 */
#include "NoDevicesAdvice.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <vector>

using namespace skorvalin;

namespace {

using Cause = DiagnosticCause;

struct AdviceCase {
    const char* What;
    std::vector<Diagnostic> Said;
    const char* Why;
    // True when Why is the text of one of the diagnostics, word for word; false when the advice
    // words the reason itself, as it does when nothing was said.
    bool CauseIsSaid;
    const char* InTheWindow;  // the remedy with Redetect
    const char* AtACommandLine;  // the remedy when the command is run again
};

class NoDevices : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(NoDevices, AreExplainedByTheFirstCauseSaid)
{
    const AdviceCase& expected = GetParam();
    const NoDevicesAdvice window = AdviseOnNoDevices(expected.Said, "TVRDEV.ini", Retry::Redetect);
    const NoDevicesAdvice cli = AdviseOnNoDevices(expected.Said, "TVRDEV.ini", Retry::RunAgain);
    EXPECT_EQ(window.Why.toStdString(), expected.Why);
    // The way to retry must not change the reason, so one expected Why serves both.
    EXPECT_EQ(cli.Why, window.Why);
    EXPECT_EQ(window.CauseIsSaid, expected.CauseIsSaid);
    EXPECT_EQ(window.Remedy.toStdString(), expected.InTheWindow);
    EXPECT_EQ(cli.Remedy.toStdString(), expected.AtACommandLine);
}

// No fault in itself: its own text is not expected as a reason in any case, but its path is named
// when the simulated file lists no device.
const Diagnostic kSimulated{Cause::Simulated, "/srv/devices.ini", "The devices are simulated."};
const Diagnostic kNoIds{Cause::NoVendorIds, "/etc/skorvalin/TVRDEV.ini", "No vendor ID is set in it."};
const Diagnostic kUnusable{Cause::UsbUnavailable, "", "USB cannot be used: No such device."};

// The cause that wins is not decided by its place in the list. DeviceFileUnreadable comes third
// and is the one explained, and SettingsValuesIgnored gives way to the missing vendor ID although
// it was said first. The remedy follows the cause: a fault in the settings asks for the program to
// be started again, while no device, unusable USB or a simulated file asks for Redetect in the
// window.
INSTANTIATE_TEST_SUITE_P(Causes, NoDevices, ::testing::Values(
    AdviceCase{"no vendor ID", {kNoIds}, "No vendor ID is set in it.", true,
               "Set the maker's vendor IDs as VendorIDs in the [USB] section of \"/etc/skorvalin/TVRDEV.ini\", four "
               "hexadecimal digits each, separated by commas, then start the program again.",
               "Set the maker's vendor IDs as VendorIDs in the [USB] section of \"/etc/skorvalin/TVRDEV.ini\", four "
               "hexadecimal digits each, separated by commas, then run the command again."},
    // The values ignored may be a timeout alone: the library's own words say which.
    AdviceCase{"no vendor ID beside ignored values",
               {{Cause::SettingsValuesIgnored, "/etc/skorvalin/TVRDEV.ini", "ignored TimeoutMs=0."}, kNoIds},
               "No vendor ID is set in it.", true,
               "Set the maker's vendor IDs as VendorIDs in the [USB] section of \"/etc/skorvalin/TVRDEV.ini\", four "
               "hexadecimal digits each, separated by commas, then start the program again.",
               "Set the maker's vendor IDs as VendorIDs in the [USB] section of \"/etc/skorvalin/TVRDEV.ini\", four "
               "hexadecimal digits each, separated by commas, then run the command again."},
    AdviceCase{"settings unreadable, which also leaves no vendor ID",
               {{Cause::SettingsUnreadable, "/etc/skorvalin/TVRDEV.ini", "Cannot read it."}, kNoIds},
               "Cannot read it.", true, "Make it readable, then start the program again.",
               "Make it readable, then run the command again."},
    AdviceCase{"vendor IDs set, nothing attached", {}, "No device with the vendor IDs set in TVRDEV.ini is attached.",
               false, "Plug one in, then press Redetect.", "Plug one in, then run the command again."},
    AdviceCase{"USB unusable", {kUnusable}, "USB cannot be used: No such device.", true,
               "Check that this computer's USB works, then press Redetect.",
               "Check that this computer's USB works, then run the command again."},
    AdviceCase{"simulated file unreadable, before the settings",
               {kSimulated, kNoIds, {Cause::DeviceFileUnreadable, "/srv/devices.ini", "Cannot read the file."}},
               "Cannot read the file.", true, "Correct the file that TVRDEV_SIMULATE names, then press Redetect.",
               "Correct the file that TVRDEV_SIMULATE names, or unset TVRDEV_SIMULATE to use the USB, then run the "
               "command again."},
    AdviceCase{"simulated file without devices", {kSimulated, kUnusable},
               "The simulated device file \"/srv/devices.ini\" lists no device.", false,
               "Add a [Device N] section to it, then press Redetect.",
               "Add a [Device N] section to it, then run the command again."}), skorvalin::test::CaseName());

}  // namespace
