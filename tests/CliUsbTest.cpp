// skorvalin-cli over the USB backend and umockdev's emulated devices: in-process
// where the library's answers matter, and end to end where the program's own
// start and libusb's hotplug notification do.

#include "Commands.h"
#include "DiagnosticPrinter.h"
#include "usb/UsbBus.h"
#include "Watch.h"
#include "emulation/UsbTestbed.h"
#include "support/CliProcess.h"
#include "support/ForwardingLibrary.h"
#include "support/JsonSchema.h"
#include "support/NoDeviceChanges.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace skorvalin;
using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

// Checks list, set, get-speed and watch against emulated USB devices, comparing what the command
// reports with what each device ends up holding. One fixture builds a UsbBus inside the test and
// captures both text streams; the other starts the built program and reads its output line by
// line. In both, devices are plugged into a testbed that the test keeps, so their speed byte or
// opening count can be read back afterwards. Devices that must be found at start are plugged in
// before the bus is opened or the program is started.
constexpr std::uint16_t kMakerVendor = 0xABCD;
// The vendor ID is the same hexadecimal number as kMakerVendor, so the emulated devices count as
// the maker's; change one and the other must follow.
constexpr char kSettings[] = "[USB]\nVendorIDs=abcd\nTimeoutMs=200\n";
// The section name is the product ID that Bridge() gives, which is how the watch test comes to
// expect "Bridge" as productName.
constexpr char kCatalogue[] = "[1234]\nNom=Bridge\n";

// The serial number becomes sixteen upper-case hexadecimal digits, zero-padded, so 0xF gives
// "000000000000000F"; the buffer has one more byte for the terminator. The speed byte starts at
// 0x00, so a later 0x80 proves that a write arrived.
DeviceModel Bridge(int serial)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016X", serial);
    return {kMakerVendor, 0x1234, std::string(text), 0x00};
}

// The testbed comes first and goes last: libusb must start after it and end before it.
class CliOverUsb : public ::testing::Test {
protected:
    // The commands in-process on a USB backend opened now.
    template <class Command>
    ExitStatus Run(Command command, const std::string& settings = kSettings)
    {
        OutText.clear();
        ErrText.clear();
        QTextStream out(&OutText), err(&ErrText);
        DiagnosticPrinter diagnostics(err);
        // The bus is opened here and not in the fixture's set-up, so a test plugs in its devices
        // first and then calls Run.
        Bus = std::make_unique<UsbBus>(Folder.Write("TVRDEV.ini", settings), diagnostics.Sink());
        const ExitStatus status = command(*Bus, diagnostics, out, err);
        out.flush();
        err.flush();
        return status;
    }

    // Members are destroyed in reverse order of declaration, so Bus is gone before Folder and
    // Testbed; keep this one at the top.
    UsbTestbed Testbed;
    TestFolder Folder;
    std::unique_ptr<UsbBus> Bus;
    QString OutText;
    QString ErrText;
};

TEST_F(CliOverUsb, SetAllPastThirtyTwoDevicesSetsThoseItReachesAndFails)
{
    std::vector<EmulatedDevice*> devices;
    // One device more than the limit, with serial numbers 1 to kMaxDevices + 1, so exactly one
    // must be left out.
    for (int serial = 1; serial <= kMaxDevices + 1; ++serial)
        devices.push_back(&Testbed.Plug(Bridge(serial)));
    const ExitStatus status = Run([](DeviceLibrary& bus, DiagnosticPrinter& diagnostics, QTextStream& out, QTextStream& err) {
        return Commands(bus, {}, diagnostics, out, err).SetSpeed({std::nullopt, std::nullopt, true}, 0x80, false);
    });
    EXPECT_EQ(status, kFailed);
    EXPECT_EQ(OutText.count("set to 0x80"), kMaxDevices) << OutText.toStdString();
    // Reads the devices themselves, so a printed success without a write would show. Which device
    // was left out is not checked.
    EXPECT_EQ(std::count_if(devices.begin(), devices.end(), [](const EmulatedDevice* d) { return d->SpeedMode() == 0x80; }),
              kMaxDevices);
    EXPECT_TRUE(ErrText.contains("not every attached device could be reached")) << ErrText.toStdString();
}

TEST_F(CliOverUsb, EmptyListWithVendorIdsSetSaysNoDeviceIsAttached)
{
    const ExitStatus status = Run([](DeviceLibrary& bus, DiagnosticPrinter& diagnostics, QTextStream& out, QTextStream& err) {
        return Commands(bus, {}, diagnostics, out, err).List(false, false);
    });
    EXPECT_EQ(status, kSucceeded);
    EXPECT_TRUE(ErrText.contains("no devices are listed. No device with the vendor IDs set in ")) << ErrText.toStdString();
    EXPECT_TRUE(ErrText.contains(" is attached. Plug one in, then run the command again.")) << ErrText.toStdString();
    // The settings already name a vendor ID, so advice to set one would mislead the user.
    EXPECT_FALSE(ErrText.contains("VendorIDs in the [USB] section")) << ErrText.toStdString();
}

