/*
 * Tests how devices are detected, named and compared between scans. Most tests write a device file
 * into a test folder, open a SimulatedBus on it, run DetectDevices with a parsed catalogue and
 * compare the text of DeviceLine or DeviceLabel. A recording wrapper around the bus checks the
 * order of library calls, and a device file rewritten under an open bus checks redetection. The
 * turnover cases need no bus: they give two lists of identities to CompareScans and expect the
 * positions of arrivals and departures.
 */
#include "DeviceList.h"
#include "simulated/SimulatedBus.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/RecordingLibrary.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cerrno>
#include <string>
#include <vector>

using namespace skorvalin;

namespace {

// Parses catalogue text held in the test itself, so that a case can state its catalogue beside the
// line it expects.
std::vector<TKnownPIDData> Known(const std::string& catalogue)
{
    return ReadKnownPIDs(catalogue);
}

// Catalogue is complete, section headers included, while Device is only the body of a section
// whose header the test adds.
struct LineCase {
    const char* What;
    std::string Catalogue;
    std::string Device;  // the lines of [Device N] for N = 2
    std::string Line;
};

class DeviceLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DeviceLines, AreBuiltFromCatalogueAndDevice)
{
    const auto& c = GetParam();
    test::TestFolder folder;
    // The number in the section header is the index shown: the only device on this bus is listed
    // as Device #2, not #0.
    SimulatedBus bus(folder.Write("bus.ini", "[Device 2]\n" + c.Device));
    const auto listed = DetectDevices(bus, Known(c.Catalogue));
    // Asserted rather than expected, since listed[0] is read next and must exist.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(DeviceLine(listed[0]).toStdString(), c.Line) << c.What;
}

// The catalogue lookup compares the low 15 bits: 0x9234 and 0x51234 both reduce to 0x1234 and find
// Bridge, while 0x1634 differs in bit 10 and does not. For the same reason [1234] and [9234] are
// one product, and the later name wins. The blank test takes the whole number instead, so 0x18613
// is unknown although its low 16 bits are 8613. A product ID that could not be queried shows as
// 0000 and is not looked up, or it would be called Zero.
INSTANTIATE_TEST_SUITE_P(Lines, DeviceLines, ::testing::Values(
    LineCase{"product with its serial", "[1234]\nNom=Bridge", "ProductID=0x1234\nSerialNumber=0x0123456789ABCDEF",
             "Bridge (Device #2/SN: 0123 4567 89AB CDEF)"},
    LineCase{"serial with leading zeros", "[1234]\nNom=Bridge", "ProductID=0x1234\nSerialNumber=0xAB",
             "Bridge (Device #2/SN: 0000 0000 0000 00AB)"},
    LineCase{"failed serial query", "[1234]\nNom=Bridge", "ProductID=0x1234\nFailSerialNumber=5",
             "Bridge (Device #2/SN: <error>)"},
    LineCase{"blank device", "", "ProductID=0x8613", "Blank Device (Device #2)"},
    LineCase{"blank only in all 32 bits", "", "ProductID=0x18613", "Unknown PID [18613] (Device #2)"},
    LineCase{"catalogue names a blank device", "[8613]\nNom=Fresh", "ProductID=0x8613\nSerialNumber=1",
             "Fresh (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"unknown PID padded to four digits", "[1234]\nNom=Bridge", "ProductID=0x12",
             "Unknown PID [0012] (Device #2)"},
    LineCase{"unknown PID with more digits", "", "ProductID=0xABCDEF01", "Unknown PID [ABCDEF01] (Device #2)"},
    LineCase{"bit 15 takes no part", "[1234]\nNom=Bridge", "ProductID=0x9234\nSerialNumber=1",
             "Bridge (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"bits above 15 take no part", "[1234]\nNom=Bridge", "ProductID=0x51234\nSerialNumber=1",
             "Bridge (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"any of bits 0 to 14 differing", "[1234]\nNom=Bridge", "ProductID=0x1634",
             "Unknown PID [1634] (Device #2)"},
    LineCase{"the later of two matching sections wins", "[1234]\nNom=Low\n[9234]\nNom=High",
             "ProductID=0x1234\nSerialNumber=1", "High (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"a name is shown as it stands", "[1234]\nNom=<b>%2 &amp;</b>", "ProductID=0x1234\nSerialNumber=1",
             "<b>%2 &amp;</b> (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"failed product query lists an unknown product", "[0000]\nNom=Zero",
             "ProductID=0x1234\nFailQueryDeviceInfo=5", "Unknown PID [0000] (Device #2)"},
    // A name that is only a byte-order mark is the catalogue's name all the same.
    LineCase{"name of a mark alone, 8-bit file", "[1234]\nNom=\xEF\xBB\xBF", "ProductID=0x1234\nSerialNumber=1",
             "\xEF\xBB\xBF (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"name of a mark alone after the file's own", "\xEF\xBB\xBF[1234]\nNom=\xEF\xBB\xBF",
             "ProductID=0x1234\nSerialNumber=1", "\xEF\xBB\xBF (Device #2/SN: 0000 0000 0000 0001)"},
    LineCase{"name opening with a mark", "\xEF\xBB\xBF[1234]\nNom=\xEF\xBB\xBF" "Bridge",
             "ProductID=0x1234\nSerialNumber=1", "\xEF\xBB\xBF" "Bridge (Device #2/SN: 0000 0000 0000 0001)"}),
    skorvalin::test::CaseName());

