#include "UsbBus.h"
#include "emulation/UsbTestbed.h"
#include "support/WindowFixture.h"

#include <QAccessibleInterface>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>

using namespace skorvalin;
using namespace skorvalin::app;
using namespace skorvalin::test;

namespace {

// The whole program over an emulated device, through the real libusb.
class UsbWindow : public WindowFixture {
protected:
    void OpenOnUsb()
    {
        Usb = std::make_unique<UsbBus>(Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=50\n"),
                                       Diagnostics.Sink());
        OpenOn(*Usb, kTestCatalogue, WatchDeviceChanges(*Usb, Diagnostics.Sink()));
    }

    void TearDown() override
    {
        WindowFixture::TearDown();
        Usb.reset();
    }

    bool FullShown() const { return Button("SetFULLButton")->isVisible(); }
    bool NormalShown() const { return Button("SetNormalButton")->isVisible(); }

    UsbTestbed Testbed;
    std::unique_ptr<UsbBus> Usb;
};

TEST_F(UsbWindow, ListsTheDeviceAndChangesItsSpeedMode)
{
    EmulatedDevice& device = Testbed.Plug({0xABCD, 0x1234, "0000001A2B3C4D5E", 0x00});
    OpenOnUsb();
    EXPECT_EQ(Lines("UnloadedList"), QStringList{"Bridge (Device #0/SN: 0000 001A 2B3C 4D5E)"});
    RunUntilIdle();
    EXPECT_TRUE(FullShown());
    EXPECT_FALSE(NormalShown());

    QTest::mouseClick(Button("SetFULLButton"), Qt::LeftButton);
    EXPECT_EQ(device.SpeedMode(), 0x80);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!"}));
    RunUntilIdle();
    EXPECT_FALSE(FullShown());
    EXPECT_TRUE(NormalShown());
}

TEST_F(UsbWindow, AStallIsLoggedWithTheSystemsText)
{
    EmulatedDevice& device = Testbed.Plug({0xABCD, 0x1234, "not a serial", 0x00});
    OpenOnUsb();
    EXPECT_EQ(Lines("UnloadedList"), QStringList{"Bridge (Device #0/SN: <error>)"});
    device.SetFault(DeviceFault::Stall);
    QTest::mouseClick(Button("SetFULLButton"), Qt::LeftButton);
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
    QTest::mouseClick(Button("SetFULLButton"), Qt::LeftButton);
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
    const QRegularExpression description(QStringLiteral(
        "^Bridge \\(Device #0/SN: 0000 001A 2B3C 4D5E\\)\nLocation: USB bus \\d+, port \\d+(\\.\\d+)*\n"
        "Speed mode: 0x80 \\(full speed only\\)$"));
    EXPECT_TRUE(LineDescription("UnloadedList", 0).contains(description)) << LineDescription("UnloadedList", 0).toStdString();
}

// What the library said of the devices it looked for holds until the next look.
TEST_F(UsbWindow, TheNoteOfTooManyDevicesGoesWithARedetectionThatFindsNoMore)
{
    std::vector<EmulatedDevice*> devices;
    for (int serial = 1; serial <= kMaxDevices + 1; ++serial)
        devices.push_back(&Testbed.Plug({0xABCD, 0x1234, QStringLiteral("%1").arg(serial, 16, 16, QChar(u'0')).toStdString(), 0}));
    OpenOnUsb();
    EXPECT_EQ(List("UnloadedList")->count(), kMaxDevices);
    const auto said = [this] { return Accessible(List("UnloadedList"))->text(QAccessible::Description); };
    EXPECT_TRUE(said().contains("33 of the maker's devices are attached")) << said().toStdString();
    Testbed.Unplug(*devices.back());
    QTest::mouseClick(Button("ReloadButton"), Qt::LeftButton);
    EXPECT_EQ(List("UnloadedList")->count(), kMaxDevices);
    EXPECT_FALSE(said().contains("maker's devices are attached")) << said().toStdString();
}

TEST_F(UsbWindow, WithNoDeviceOfTheVendorTheListSaysSo)
{
    OpenOnUsb();
    EXPECT_EQ(List("UnloadedList")->count(), 0);
    EXPECT_EQ(Accessible(List("UnloadedList"))->text(QAccessible::Description).toStdString(),
              "No device with the vendor IDs set in TVRDEV.ini is attached.\nPlug one in, then press Redetect.");
}

}  // namespace
