// The window follows the devices of a simulated bus as its device file is
// edited: lines come and go by themselves, the selected device stays
// selected, and a click never reaches a device that the user did not choose.

#include "SpeedMode.h"
#include "support/CaseName.h"
#include "support/FollowsDevicesScenarios.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

using namespace skorvalin;
using namespace skorvalin::app;
using skorvalin::test::WindowFixture;
using skorvalin::test::kEventDeadlineMs;

namespace {

constexpr char kBridge[] = "[Device 2]\nProductID=0x1234\nSerialNumber=0xB2\nSpeedMode=0x00\n";
constexpr char kAnalyser[] = "[Device 5]\nProductID=0x2001\nSerialNumber=0xA5\nSpeedMode=0x80\n";

// The shared scenarios on the simulated bus: a device is plugged in or
// unplugged by an edit of the device file, saved by rename as an editor
// does. Device N has serial number N.
class SimulatedDevices {
public:
    void Open(skorvalin::test::BackendContext& context, const std::vector<skorvalin::test::PluggedDevice>& devices)
    {
        Folder = &context.Folder;
        for (const auto& device : devices)
            Plugged[device.Serial] = device.SpeedMode;
        Folder->Write("devices.ini", Contents());
        Bus = std::make_unique<SimulatedBus>(Folder->Path("devices.ini"), context.Sink);
        context.OpenWindow(*Bus, WatchDeviceChanges(*Bus, context.Sink));
    }

    void Plug(const skorvalin::test::PluggedDevice& device)
    {
        KeepWrittenBytes();
        Plugged[device.Serial] = device.SpeedMode;
        Save();
    }

    void Unplug(std::uint64_t serial)
    {
        KeepWrittenBytes();
        Plugged.erase(serial);
        Save();
    }

    // The edit is in the file at once, and its event waits to be read.
    bool WaitUntilTheLibraryKnows(std::size_t) const { return true; }

    std::uint8_t SpeedModeOf(std::uint64_t serial) const
    {
        SimulatedBus fresh(Folder->Path("devices.ini"));
        return ReadSpeedMode(fresh, int(serial)).SpeedMode;
    }

private:
    std::string Contents() const
    {
        std::string devices = "; no device now\n";
        for (const auto& [serial, speedMode] : Plugged)
            devices += "[Device " + std::to_string(serial) + "]\nProductID=0x1234\nSerialNumber=" + std::to_string(serial)
                       + "\nSpeedMode=" + std::to_string(speedMode) + "\n";
        return devices;
    }

    // The window may have written a device since the file was saved.
    void KeepWrittenBytes()
    {
        for (auto& [serial, speedMode] : Plugged)
            speedMode = SpeedModeOf(serial);
    }

    void Save() const
    {
        Folder->Write("devices.new", Contents());
        std::filesystem::rename(Folder->Path("devices.new"), Folder->Path("devices.ini"));
    }

    skorvalin::test::TestFolder* Folder = nullptr;
    std::map<std::uint64_t, std::uint8_t> Plugged;
    std::unique_ptr<SimulatedBus> Bus;
};

}  // namespace

namespace skorvalin::test {
INSTANTIATE_TYPED_TEST_SUITE_P(SimulatedBus, FollowsDevices, SimulatedDevices);
}  // namespace skorvalin::test

namespace {

class WindowFollows : public WindowFixture {
protected:
    // Replaces the device file at once, as an editor saving it does.
    void Edit(const std::string& devices) const
    {
        Folder.Write("devices.new", devices);
        std::filesystem::rename(Folder.Path("devices.new"), Folder.Path("devices.ini"));
    }

    // Rewrites the device file in place, as an editor that keeps the file's
    // inode does: truncated, then written in as many pieces as given, with the
    // window's event loop let run between them when `settle` is set.
    void EditInPlace(const std::vector<std::string>& pieces, bool settle)
    {
        const int fd = ::open(Folder.Path("devices.ini").c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        for (const std::string& piece : pieces) {
            ASSERT_EQ(::write(fd, piece.data(), piece.size()), ssize_t(piece.size()));
            if (settle)
                RunUntilIdle();
        }
        ::close(fd);
    }

    // Until the list shows these lines, and still shows them once the window is idle.
    bool WaitForLines(const QStringList& lines)
    {
        const bool shown = QTest::qWaitFor([&] { return Lines("DeviceList") == lines; }, kEventDeadlineMs);
        RunUntilIdle();
        return shown && Lines("DeviceList") == lines;
    }

    std::size_t Redetections() const { return Library->CallsTo("ClearDevices").size(); }
    // What the list tells a screen reader of itself, its last rebuild last.
    QString Rebuilt() const { return Accessible(List("DeviceList"))->text(QAccessible::Description); }
    std::string Devices() const { return Folder.Read("devices.ini"); }
};

TEST_F(WindowFollows, EditsInAQuickRowAreOneRedetection)
{
    Open("");
    Library->Calls.clear();
    std::string devices;
    for (const int index : {0, 1, 2, 3}) {
        devices += "[Device " + std::to_string(index) + "]\nProductID=0x1234\nSerialNumber=" + std::to_string(index + 1) + "\n";
        Edit(devices);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return List("DeviceList")->count() == 4; }, kEventDeadlineMs));
    RunUntilIdle();
    EXPECT_EQ(Redetections(), 1u);
}