// AskSerial decides whether EnsureSerial runs after detection, which matters for products that the
// catalogue does not know.
struct LabelCase {
    const char* What;
    std::string Device;  // the lines of [Device N] for N = 1
    bool AskSerial;      // as a program acting on the device does
    std::string Label;
};

class DeviceLabels : public ::testing::TestWithParam<LabelCase> {};

// Every program names the device it acts on from discovery's data, never
// from the list's line, with the serial number wherever it was read.
TEST_P(DeviceLabels, NameTheProductTheIndexAndTheSerialWhereverItWasAsked)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", "[Device 1]\n" + GetParam().Device));
    // The name has parentheses of its own, so a label cut out of a list line at the first
    // parenthesis would come out wrong.
    auto listed = DetectDevices(bus, Known("[1234]\nNom=Bridge (rev. 2)"));
    ASSERT_EQ(listed.size(), 1u);
    // Detection leaves the serial number of an unknown product unread; EnsureSerial fills it in
    // within the listed device itself, which is why the list is not const.
    if (GetParam().AskSerial)
        EnsureSerial(bus, listed[0]);
    EXPECT_EQ(DeviceLabel(listed[0]).toStdString(), GetParam().Label);
}

// A label has three forms: the digits if the serial number was read, "<error>" if reading failed,
// and no serial part if nobody asked. The last case shows that a failed product query does not
// keep the serial number from being read.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceLabels, ::testing::Values(
    LabelCase{"known product", "ProductID=0x1234\nSerialNumber=0xAB", false,
              "Bridge (rev. 2) (Device #1/SN: 0000 0000 0000 00AB)"},
    LabelCase{"unknown product whose serial reads", "ProductID=0x0777\nSerialNumber=0xAB", true,
              "Unknown PID [0777] (Device #1/SN: 0000 0000 0000 00AB)"},
    LabelCase{"unknown product not asked", "ProductID=0x0777\nSerialNumber=0xAB", false,
              "Unknown PID [0777] (Device #1)"},
    LabelCase{"serial that fails", "ProductID=0x8613\nFailSerialNumber=5", true, "Blank Device (Device #1/SN: <error>)"},
    LabelCase{"product ID that fails", "ProductID=0x1234\nSerialNumber=2\nFailQueryDeviceInfo=5", true,
              "Unknown PID [0000] (Device #1/SN: 0000 0000 0000 0002)"}), skorvalin::test::CaseName());

// The serial number has been asked for when the line is built, and still the line leaves it out:
// what decides is whether the catalogue knows the product, not whether the number is at hand.
TEST(DeviceLabels, TheListLineShowsTheSerialOfCatalogueProductsOnly)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", "[Device 1]\nProductID=0x0777\nSerialNumber=0xAB\n"));
    auto listed = DetectDevices(bus, {});
    ASSERT_EQ(listed.size(), 1u);
    EnsureSerial(bus, listed[0]);
    EXPECT_EQ(DeviceLine(listed[0]), "Unknown PID [0777] (Device #1)");
    EXPECT_EQ(SerialText(std::nullopt), "<error>");
}

