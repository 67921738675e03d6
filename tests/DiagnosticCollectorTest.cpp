// The one set of rules by which the window and the CLI keep what the device
// library says: what is new, and what still holds after a scan.

#include "Diagnostics.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace skorvalin;

namespace {

using Cause = DiagnosticCause;

const Diagnostic kSimulated{Cause::Simulated, "/srv/devices.ini", "The devices are simulated."};
const Diagnostic kUnreadable{Cause::DeviceFileUnreadable, "/srv/devices.ini", "Cannot read the device file."};
const Diagnostic kIgnored{Cause::DeviceFileIgnored, "/srv/devices.ini", "Ignored FailWrte=13."};
const Diagnostic kIgnoredOther{Cause::DeviceFileIgnored, "/srv/devices.ini", "Ignored [Devce 1]."};

// One step: a message said, or nullptr for the start of a scan.
struct Step {
    const Diagnostic* Said;
    bool New = false;  // whether the collector takes it as new
};

struct CollectorCase {
    const char* What;
    std::vector<Step> Steps;
    std::vector<std::string> Current;  // the texts held at the end
};

class Collector : public ::testing::TestWithParam<CollectorCase> {};

TEST_P(Collector, TellsWhatIsNewAndHoldsWhatTheLatestScanSaid)
{
    DiagnosticCollector collector;
    for (std::size_t step = 0; step < GetParam().Steps.size(); ++step) {
        const Step& each = GetParam().Steps[step];
        if (!each.Said)
            collector.BeginScan();
        else
            EXPECT_EQ(collector.Take(*each.Said), each.New) << "step " << step;
    }
    std::vector<std::string> current;
    for (const Diagnostic& diagnostic : collector.Current())
        current.push_back(diagnostic.Text);
    EXPECT_EQ(current, GetParam().Current);
}

INSTANTIATE_TEST_SUITE_P(Scans, Collector, ::testing::Values(
    CollectorCase{"said at opening, kept through every scan",
                  {{&kSimulated, true}, {&kSimulated, false}, {nullptr}, {nullptr}},
                  {kSimulated.Text}},
    CollectorCase{"repeated at every scan, new only the first time",
                  {{&kUnreadable, true}, {nullptr}, {&kUnreadable, false}, {nullptr}, {&kUnreadable, false}},
                  {kUnreadable.Text}},
    CollectorCase{"said twice by one scan, kept once", {{&kIgnored, true}, {&kIgnored, false}}, {kIgnored.Text}},
    CollectorCase{"gone from the latest scan, no longer held", {{&kSimulated, true}, {&kUnreadable, true}, {nullptr}},
                  {kSimulated.Text}},
    CollectorCase{"back after a scan without it, new again",
                  {{&kUnreadable, true}, {nullptr}, {nullptr}, {&kUnreadable, true}},
                  {kUnreadable.Text}},
    CollectorCase{"other words of the same cause, new",
                  {{&kIgnored, true}, {nullptr}, {&kIgnoredOther, true}, {&kIgnored, false}},
                  {kIgnoredOther.Text, kIgnored.Text}}),
    test::CaseName());

}  // namespace