// Its own write, or a switch turned on, changes no device: nothing is rebuilt.
TEST_F(WindowFollows, AnEditThatChangesNoDeviceRebuildsNothing)
{
    Open(kBridge);
    RunUntilIdle();
    Library->Calls.clear();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    Edit(std::string(kBridge) + "FailRead=5\n");
    RunUntilIdle();
    EXPECT_EQ(Redetections(), 0u);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!",
                                             "Reading back: ERROR 5: Input/output error"}));
}

TEST_F(WindowFollows, TheSelectedDeviceStaysSelectedWhereverItsLineGoesAndIsReadOnce)
{
    Open(std::string(kBridge) + kAnalyser);
    List("DeviceList")->setCurrentRow(1);
    RunUntilIdle();
    Library->Calls.clear();
    Edit(std::string("[Device 0]\nProductID=0x0042\n") + kBridge + kAnalyser);
    ASSERT_TRUE(WaitForLines({"Unknown PID [0042] (Device #0)", "Bridge (Device #2/SN: 0000 0000 0000 00B2)",
                              "Analyser (Device #5/SN: 0000 0000 0000 00A5)"}));
    EXPECT_EQ(List("DeviceList")->currentRow(), 2);
    EXPECT_EQ(Library->CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(5,A2,7,0,1)"});
    // The buttons describe it: it holds 0x80.
    EXPECT_FALSE(Button("SetFullButton")->isVisible());
    EXPECT_TRUE(Button("SetNormalButton")->isVisible());
}

// The selected device now sits at another device index, and another device
// has taken its old index and its old line: neither the index nor the line
// finds it, only what the device is. A click then reaches it where it now is,
// and no other device, each of which holds the byte it would have changed.
TEST_F(WindowFollows, TheSelectedDeviceStaysSelectedWhenItMovesToAnotherIndex)
{
    const std::string bridge = "[Device 2]\nProductID=0x1234\nSerialNumber=0xB2\nSpeedMode=0x80\n";
    Open(bridge + kAnalyser);
    List("DeviceList")->setCurrentRow(1);
    RunUntilIdle();
    Edit(bridge + "[Device 5]\nProductID=0x1234\nSerialNumber=0xC5\nSpeedMode=0x80\n"
         + "[Device 6]\nProductID=0x2001\nSerialNumber=0xA5\nSpeedMode=0x80\n");
    ASSERT_TRUE(WaitForLines({"Bridge (Device #2/SN: 0000 0000 0000 00B2)", "Bridge (Device #5/SN: 0000 0000 0000 00C5)",
                              "Analyser (Device #6/SN: 0000 0000 0000 00A5)"}));
    EXPECT_EQ(List("DeviceList")->currentRow(), 2);

    ASSERT_TRUE(Button("SetNormalButton")->isVisible());
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!"}));
    for (const char* device : {"SerialNumber=0xA5\nSpeedMode=0x00\n", "SerialNumber=0xB2\nSpeedMode=0x80\n",
                               "SerialNumber=0xC5\nSpeedMode=0x80\n"})
        EXPECT_NE(Devices().find(device), std::string::npos) << Devices();
}

// Without a serial number a device is known by its product and where it is.
TEST_F(WindowFollows, ADeviceWithoutASerialNumberStaysSelectedByItsPlace)
{
    Open(std::string(kBridge) + "[Device 7]\nProductID=0x0042\n");
    List("DeviceList")->setCurrentRow(1);
    RunUntilIdle();
    Edit(std::string(kBridge) + kAnalyser + "[Device 7]\nProductID=0x0042\n");
    ASSERT_TRUE(WaitForLines({"Bridge (Device #2/SN: 0000 0000 0000 00B2)", "Analyser (Device #5/SN: 0000 0000 0000 00A5)",
                              "Unknown PID [0042] (Device #7)"}));
    EXPECT_EQ(List("DeviceList")->currentRow(), 2);
}

TEST_F(WindowFollows, WhenTheLastDeviceLeavesNothingIsSelectedAndThePlaceholderSaysWhy)
{
    Open(kBridge);
    Edit("; no device now\n");
    ASSERT_TRUE(WaitForLines({}));
    EXPECT_EQ(List("DeviceList")->currentRow(), -1);
    EXPECT_TRUE(Accessible(List("DeviceList"))->text(QAccessible::Description).contains("lists no device"));
}

// Screen readers read the list's description, which the window tells them has changed.
TEST_F(WindowFollows, TheListSaysWhenAndWhyItWasRebuilt)
{
    Open(kBridge);
    Edit(std::string(kBridge) + kAnalyser);
    ASSERT_TRUE(WaitForLines({"Bridge (Device #2/SN: 0000 0000 0000 00B2)", "Analyser (Device #5/SN: 0000 0000 0000 00A5)"}));
    const QString messages = Accessible(List("DeviceList"))->text(QAccessible::Description);
    EXPECT_TRUE(messages.contains(QRegularExpression("\nRebuilt at \\d\\d:\\d\\d:\\d\\d: a device was plugged in$"))) << messages.toStdString();
    QTextDocument toolTip;
    toolTip.setHtml(List("DeviceList")->toolTip());
    EXPECT_TRUE(toolTip.toPlainText().endsWith(": a device was plugged in")) << toolTip.toPlainText().toStdString();

    Edit("[Device 1]\nProductID=1\n");
    ASSERT_TRUE(WaitForLines({"Unknown PID [0001] (Device #1)"}));
    EXPECT_TRUE(Accessible(List("DeviceList"))->text(QAccessible::Description)
                    .endsWith(": a device was plugged in and 2 devices were unplugged"));
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    EXPECT_TRUE(Accessible(List("DeviceList"))->text(QAccessible::Description).endsWith(": Redetect was pressed"));
}

// The selected device leaves, or another takes its place, between the write
// and the read-back at the next idle moment: the read-back fails and is
// logged as a failure of the run, the device that took the place is neither
// written nor taken for the one set, and the list then follows.
struct LeavingCase {
    const char* What;
    const char* After;  // the device file once the written device has gone
    QStringList Lines;
};

class DeviceLeavesBeforeTheReadBack : public WindowFollows, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(DeviceLeavesBeforeTheReadBack, TheReadBackFailsAndNoOtherDeviceIsWritten)
{
    Open(kBridge);
    RunUntilIdle();
    Library->Calls.clear();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    Edit(GetParam().After);
    ASSERT_TRUE(WaitForLines(GetParam().Lines));
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!",
                                             "Reading back: ERROR 19: No such device"}));
    EXPECT_EQ(Form->FirstError(), StatusCode(ENODEV));
    EXPECT_EQ(Library->CallsTo("GenericVendorWrite"), std::vector<std::string>{"GenericVendorWrite(2,A2,7,0,[80])"});
    EXPECT_EQ(Devices(), GetParam().After);
    // The failure counts for the rest of the run.
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    EXPECT_EQ(Boxes.size(), GetParam().Lines.isEmpty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceLeavesBeforeTheReadBack, ::testing::Values(
    LeavingCase{"unplugged", "; no device now\n", {}},
    LeavingCase{"another in its place", "[Device 2]\nProductID=0x1234\nSerialNumber=0xC3\nSpeedMode=0x00\n",
                {"Bridge (Device #2/SN: 0000 0000 0000 00C3)"}}),
    skorvalin::test::CaseName());

