#pragma once

// The scenarios of the window following devices as they arrive and leave,
// written once and run on every backend that can plug and unplug devices:
// the simulated bus, whose device file is edited, and emulated USB devices
// through libusb. Each backend's test program instantiates them with its own
// Backend type, which provides:
//   void Open(BackendContext&, const std::vector<PluggedDevice>&)  plugs the
//       devices, then opens the window on them;
//   void Plug(const PluggedDevice&) and void Unplug(std::uint64_t serial);
//   bool WaitUntilTheLibraryKnows(std::size_t devices): the library has taken
//       in the arrivals and departures while the window's event loop stands
//       still, so that the window hears of them only when it next checks;
//   std::uint8_t SpeedModeOf(std::uint64_t serial): what the device holds.
// Every device is a Bridge of the test catalogue. Lines are told apart by
// their serial numbers: the backends number and order devices their own way.

#include "support/WindowFixture.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace skorvalin::test {

struct PluggedDevice {
    std::uint64_t Serial = 0;
    std::uint8_t SpeedMode = 0x00;
};

// What a backend needs of the window's fixture.
struct BackendContext {
    TestFolder& Folder;
    DiagnosticSink Sink;
    std::function<void(DeviceLibrary&, std::unique_ptr<DeviceWatch>)> OpenWindow;
};

template <typename Backend>
class FollowsDevices : public WindowFixture {
protected:
    void OpenWith(const std::vector<PluggedDevice>& devices)
    {
        BackendContext context{Folder, Diagnostics.Sink(), [this](DeviceLibrary& library, std::unique_ptr<DeviceWatch> watch) {
                                   OpenOn(library, kTestCatalogue, std::move(watch));
                               }};
        Devices = std::make_unique<Backend>();
        Devices->Open(context, devices);
    }

    void TearDown() override
    {
        WindowFixture::TearDown();
        Devices.reset();
    }

    // The serial number a device line names, 0 for none.
    static std::uint64_t SerialOf(const QString& line)
    {
        static const QRegularExpression serial(QStringLiteral("SN: ([0-9A-F ]+)\\)$"));
        const QRegularExpressionMatch match = serial.match(line);
        return match.hasMatch() ? match.captured(1).remove(u' ').toULongLong(nullptr, 16) : 0;
    }

    // The devices listed, by serial number, in any order.
    std::vector<std::uint64_t> Listed() const
    {
        std::vector<std::uint64_t> serials;
        for (const QString& line : Lines("DeviceList"))
            serials.push_back(SerialOf(line));
        std::sort(serials.begin(), serials.end());
        return serials;
    }

    std::uint64_t Selected() const
    {
        const QListWidgetItem* item = List("DeviceList")->currentItem();
        return item ? SerialOf(item->text()) : 0;
    }

    void Select(std::uint64_t serial)
    {
        const QStringList lines = Lines("DeviceList");
        for (int row = 0; row < lines.size(); ++row)
            if (SerialOf(lines[row]) == serial)
                List("DeviceList")->setCurrentRow(row);
        ASSERT_EQ(Selected(), serial);
    }

    // Until the list shows these devices, and still shows them once the window is idle.
    bool WaitForListed(std::vector<std::uint64_t> serials)
    {
        std::sort(serials.begin(), serials.end());
        const bool shown = QTest::qWaitFor([&] { return Listed() == serials; }, kEventDeadlineMs);
        RunUntilIdle();
        EXPECT_EQ(Listed(), serials);
        return shown && Listed() == serials;
    }

    std::size_t Redetections() const { return Library->CallsTo("ClearDevices").size(); }
    std::size_t Reads() const { return Library->CallsTo("GenericVendorRead").size(); }
    QString Rebuilt() const { return Accessible(List("DeviceList"))->text(QAccessible::Description); }
    bool FullShown() const { return Button("SetFullButton")->isVisible(); }

    std::unique_ptr<Backend> Devices;
};

TYPED_TEST_SUITE_P(FollowsDevices);

