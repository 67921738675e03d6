/*
 * Drives the window with emulated USB devices and checks the list, the log, the buttons and the
 * byte held by the device itself. A test plugs devices into the testbed, opens the window on a bus
 * that reads a settings file with vendor ID abcd, and then clicks, plugs or unplugs. Changes
 * travel from the testbed through libusb to the window, so tests wait in two stages: until libusb
 * counts the expected devices, and until the window has gone idle. The testbed has to outlive the
 * bus, and the bus has to outlive the window.
 */
#include "usb/UsbBus.h"

#include <libusb.h>
#include "emulation/UsbTestbed.h"
#include "support/FollowsDevicesScenarios.h"
#include "support/WindowFixture.h"

#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QTest>

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

using namespace skorvalin;
using namespace skorvalin::app;
using namespace skorvalin::test;

namespace {

// Counts the devices of any vendor that libusb knows at this moment. A negative result is an error
// code and counts as 0; the list pointer is then still null, which the freeing call accepts.
std::size_t LibusbDeviceCount(libusb_context* context)
{
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    // The 1 also drops the reference that the list holds on each device, so polling in a loop
    // leaves none behind.
    libusb_free_device_list(list, 1);
    return std::size_t(std::max<ssize_t>(count, 0));
}

// The shared scenarios on emulated USB devices, through the real libusb.
class EmulatedUsbDevices {
public:
    void Open(BackendContext& context, const std::vector<PluggedDevice>& devices)
    {
        // The devices are attached before the bus is made, so the window finds them in its first
        // scan and not as later arrivals.
        for (const auto& device : devices)
            Plug(device);
        Usb = std::make_unique<UsbBus>(context.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=50\n"),
                                       context.Sink);
        context.OpenWindow(*Usb, WatchDeviceChanges(*Usb, context.Sink));
    }

    void Plug(const PluggedDevice& device)
    {
        // The serial number is written as 16 hexadecimal digits: 26 becomes 000000000000001A. The
        // address kept here points to a device that the testbed owns.
        Plugged[device.Serial] = &Testbed.Plug(
            {0xABCD, 0x1234, QStringLiteral("%1").arg(device.Serial, 16, 16, QChar(u'0')).toUpper().toStdString(),
             device.SpeedMode});
    }

    void Unplug(std::uint64_t serial)
    {
        // The device is looked up before its entry is erased, and the entry must go, as its
        // pointer is of no use once the device is unplugged. A serial number that was not plugged
        // in makes at() throw.
        Testbed.Unplug(*Plugged.at(serial));
        Plugged.erase(serial);
    }

    bool WaitUntilTheLibraryKnows(std::size_t devices) const
    {
        const QDeadlineTimer deadline(kEventDeadlineMs);
        // The wait sleeps and does not run Qt's event loop, so the window cannot react in the
        // meantime.
        while (LibusbDeviceCount(Usb->LibusbContext()) != devices) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Asks the emulated device and not the window or the library, so a write that got lost on the
    // way would show.
    std::uint8_t SpeedModeOf(std::uint64_t serial) const { return Plugged.at(serial)->SpeedMode(); }

private:
    UsbTestbed Testbed;
    std::unique_ptr<UsbBus> Usb;  // goes before the devices it uses
    std::map<std::uint64_t, EmulatedDevice*> Plugged;
};

}  // namespace

namespace skorvalin::test {
INSTANTIATE_TYPED_TEST_SUITE_P(EmulatedUsb, FollowsDevices, EmulatedUsbDevices);
}  // namespace skorvalin::test

namespace {

// The whole program over an emulated device, through the real libusb.
class UsbWindow : public WindowFixture {
protected:
    void OpenOnUsb()
    {
        Usb = std::make_unique<UsbBus>(Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=50\n"),
                                       Diagnostics.Sink());
        // Devices plugged in before this call are in the first list; later ones reach the window
        // through the watcher.
        OpenOn(*Usb, kTestCatalogue, WatchDeviceChanges(*Usb, Diagnostics.Sink()));
    }

    void TearDown() override
    {
        // The base class takes its part down while the bus still exists. Left to the destructors,
        // the bus would go before the members of WindowFixture, since a derived class's members
        // are destroyed first.
        WindowFixture::TearDown();
        Usb.reset();
    }

    // Until the list shows these lines, and still shows them once the window is idle.
    bool WaitForLines(const QStringList& lines)
    {
        const bool shown = QTest::qWaitFor([&] { return Lines("DeviceList") == lines; }, kEventDeadlineMs);
        // A rebuild may still be pending when the lines first match, so they are compared again
        // after it had its chance to run.
        RunUntilIdle();
        // This check prints the difference; the returned value lets the caller stop with
        // ASSERT_TRUE.
        EXPECT_EQ(Lines("DeviceList"), lines);
        return shown && Lines("DeviceList") == lines;
    }

    std::size_t LibusbDevices() const { return LibusbDeviceCount(Usb->LibusbContext()); }