TEST(Discovery, QueriesDevicesInRisingIndexOneAtATime)
{
    test::TestFolder folder;
    // The sections stand in the order 3, 1, 30, so a list in file order would fail the
    // expectations below.
    SimulatedBus bus(folder.Write("bus.ini", "[Device 3]\nProductID=0x1234\nSerialNumber=3\n"
                                             "[Device 1]\nProductID=0x1234\nSerialNumber=1\n"
                                             "[Device 30]\nProductID=0x0042\n"));
    test::RecordingLibrary library(bus);
    const auto listed = DetectDevices(library, Known("[1234]\nNom=Bridge"));

    // The product query comes first because its answer decides the next call: 1 and 3 are Bridges
    // and are asked for their serial number, while 30 has product 0042, which the catalogue does
    // not hold, and is not.
    EXPECT_EQ(library.Calls, (std::vector<std::string>{
                                 "GetDevices", "QueryDeviceInfo(1)", "GetDeviceSerialNumber(1)",
                                 "QueryDeviceInfo(3)", "GetDeviceSerialNumber(3)", "QueryDeviceInfo(30)"}));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Entry.DeviceIndex, 1);
    EXPECT_EQ(listed[1].Entry.DeviceIndex, 3);
    EXPECT_EQ(listed[2].Entry.DeviceIndex, 30);
    EXPECT_EQ(listed[2].Entry.PID, 0x42u);
}

TEST(Discovery, FailedQueryNeverShowsThePreviousProduct)
{
    test::TestFolder folder;
    // Both devices have product 0x1234, and the first query succeeds. A product ID carried over
    // from device 0 would therefore list device 1 as a Bridge.
    SimulatedBus bus(folder.Write("bus.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=1\n"
                                             "[Device 1]\nProductID=0x1234\nFailQueryDeviceInfo=19\n"));
    const auto listed = DetectDevices(bus, Known("[1234]\nNom=Bridge"));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(DeviceLine(listed[1]), "Unknown PID [0000] (Device #1)");
    EXPECT_EQ(listed[1].Entry.PID, 0u);
    // The product ID reads 0 after the failure, so the failure itself has to be told by
    // ProductIdKnown and by the status, which keeps the error number of the query.
    EXPECT_FALSE(listed[1].ProductIdKnown());
    EXPECT_EQ(listed[1].QueryStatus, StatusCode(ENODEV));
}

// After a redetection the list is the devices attached now, whatever the
// library remembered of the earlier ones.
TEST(Discovery, RedetectionFindsTheDevicesAttachedNow)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=1\n"
                                             "[Device 5]\nProductID=0x0777\n"));
    const auto known = Known("[1234]\nNom=Bridge");
    ASSERT_EQ(DetectDevices(bus, known).size(), 2u);
    // The file changes under a bus that is already open. ForgetDevices has to come between the
    // change and the second detection, as that is the step under test.
    folder.Write("bus.ini", "[Device 5]\nProductID=0x0777\n[Device 9]\nProductID=0x1234\nSerialNumber=2\n");
    ForgetDevices(bus);
    QStringList lines;
    for (const ListedDevice& device : DetectDevices(bus, known))
        lines << DeviceLine(device);
    // Device 0 is gone, 5 stayed and 9 is new; the indexes are those of the new file and are not
    // closed up.
    EXPECT_EQ(lines, (QStringList{"Unknown PID [0777] (Device #5)", "Bridge (Device #9/SN: 0000 0000 0000 0002)"}));
}

// A given name wins even over the blank product ID, and a name made of U+FEFF alone still counts
// as given. Without a name, the ID is padded to four digits but not cut: 0x12345 keeps its five.
TEST(ProductTexts, NeedNoListedDevice)
{
    EXPECT_EQ(ProductText(0x8613), "Blank Device");
    EXPECT_EQ(ProductText(0x0777), "Unknown PID [0777]");
    EXPECT_EQ(ProductText(0x12345), "Unknown PID [12345]");
    EXPECT_EQ(ProductText(0x8613, QString("Fresh")), "Fresh");
    EXPECT_EQ(ProductText(0x1234, QString(QChar(0xFEFF))), QString(QChar(0xFEFF)));
}