TYPED_TEST_P(FollowsDevices, ADevicePluggedInAppearsAndOneUnpluggedGoesWithoutAClick)
{
    this->OpenWith({{1}});
    this->Library->Calls.clear();
    this->Devices->Plug({2});
    ASSERT_TRUE(this->WaitForListed({1, 2}));
    EXPECT_EQ(this->Redetections(), 1u);
    EXPECT_TRUE(this->Rebuilt().endsWith(": a device was plugged in")) << this->Rebuilt().toStdString();
    this->Devices->Unplug(2);
    ASSERT_TRUE(this->WaitForListed({1}));
    EXPECT_EQ(this->Redetections(), 2u);
    EXPECT_TRUE(this->Rebuilt().endsWith(": a device was unplugged")) << this->Rebuilt().toStdString();
}

// Three devices, so that the selected one's line may move while other lines
// stay: a window that kept the line, or went back to line 0, fails.
TYPED_TEST_P(FollowsDevices, TheSelectedDeviceStaysSelectedAndIsReadOnceWhenAnotherArrivesOrLeaves)
{
    this->OpenWith({{1}, {2, 0x80}, {3}});
    this->Select(2);
    this->RunUntilIdle();
    this->Library->Calls.clear();
    this->Devices->Unplug(3);
    ASSERT_TRUE(this->WaitForListed({1, 2}));
    EXPECT_EQ(this->Selected(), 2u);
    EXPECT_EQ(this->Reads(), 1u);
    EXPECT_FALSE(this->FullShown());  // it holds 0x80

    this->Devices->Plug({4});
    ASSERT_TRUE(this->WaitForListed({1, 2, 4}));
    EXPECT_EQ(this->Selected(), 2u);
    EXPECT_FALSE(this->FullShown());
}

TYPED_TEST_P(FollowsDevices, WhenTheSelectedDeviceLeavesLineZeroIsSelectedAndRead)
{
    this->OpenWith({{1, 0x80}, {2, 0x80}, {3, 0x00}});
    this->Select(2);
    this->RunUntilIdle();
    this->Library->Calls.clear();
    this->Devices->Unplug(2);
    ASSERT_TRUE(this->WaitForListed({1, 3}));
    EXPECT_EQ(this->List("DeviceList")->currentRow(), 0);
    EXPECT_EQ(this->Reads(), 1u);
    EXPECT_EQ(this->FullShown(), this->Selected() == 3);  // only the device holding 0x00 offers full speed
}

// The selected device is unplugged and another plugged in: a click before
// the list is rebuilt reaches neither of them, and logs nothing; once the
// list is rebuilt, the same click reaches the new device.
TYPED_TEST_P(FollowsDevices, AClickBeforeTheListIsRebuiltReachesNoOtherDevice)
{
    this->OpenWith({{1}});
    this->RunUntilIdle();
    this->Devices->Unplug(1);
    ASSERT_TRUE(this->Devices->WaitUntilTheLibraryKnows(0));
    this->Devices->Plug({2});
    ASSERT_TRUE(this->Devices->WaitUntilTheLibraryKnows(1));
    QTest::mouseClick(this->Button("SetFullButton"), Qt::LeftButton);
    EXPECT_TRUE(this->Lines("LogList").isEmpty()) << this->Lines("LogList").join('\n').toStdString();
    EXPECT_TRUE(this->Boxes.empty());
    EXPECT_EQ(this->Devices->SpeedModeOf(2), 0x00);

    ASSERT_TRUE(this->WaitForListed({2}));
    EXPECT_EQ(this->Devices->SpeedModeOf(2), 0x00);
    QTest::mouseClick(this->Button("SetFullButton"), Qt::LeftButton);
    EXPECT_EQ(this->Devices->SpeedModeOf(2), 0x80);
}

REGISTER_TYPED_TEST_SUITE_P(FollowsDevices, ADevicePluggedInAppearsAndOneUnpluggedGoesWithoutAClick,
                            TheSelectedDeviceStaysSelectedAndIsReadOnceWhenAnotherArrivesOrLeaves,
                            WhenTheSelectedDeviceLeavesLineZeroIsSelectedAndRead,
                            AClickBeforeTheListIsRebuiltReachesNoOtherDevice);

}  // namespace skorvalin::test