    // libusb has taken in this many devices' arrivals, and has told whom it tells.
    bool WaitUntilLibusbKnows(std::size_t devices)
    {
        // Unlike the wait below, this one runs the event loop, so the window may rebuild its list
        // while libusb catches up.
        const bool known = QTest::qWaitFor([&] { return LibusbDevices() == devices; }, kEventDeadlineMs);
        RunUntilIdle();
        return known;
    }

    // libusb has taken in the arrivals and departures that leave this many
    // devices, while the window's event loop stands still: the window hears
    // of them only when it next checks for changes, whenever the arrivals came.
    bool WaitUntilLibusbKnowsUnseen(std::size_t devices) const
    {
        const QDeadlineTimer deadline(kEventDeadlineMs);
        while (LibusbDevices() != devices) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Counts the recorded ClearDevices calls as redetections. Tests clear the record after
    // opening, or the first scan could be counted too.
    std::size_t Redetections() const { return Library->CallsTo("ClearDevices").size(); }
    static DeviceModel Bridge(int serial, std::uint8_t speedMode = 0x00)
    {
        return {0xABCD, 0x1234, QStringLiteral("%1").arg(serial, 16, 16, QChar(u'0')).toUpper().toStdString(), speedMode};
    }

    bool FullShown() const { return Button("SetFullButton")->isVisible(); }
    bool NormalShown() const { return Button("SetNormalButton")->isVisible(); }

    UsbTestbed Testbed;
    std::unique_ptr<UsbBus> Usb;
};

TEST_F(UsbWindow, ListsTheDeviceAndChangesItsSpeedMode)
{
    EmulatedDevice& device = Testbed.Plug({0xABCD, 0x1234, "0000001A2B3C4D5E", 0x00});
    OpenOnUsb();
    EXPECT_EQ(Lines("DeviceList"), QStringList{"Bridge (Device #0/SN: 0000 001A 2B3C 4D5E)"});
    RunUntilIdle();
    // The button offers the change that is still possible: at 0x00 the Full button is shown, at
    // 0x80 the Normal button.
    EXPECT_TRUE(FullShown());
    EXPECT_FALSE(NormalShown());

    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    EXPECT_EQ(device.SpeedMode(), 0x80);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!"}));
    RunUntilIdle();
    EXPECT_FALSE(FullShown());
    EXPECT_TRUE(NormalShown());
}

TEST_F(UsbWindow, AStallIsLoggedWithTheSystemsText)
{
    // This text is no hexadecimal number, so the line shows <error> for the serial number, yet the
    // device can still be selected and written.
    EmulatedDevice& device = Testbed.Plug({0xABCD, 0x1234, "not a serial", 0x00});
    OpenOnUsb();
    EXPECT_EQ(Lines("DeviceList"), QStringList{"Bridge (Device #0/SN: <error>)"});
    // The fault is set after the window has opened, so that it meets the write and not the
    // listing.
    device.SetFault(DeviceFault::Stall);
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    // A stalled transfer is a pipe error to libusb; 32 is EPIPE, which Linux words as "Broken
    // pipe".
    EXPECT_EQ(Lines("LogList"), QStringList{"Writing Configuration: ERROR 32: Broken pipe"});
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(device.SpeedMode(), 0x00);
}

TEST_F(UsbWindow, AWriteTheDeviceAcknowledgesButDoesNotTakeIsAFailure)
{
    EmulatedDevice& device = Testbed.Plug({0xABCD, 0x1234, "0000001A2B3C4D5E", 0x00});
    OpenOnUsb();
    RunUntilIdle();
    device.SetFault(DeviceFault::KeepsByte);
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    // The write looks like a success at first. The mismatch comes out when the window goes idle
    // and reads the byte back: 0x80 was sent, 0x00 is still there, and EIO stands for it in the
    // log.
    RunUntilIdle();
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!",
                                             "Reading back: ERROR 5: Input/output error (wrote 0x80, the device holds 0x00)"}));
    EXPECT_EQ(Form->FirstError(), StatusCode(EIO));
    EXPECT_EQ(device.SpeedMode(), 0x00);
    EXPECT_TRUE(FullShown());  // the buttons show what the device holds
    EXPECT_FALSE(NormalShown());
}

TEST_F(UsbWindow, ALineTellsWhereItsDeviceIsAttached)
{
    Testbed.Plug({0xABCD, 0x1234, "0000001A2B3C4D5E", 0x80});
    OpenOnUsb();
    RunUntilIdle();
    // Bus and port numbers vary, so just their form is checked: a port such as 2, or a chain such
    // as 2.4.1 for a device behind hubs.
    const QRegularExpression description(QStringLiteral(
        "^Bridge \\(Device #0/SN: 0000 001A 2B3C 4D5E\\)\nLocation: USB bus \\d+, port \\d+(\\.\\d+)*\n"
        "Speed mode: 0x80 \\(full speed only\\)$"));
    EXPECT_TRUE(LineDescription("DeviceList", 0).contains(description)) << LineDescription("DeviceList", 0).toStdString();
}