// Devices are told apart by identity, so that the ones that stay are neither
// arrivals nor departures, however the bus numbers them; two that look
// alike are two devices.
struct TurnoverCase {
    const char* What;
    std::vector<DeviceIdentity> Before;
    std::vector<DeviceIdentity> After;
    // Positions in After, in rising order.
    std::vector<std::size_t> Arrived;
    // Positions in Before, in rising order.
    std::vector<std::size_t> Left;
};

// The fields are product ID, serial number and location. The two products with a serial number are
// recognised by it, while the blank devices have none and are told apart by their port.
const DeviceIdentity kBridge{0x1234, 0xAB, {}};
const DeviceIdentity kAnalyser{0x2001, 0xCD, {}};
const DeviceIdentity kBlankAtPort2{0x8613, std::nullopt, "USB bus 1, port 2"};
const DeviceIdentity kBlankAtPort3{0x8613, std::nullopt, "USB bus 1, port 3"};
// Has the serial number of kBridge but no product ID, and must count as another device: the last
// case expects one arrival and one departure.
const DeviceIdentity kUnqueriedBridge{std::nullopt, 0xAB, {}};

class Turnover : public ::testing::TestWithParam<TurnoverCase> {};

TEST_P(Turnover, CountsEachDeviceOnce)
{
    const DeviceTurnover turnover = CompareScans(GetParam().Before, GetParam().After);
    EXPECT_EQ(turnover.Arrived, GetParam().Arrived);
    EXPECT_EQ(turnover.Left, GetParam().Left);
}

// Equal identities are paired from the front, so the surplus is the last twin. With Bridge,
// Analyser, Bridge before and Analyser, Bridge after, the Bridge at 0 pairs with the one at 1 and
// the Bridge at 2 has left. Arrivals work the same way: the Bridge at 0 is taken as the known one
// and the Bridge at 2 as new.
INSTANTIATE_TEST_SUITE_P(Looks, Turnover, ::testing::Values(
    TurnoverCase{"nothing changes", {kBridge, kAnalyser}, {kBridge, kAnalyser}, {}, {}},
    TurnoverCase{"renumbered", {kBridge, kAnalyser}, {kAnalyser, kBridge}, {}, {}},
    TurnoverCase{"a twin arrives while the first stays", {kBridge}, {kBridge, kBridge}, {1}, {}},
    TurnoverCase{"a twin arrives before the first", {kAnalyser, kBridge}, {kBridge, kAnalyser, kBridge}, {2}, {}},
    TurnoverCase{"one of two twins leaves", {kBridge, kAnalyser, kBridge}, {kAnalyser, kBridge}, {}, {2}},
    TurnoverCase{"both twins leave", {kBridge, kBridge}, {}, {}, {0, 1}},
    TurnoverCase{"twins renumbered with another", {kBridge, kAnalyser, kBridge}, {kAnalyser, kBridge, kBridge}, {}, {}},
    TurnoverCase{"a third twin arrives", {kBridge, kBridge}, {kBridge, kBridge, kBridge}, {2}, {}},
    TurnoverCase{"without serial, the same port", {kBlankAtPort2}, {kBlankAtPort2}, {}, {}},
    TurnoverCase{"without serial, moved to another port", {kBlankAtPort2}, {kBlankAtPort3}, {0}, {0}},
    TurnoverCase{"without serial, a second one plugged in", {kBlankAtPort2}, {kBlankAtPort3, kBlankAtPort2}, {0}, {}},
    TurnoverCase{"without serial or location, twins", {DeviceIdentity{0x8613, {}, {}}},
                 {DeviceIdentity{0x8613, {}, {}}, DeviceIdentity{0x8613, {}, {}}}, {1}, {}},
    TurnoverCase{"the product ID no longer queried", {kBridge}, {kUnqueriedBridge}, {0}, {0}}), skorvalin::test::CaseName());

}  // namespace