// An editor that writes the device file in place, not by rename: the list
// follows to what the file holds at the end, in one write or in pieces with
// the window running between them, and a half-written section never stays.
class InPlaceEdit : public WindowFollows, public ::testing::WithParamInterface<bool> {};

TEST_P(InPlaceEdit, TheListFollowsToTheWholeFile)
{
    Open(kBridge);
    RunUntilIdle();
    const std::string after = std::string(kAnalyser) + "[Device 7]\nProductID=0x1234\nSerialNumber=0xB7\nSpeedMode=0x00\n";
    const std::size_t cut = after.find("0x12");  // inside the second section's product ID
    EditInPlace({after.substr(0, cut), after.substr(cut)}, GetParam());
    ASSERT_TRUE(WaitForLines({"Analyser (Device #5/SN: 0000 0000 0000 00A5)", "Bridge (Device #7/SN: 0000 0000 0000 00B7)"}))
        << Lines("DeviceList").join('\n').toStdString();
    EXPECT_EQ(List("DeviceList")->currentRow(), 0);
    // The window writes where the file now says.
    List("DeviceList")->setCurrentRow(1);
    RunUntilIdle();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!"}));
    EXPECT_NE(Devices().find("SerialNumber=0xB7\nSpeedMode=0x80\n"), std::string::npos) << Devices();
}

INSTANTIATE_TEST_SUITE_P(Writes, InPlaceEdit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "InPieces" : "AtOnce"; });

}  // namespace
