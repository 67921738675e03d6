#include "UsbBus.h"
#include "emulation/UsbTestbed.h"
#include "support/WindowFixture.h"

#include <QTest>

using namespace skorvalin;
using namespace skorvalin::test;

namespace {

// The whole program over an emulated device, through the real libusb.
class UsbWindow : public WindowFixture {
protected:
    void OpenOnUsb()
    {
        Usb = std::make_unique<UsbBus>(Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=50\n"));
        OpenOn(*Usb);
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

}  // namespace
