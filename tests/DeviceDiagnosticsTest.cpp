#include "DeviceDiagnostics.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace skorvalin;

namespace {

using Cause = DiagnosticCause;

struct MessageCase {
    const char* What;
    std::vector<Diagnostic> Said;
    const char* Message;
};

class EmptyList : public ::testing::TestWithParam<MessageCase> {};

TEST_P(EmptyList, SaysWhyAndWhatToDo)
{
    EXPECT_EQ(EmptyListMessage(GetParam().Said).toStdString(), GetParam().Message);
}

const Diagnostic kSimulated{Cause::Simulated, "/srv/devices.ini", "The devices are simulated."};
const Diagnostic kNoIds{Cause::NoVendorIds, "/etc/skorvalin/TVRDEV.ini", "No USB vendor ID is set."};

INSTANTIATE_TEST_SUITE_P(Causes, EmptyList, ::testing::Values(
    MessageCase{"no vendor ID", {kNoIds},
                "No USB vendor ID is set, so no device is looked for.\nSet the maker's IDs as VendorIDs in the "
                "[USB] section of \"/etc/skorvalin/TVRDEV.ini\", then start the program again."},
    MessageCase{"no usable vendor ID",
                {{Cause::SettingsValuesIgnored, "/etc/skorvalin/TVRDEV.ini", "ignored VendorIDs=zz."}, kNoIds},
                "No usable USB vendor ID is set: ignored VendorIDs=zz.\nSet the maker's IDs as VendorIDs in the "
                "[USB] section of \"/etc/skorvalin/TVRDEV.ini\", then start the program again."},
    MessageCase{"settings unreadable",
                {{Cause::SettingsUnreadable, "/etc/skorvalin/TVRDEV.ini", "Cannot read it."}, kNoIds},
                "Cannot read it.\nMake it readable, then start the program again."},
    MessageCase{"vendor IDs set, nothing attached", {},
                "No device with the vendor IDs set in TVRDEV.ini is attached.\nPlug one in, then press Redetect."},
    MessageCase{"USB unavailable", {{Cause::UsbUnavailable, "", "USB cannot be used: No such device."}},
                "USB cannot be used: No such device.\nCheck that this computer's USB works, then press Redetect."},
    MessageCase{"simulated file unreadable",
                {kSimulated, {Cause::DeviceFileUnreadable, "/srv/devices.ini", "Cannot read the file."}},
                "Cannot read the file.\nCorrect the file that TVRDEV_SIMULATE names, then press Redetect."},
    MessageCase{"simulated file without devices", {kSimulated},
                "The simulated device file \"/srv/devices.ini\" lists no device.\n"
                "Add a [Device N] section to it, then press Redetect."}), skorvalin::test::CaseName());

TEST(DeviceDiagnostics, ARedetectionReplacesWhatEveryPassSaysAndKeepsTheRest)
{
    DeviceDiagnostics diagnostics;
    const DiagnosticSink say = diagnostics.Sink();
    const Diagnostic unreadable{Cause::DeviceFileUnreadable, "/srv/devices.ini", "Cannot read the file."};
    say(kSimulated);
    say(unreadable);
    say(unreadable);  // said again by the same pass: once is enough
    ASSERT_EQ(diagnostics.Current().size(), 2u);

    diagnostics.BeginRedetection();
    ASSERT_EQ(diagnostics.Current().size(), 1u);
    EXPECT_EQ(diagnostics.Current()[0].Cause, Cause::Simulated);
    say({Cause::TooManyDevices, "", "33 devices."});
    EXPECT_EQ(DiagnosticsText(diagnostics.Current()), "The devices are simulated.\n33 devices.");
}

}  // namespace