// The device leaves the bus as its write is sent, and another takes its
// place at once: the write must not reach the one that came.
class UnplugAtWrite final : public ForwardingLibrary {
public:
    UnplugAtWrite(DeviceLibrary& inner, UsbTestbed& testbed, EmulatedDevice& device, DeviceModel replacement)
        : ForwardingLibrary(inner), Testbed(testbed), Device(device), Replacement(std::move(replacement))
    {
    }

    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint32_t dataSize, const std::uint8_t* data) override
    {
        Testbed.Unplug(Device);
        Replaced = &Testbed.Plug(Replacement);
        // The index is passed on unchanged although its device has just gone, so the bus below has
        // to notice that itself.
        return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data);
    }

    // Stays null until a write comes through, which lets the test tell a write that was refused
    // from one that was never sent.
    const EmulatedDevice* Replaced = nullptr;

private:
    UsbTestbed& Testbed;
    EmulatedDevice& Device;
    DeviceModel Replacement;
};

TEST_F(CliOverUsb, WatchReportsADeviceUnpluggedMidWrite)
{
    EmulatedDevice& device = Testbed.Plug(Bridge(7));
    const EmulatedDevice* replaced = nullptr;
    const ExitStatus status = Run([&](DeviceLibrary& bus, DiagnosticPrinter& diagnostics, QTextStream& out, QTextStream& err) {
        UnplugAtWrite library(bus, Testbed, device, Bridge(8));
        NoDeviceChanges changes;
        // A count of 1 ends the run after the failed device, so the wrapper is not asked to unplug
        // the same device twice.
        const ExitStatus ran = Watch(library, changes, {}, diagnostics, out, err, {0x80, 1, false, false}).Run(-1);
        // The wrapper ends with this lambda, so the pointer is copied out; the device it points to
        // belongs to the testbed and is still there for the check.
        replaced = library.Replaced;
        return ran;
    });
    EXPECT_EQ(status, kFailed);
    EXPECT_TRUE(OutText.contains("write failed: ERROR 19: No such device")) << OutText.toStdString();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->SpeedMode(), 0x00);
}

// The built program under the preload that this test runs with; its devices
// are answered by this process.
class CliProgramOverUsb : public ::testing::Test {
protected:
    void SetUp() override { Program.Folder().Write("TVRDEV.ini", kSettings); }

    UsbTestbed Testbed;
    CliCopy Program{kCatalogue};
};

TEST_F(CliProgramOverUsb, UsageErrorOpensNoDevice)
{
    const EmulatedDevice& device = Testbed.Plug(Bridge(1));
    const CliResult result = Program.Run({"get-speed", "--serial", "12"});
    EXPECT_EQ(result.Exit, 2);
    // A device is attached, so zero openings means the command line was refused before the program
    // touched the bus.
    EXPECT_EQ(device.Openings(), 0);
}

TEST_F(CliProgramOverUsb, WatchSetsDevicesAsTheyArePluggedInAndUnplugged)
{
    EmulatedDevice& stalling = Testbed.Plug(Bridge(0xF));
    // Set before the program starts, so its first write meets the stall; the error comes back as
    // "Broken pipe".
    stalling.SetFault(DeviceFault::Stall);
    QProcess process;
    Program.Start(process, {"watch", "--set", "full", "--json", "--count", "3"});
    // Waits for the next output line and checks it against the schema. If none comes, the empty
    // object makes the caller's checks fail on empty values.
    auto next = [&process] {
        const auto line = NextLine(process, QProcess::StandardOutput);
        EXPECT_TRUE(line) << "no line came";
        if (!line)
            return QJsonObject();
        ExpectMatchesSchema(QByteArray::fromStdString(*line), "watch");
        return QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
    };
    QJsonObject line = next();
    EXPECT_EQ(line["event"].toString(), "failed");
    EXPECT_EQ(line["error"].toObject()["text"].toString(), "Broken pipe");

    // Plugged only once the program listens, or the arrival would pass unseen.
    auto messages = NextLine(process, QProcess::StandardError);
    while (messages && messages->find("watching for devices") == std::string::npos)
        messages = NextLine(process, QProcess::StandardError);
    // Stops the test here, since a device plugged in now might never be announced and each later
    // wait would be for nothing.
    ASSERT_TRUE(messages) << "watch never started watching";

    EmulatedDevice& first = Testbed.Plug(Bridge(1));
    line = next();
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["serialNumber"].toString(), "0000000000000001");
    EXPECT_EQ(line["productName"].toString(), "Bridge");
    EXPECT_EQ(first.SpeedMode(), 0x80);

    Testbed.Unplug(first);
    line = next();
    EXPECT_EQ(line["event"].toString(), "left");
    EXPECT_EQ(line["serialNumber"].toString(), "0000000000000001");

    // The same serial number on a fresh device whose byte is 0x00 again, so 0x80 below shows a
    // second write and not a leftover from the first.
    const EmulatedDevice& again = Testbed.Plug(Bridge(1));
    line = next();
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(again.SpeedMode(), 0x80);

    line = next();
    EXPECT_EQ(line["event"].toString(), "summary");
    // The stalled device and the two arrivals make 3, which meets --count and ends the program
    // unprompted; the "left" event is not counted. The one failure makes the exit status 1.
    EXPECT_EQ(line["handled"].toInt(), 3);
    EXPECT_EQ(line["failed"].toInt(), 1);
    EXPECT_EQ(Finish(process).Exit, 1);
}

}  // namespace
