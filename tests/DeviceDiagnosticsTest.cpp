/*
 * Checks that messages said through the sink are held once each, and that starting a redetection
 * drops the unreadable-file message but keeps the one about simulated devices.
 */
#include "DeviceDiagnostics.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace skorvalin;
using namespace skorvalin::app;

namespace {

using Cause = DiagnosticCause;

const Diagnostic kSimulated{Cause::Simulated, "/srv/devices.ini", "The devices are simulated."};

TEST(DeviceDiagnostics, ARedetectionReplacesWhatEveryPassSaysAndKeepsTheRest)
{
    DeviceDiagnostics diagnostics;
    const DiagnosticSink say = diagnostics.Sink();
    const Diagnostic unreadable{Cause::DeviceFileUnreadable, "/srv/devices.ini", "Cannot read the file."};
    say(kSimulated);
    say(unreadable);
    say(unreadable);  // said again by the same pass: once is enough
    ASSERT_EQ(diagnostics.Current().size(), 2u);

    // From here the unreadable-file message counts again only if a pass repeats it; this one says
    // something else, so the final text has two lines.
    diagnostics.BeginRedetection();
    ASSERT_EQ(diagnostics.Current().size(), 1u);
    EXPECT_EQ(diagnostics.Current()[0].Cause, Cause::Simulated);
    say({Cause::TooManyDevices, "", "33 devices."});
    EXPECT_EQ(DiagnosticsText(diagnostics.Current()), "The devices are simulated.\n33 devices.");
}

}  // namespace