// The diagnostics of a scan for devices hold until the next scan.
TEST_F(UsbWindow, TheNoteOfTooManyDevicesGoesWithARedetectionThatFindsNoMore)
{
    std::vector<EmulatedDevice*> devices;
    // Plugs in one device more than the list takes: 33 are attached and 32 are shown.
    for (int serial = 1; serial <= kMaxDevices + 1; ++serial)
        devices.push_back(&Testbed.Plug({0xABCD, 0x1234, QStringLiteral("%1").arg(serial, 16, 16, QChar(u'0')).toStdString(), 0}));
    OpenOnUsb();
    EXPECT_EQ(List("DeviceList")->count(), kMaxDevices);
    const auto messages = [this] { return Accessible(List("DeviceList"))->text(QAccessible::Description); };
    EXPECT_TRUE(messages().contains("33 of the maker's devices are attached")) << messages().toStdString();
    // Leaves 32 devices, which just fit, so the list keeps its length while the note has to go.
    Testbed.Unplug(*devices.back());
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    EXPECT_EQ(List("DeviceList")->count(), kMaxDevices);
    EXPECT_FALSE(messages().contains("maker's devices are attached")) << messages().toStdString();
}

// A hub with four devices: one redetection, not four. The window has taken
// in the first arrival when the other three come, before it has rebuilt the
// list, however long they take to come: a click then is dropped, and the
// window checks for changes to drop it.
TEST_F(UsbWindow, FourDevicesPluggedInAtOnceAreOneRedetection)
{
    Testbed.Plug(Bridge(9));
    OpenOnUsb();
    RunUntilIdle();
    Library->Calls.clear();
    Testbed.Plug(Bridge(1));
    ASSERT_TRUE(WaitUntilLibusbKnowsUnseen(2));
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    EXPECT_TRUE(Lines("LogList").isEmpty());
    for (const int serial : {2, 3, 4})
        Testbed.Plug(Bridge(serial));
    // Five are the device present from the start, the one plugged in before the click and these
    // three.
    ASSERT_TRUE(WaitUntilLibusbKnowsUnseen(5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return List("DeviceList")->count() == 5; }, kEventDeadlineMs));
    ASSERT_TRUE(WaitUntilLibusbKnows(5));
    EXPECT_TRUE(Library->CallsTo("GenericVendorWrite").empty());
    EXPECT_EQ(Redetections(), 1u);
    EXPECT_TRUE(Accessible(List("DeviceList"))->text(QAccessible::Description).endsWith(": 4 devices were plugged in"));
}

TEST_F(UsbWindow, AnotherVendorsDeviceRebuildsNothing)
{
    Testbed.Plug(Bridge(1));
    OpenOnUsb();
    Library->Calls.clear();
    Testbed.Plug({0x1111, 0x1234, "0000000000000009", 0});
    // libusb counts devices of other vendors as well, so reaching 2 proves that the arrival was
    // taken in before the zero below is checked.
    ASSERT_TRUE(WaitUntilLibusbKnows(2));
    EXPECT_EQ(Redetections(), 0u);
}

// The bus numbers the devices that stay anew: the note counts devices, not lines.
TEST_F(UsbWindow, AfterTheBusNumbersTheDevicesAnewTheNoteCountsWhatReallyCameAndWent)
{
    for (const int serial : {1, 2})
        Testbed.Plug(Bridge(serial));
    // The device plugged in last is listed first, so removing it moves the other two from indexes
    // 1 and 2 to 0 and 1.
    EmulatedDevice& listedFirst = Testbed.Plug(Bridge(3));
    OpenOnUsb();
    ASSERT_EQ(Lines("DeviceList"), (QStringList{"Bridge (Device #0/SN: 0000 0000 0000 0003)",
                                                  "Bridge (Device #1/SN: 0000 0000 0000 0002)",
                                                  "Bridge (Device #2/SN: 0000 0000 0000 0001)"}));
    // Row 2 holds serial number 1. After the unplugging it must be selected at row 1, found by its
    // serial number and not by its old row.
    List("DeviceList")->setCurrentRow(2);
    RunUntilIdle();

    Testbed.Unplug(listedFirst);
    ASSERT_TRUE(WaitForLines({"Bridge (Device #0/SN: 0000 0000 0000 0002)", "Bridge (Device #1/SN: 0000 0000 0000 0001)"}));
    const QString messages = Accessible(List("DeviceList"))->text(QAccessible::Description);
    // Both remaining lines have changed their text, yet the note has to speak of one device
    // unplugged and none plugged in.
    EXPECT_TRUE(messages.contains(QRegularExpression("(^|\n)Rebuilt at \\d\\d:\\d\\d:\\d\\d: a device was unplugged$")))
        << messages.toStdString();
    EXPECT_EQ(List("DeviceList")->currentRow(), 1);
    EXPECT_EQ(List("DeviceList")->currentItem()->text(), "Bridge (Device #1/SN: 0000 0000 0000 0001)");
}

TEST_F(UsbWindow, WithNoDeviceOfTheVendorTheListSaysSo)
{
    OpenOnUsb();
    EXPECT_EQ(List("DeviceList")->count(), 0);
    EXPECT_EQ(Accessible(List("DeviceList"))->text(QAccessible::Description).toStdString(),
              "No device with the vendor IDs set in TVRDEV.ini is attached.\nPlug one in, then press Redetect.");
}

}  // namespace
