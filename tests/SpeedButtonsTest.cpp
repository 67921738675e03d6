/*
 * Checks how a window offers and carries out two speed settings, and the click logic beneath it.
 * The window tests describe simulated devices as ini text, open the window on them, click, and let
 * the event loop go idle, because reads of the speed byte wait for that moment. They then compare
 * button visibility, log lines, message boxes and the recorded library calls. The tests at the end
 * need no window: they give readings straight to SpeedButtonsFor and clicks to SpeedModeChanges,
 * where a read-back stays pending until it is asked for.
 */
#include "SpeedMode.h"
#include "support/CaseName.h"
#include "support/RecordingLibrary.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QTest>

#include <cerrno>

using namespace skorvalin;
using namespace skorvalin::app;
using skorvalin::test::WindowFixture;

namespace {

class SpeedButtonsWindow : public WindowFixture {
protected:
    bool FullShown() const { return Button("SetFullButton")->isVisible(); }
    bool NormalShown() const { return Button("SetNormalButton")->isVisible(); }
    // Reads the byte through a second bus built from devices.ini, so a test sees what was stored
    // there and not what the window believes. This read bypasses Library and so does not add to
    // its recorded calls.
    std::uint8_t ByteInDevice(int deviceIndex) const
    {
        SimulatedBus fresh(Folder.Path("devices.ini"));
        return ReadSpeedMode(fresh, deviceIndex).SpeedMode;
    }
};

struct StartCase {
    const char* What;
    // Keys appended to the last section of the ini text, so they belong to device 2.
    const char* Device;
    bool FullShown;
    bool NormalShown;
};

class StartUpRead : public SpeedButtonsWindow, public ::testing::WithParamInterface<StartCase> {};

// The window has to pick the device, read it at the first idle moment and leave it alone
// afterwards.
TEST_P(StartUpRead, ReadsLineZeroOnceWhenIdleAndOffersTheOtherBytes)
{
    // Device 5 comes first in the text, yet the read below goes to device 2: line zero is the
    // lowest index, not the first section.
    Open(std::string("[Device 5]\nProductID=0x1234\nSerialNumber=1\n") + "[Device 2]\nProductID=0x0042\n"
         + GetParam().Device);
    EXPECT_TRUE(FullShown() && NormalShown());  // nothing is read before the first idle moment
    RunUntilIdle();
    // A recorded call lists its arguments in order, starting with the device index; the final 1 is
    // the number of bytes asked for.
    EXPECT_EQ(Library->CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(2,A2,7,0,1)"});
    EXPECT_EQ(FullShown(), GetParam().FullShown) << GetParam().What;
    EXPECT_EQ(NormalShown(), GetParam().NormalShown) << GetParam().What;
    // A second idle period must add no read, which shows that the refresh is not repeated by
    // itself.
    RunUntilIdle();
    EXPECT_EQ(Library->CallsTo("GenericVendorRead").size(), 1u);
}

// The button for the byte already held is hidden, so 0x80 leaves the normal button and 0x00 the
// full one. The failed read also has 0x80 stored, but both buttons stay because a failed status
// makes the byte meaningless.
INSTANTIATE_TEST_SUITE_P(Bytes, StartUpRead, ::testing::Values(
    StartCase{"full speed only", "SpeedMode=0x80\n", false, true},
    StartCase{"normal operation", "SpeedMode=0x00\n", true, false},
    StartCase{"another byte", "SpeedMode=0x42\n", true, true},
    StartCase{"failed read", "SpeedMode=0x80\nFailRead=5\n", true, true}), skorvalin::test::CaseName());

// With no device to read, the idle refresh makes no call and both buttons stay. A device that
// appears later is read after redetection.
TEST_F(SpeedButtonsWindow, WithoutADeviceTheRefreshWaitsForRedetection)
{
    Open("");
    RunUntilIdle();
    EXPECT_TRUE(Library->CallsTo("GenericVendorRead").empty());
    EXPECT_TRUE(FullShown() && NormalShown());

    Folder.Write("devices.ini", "[Device 3]\nProductID=1\nSpeedMode=0x80\n");
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    RunUntilIdle();
    // The extra idle run would expose a repeated read, since exactly one call is expected below.
    RunUntilIdle();
    EXPECT_EQ(Library->CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(3,A2,7,0,1)"});
    EXPECT_FALSE(FullShown());
    EXPECT_TRUE(NormalShown());
}

TEST_F(SpeedButtonsWindow, SelectingAnotherLineReadsItsDeviceOnceWhenIdle)
{
    Open("[Device 0]\nProductID=1\nSpeedMode=0x00\n[Device 4]\nProductID=1\nSpeedMode=0x80\n");
    RunUntilIdle();
    // Drops the start-up read, so that the calls checked below come from the new selection alone.
    Library->Calls.clear();
    // Row 1 is device 4; a row number is not a device index.
    List("DeviceList")->setCurrentRow(1);
    EXPECT_TRUE(Library->Calls.empty());  // never in the selection's own handler
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(Library->CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(4,A2,7,0,1)"});
    EXPECT_TRUE(!FullShown() && NormalShown());
    RunUntilIdle();
    EXPECT_EQ(Library->CallsTo("GenericVendorRead").size(), 1u);  // once, not at every idle moment

    List("DeviceList")->setCurrentRow(0);
    RunUntilIdle();
    // The read of device 4 is still in the record, so just the newest call is compared.
    EXPECT_EQ(Library->CallsTo("GenericVendorRead").back(), "GenericVendorRead(0,A2,7,0,1)");
    EXPECT_TRUE(FullShown() && !NormalShown());
}

// Redetection moves the selection back to line zero: row 1 was selected before, yet the next read
// goes to device 0 and the buttons change to match its 0x00.
TEST_F(SpeedButtonsWindow, RedetectionReadsTheDeviceOfLineZeroWhenIdle)
{
    Open("[Device 0]\nProductID=1\nSpeedMode=0x00\n[Device 4]\nProductID=1\nSpeedMode=0x80\n");
    List("DeviceList")->setCurrentRow(1);
    RunUntilIdle();
    EXPECT_TRUE(!FullShown() && NormalShown());
    Library->Calls.clear();
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    RunUntilIdle();
    EXPECT_EQ(Library->CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(0,A2,7,0,1)"});
    EXPECT_TRUE(FullShown() && !NormalShown());
}

// The click itself writes and logs; the read-back and the change of buttons come at the next idle
// moment. That is why the log and the stored byte are checked before the event loop runs.
TEST_F(SpeedButtonsWindow, SuccessfulClickWritesLogsAndTheButtonsFollow)
{
    Open("[Device 0]\nProductID=0x1234\nSerialNumber=1\nSpeedMode=0x00\n");
    RunUntilIdle();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!"}));
    EXPECT_EQ(ByteInDevice(0), 0x80);
    EXPECT_TRUE(Boxes.empty());
    RunUntilIdle();
    EXPECT_EQ(Lines("LogList").size(), 2);  // a byte read back as written adds nothing
    EXPECT_FALSE(FullShown());
    EXPECT_TRUE(NormalShown());

    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    RunUntilIdle();
    EXPECT_EQ(ByteInDevice(0), 0x00);
    EXPECT_TRUE(FullShown());
    EXPECT_FALSE(NormalShown());
    // One read at start-up and one read-back after each of the two clicks.
    EXPECT_EQ(Library->CallsTo("GenericVendorRead").size(), 3u);
}

// The first failure decides how later clicks end. Device 1 takes its write, but the error recorded
// from device 0 still brings up a box and keeps "Process complete" out of the log.
TEST_F(SpeedButtonsWindow, FailedWriteThenSuccessShowsTwoBoxesAndKeepsTheFirstCode)
{
    Open("[Device 0]\nProductID=1\nSpeedMode=0x00\nFailWrite=5\n"
         "[Device 1]\nProductID=1\nSpeedMode=0x00\n");
    RunUntilIdle();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    List("DeviceList")->setCurrentRow(1);
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    // Removes the start-up read and both writes, leaving just what the idle moment does.
    Library->Calls.clear();
    RunUntilIdle();

    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: ERROR 5: Input/output error",
                                             "Writing Configuration: success!"}));
    ASSERT_EQ(Boxes.size(), 2u);
    for (const MessageBoxRequest& box : Boxes) {
        EXPECT_EQ(box.Caption, "Load Failed");
        EXPECT_EQ(box.Text, kLoadFailedText);
        EXPECT_EQ(box.Icon, QMessageBox::Warning);
        EXPECT_EQ(box.Buttons, QMessageBox::Ok);
    }
    // EIO is 5 on Linux, the code given by FailWrite; the successful second write does not reset
    // it.
    EXPECT_EQ(Form->FirstError(), StatusCode(EIO));
    EXPECT_EQ(ByteInDevice(1), 0x80);
    // Only the read for the newly selected line: no read-back after a failure.
    EXPECT_EQ(Library->CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(1,A2,7,0,1)"});
    // Device 1 now holds 0x80, which the window learns from the read for the new selection.
    EXPECT_FALSE(FullShown());
}

struct ReadBackCase {
    const char* What;
    // Fault keys appended to the section of device 0.
    const char* Device;
    // The log line expected from the failed read-back, third after the two lines of the click.
    const char* Line;
    StatusCode FirstError;
};

class ReadBackFailure : public SpeedButtonsWindow, public ::testing::WithParamInterface<ReadBackCase> {};

// A read-back fails after the click has already reported success, so it shows no box of its own.
// It does set the first error, and that makes the next click end in a box although its write
// succeeds.
TEST_P(ReadBackFailure, IsLoggedAndRecordedAndTheNextClickEndsInTheBox)
{
    Open(std::string("[Device 0]\nProductID=0x1234\nSerialNumber=1\nSpeedMode=0x00\n") + GetParam().Device);
    RunUntilIdle();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    RunUntilIdle();
    // With FailRead set, the start-up read fails too, but it leaves no line here: a failed refresh
    // is not logged, a failed read-back is.
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!",
                                             GetParam().Line}));
    EXPECT_EQ(Form->FirstError(), GetParam().FirstError);
    EXPECT_TRUE(Boxes.empty());

    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("LogList").back(), "Writing Configuration: success!");  // and no "Process complete"
    EXPECT_EQ(Lines("LogList").size(), 4);
    EXPECT_EQ(Boxes.size(), 1u);
}

// In the first case both calls succeed but the bytes differ, 0x80 written and 0x00 held, and this
// is reported as EIO. In the second the read's own status is passed on.
INSTANTIATE_TEST_SUITE_P(Devices, ReadBackFailure, ::testing::Values(
    ReadBackCase{"write acknowledged but byte kept", "IgnoreWrite=1\n",
                 "Reading back: ERROR 5: Input/output error (wrote 0x80, the device holds 0x00)", EIO},
    ReadBackCase{"failed read-back", "FailRead=110\n", "Reading back: ERROR 110: Connection timed out", ETIMEDOUT}),
    skorvalin::test::CaseName());

// Each log line carries the code of its own write, while FirstError keeps the earliest. The code
// 4294967295 is the largest 32-bit value; it must survive unsigned, and has no text after the
// colon.
TEST_F(SpeedButtonsWindow, LaterFailuresShowTheirOwnCodes)
{
    Open("[Device 0]\nProductID=1\nFailWrite=4294967295\n[Device 1]\nProductID=1\nFailWrite=19\n");
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    List("DeviceList")->setCurrentRow(1);
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: ERROR 4294967295: ",
                                             "Writing Configuration: ERROR 19: No such device"}));
    EXPECT_EQ(Form->FirstError(), 4294967295u);
}

// Rows 0 and 1 stand for devices 2 and 5, so a write that used the row as the index would miss
// both.
TEST_F(SpeedButtonsWindow, WritesReachTheDeviceOfTheSelectedLineAcrossGaps)
{
    Open("[Device 2]\nProductID=0x8613\nSpeedMode=0\n[Device 5]\nProductID=0x0042\nSpeedMode=0\n");
    RunUntilIdle();
    List("DeviceList")->setCurrentRow(1);
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    List("DeviceList")->setCurrentRow(0);
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    // The written bytes appear in brackets as hexadecimal without a prefix or padding, so 0x80 is
    // [80] and 0x00 is [0].
    EXPECT_EQ(Library->CallsTo("GenericVendorWrite"),
              (std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])", "GenericVendorWrite(2,A2,7,0,[0])"}));
    EXPECT_EQ(ByteInDevice(5), 0x80);
}

TEST_F(SpeedButtonsWindow, NewestLogLineIsAlwaysSelected)
{
    Open("[Device 0]\nProductID=1\n[Device 1]\nProductID=1\nFailWrite=5\n");
    // Six clicks pair both rows with both buttons: row 0 gets normal, full, full and row 1 gets
    // full, normal, full. Device 1 refuses its writes, so failure lines are covered as well as
    // success lines.
    for (int click = 0; click < 6; ++click) {
        List("DeviceList")->setCurrentRow(click % 2);
        QTest::mouseClick(Button(click % 3 ? "SetFullButton" : "SetNormalButton"), Qt::LeftButton);
        EXPECT_EQ(List("LogList")->currentRow(), List("LogList")->count() - 1);
    }
}

// What a click leads to, before the window carries it out.
struct ButtonCase {
    const char* What;
    SpeedModeReading Reading;
    bool ShowFull;
    bool ShowNormal;
};

class Buttons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(Buttons, OfferOnlyTheBytesTheDeviceDoesNotHold)
{
    const SpeedButtons buttons = SpeedButtonsFor(GetParam().Reading);
    EXPECT_EQ(buttons.ShowFull, GetParam().ShowFull) << GetParam().What;
    EXPECT_EQ(buttons.ShowNormal, GetParam().ShowNormal) << GetParam().What;
}

// The last two cases differ in the byte alone and expect the same result, so the status has to be
// looked at before the byte.
INSTANTIATE_TEST_SUITE_P(Bytes, Buttons, ::testing::Values(
    ButtonCase{"full speed only", {0, 0x80}, false, true},
    ButtonCase{"normal operation", {0, 0x00}, true, false},
    ButtonCase{"another byte", {0, 0x42}, true, true},
    ButtonCase{"failed read of a 0x80 buffer", {EIO, 0x80}, true, true},
    ButtonCase{"failed read of a 0x00 buffer", {EIO, 0x00}, true, true}), skorvalin::test::CaseName());

// Device 5 takes writes and device 6 refuses them with code 5. The order of the members matters:
// Bus needs the file written through Folder, and Library wraps Bus.
class SpeedModeChangeTest : public ::testing::Test {
protected:
    skorvalin::test::TestFolder Folder;
    SimulatedBus Bus{Folder.Write("bus.ini", "[Device 5]\nProductID=1\nSpeedMode=0\n"
                                             "[Device 6]\nProductID=1\nFailWrite=5\n")};
    skorvalin::test::RecordingLibrary Library{Bus};
    SpeedModeChanges Changes;
};

TEST_F(SpeedModeChangeTest, AClickWritesAndTheReadBackWaitsForTheIdleMoment)
{
    // The arguments after the library are the device index, the button's tag (128 is 0x80) and the
    // first error so far, with 0 for none.
    const SpeedModeChange change = Changes.Click(Library, 5, 128, 0);
    EXPECT_EQ(change.Setting.WriteStatus, 0u);
    EXPECT_EQ(change.Setting.Requested, 0x80);
    EXPECT_TRUE(change.AttachRefresh);
    EXPECT_FALSE(change.ShowLoadFailed);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])"});

    const std::vector<SpeedModeSetting> readBack = Changes.ReadBack(Library);
    ASSERT_EQ(readBack.size(), 1u);
    EXPECT_EQ(readBack[0].Outcome(), SettingOutcome::Set);
    EXPECT_EQ(Library.CallsTo("GenericVendorRead"), std::vector<std::string>{"GenericVendorRead(5,A2,7,0,1)"});
    // The first ReadBack took the pending entry, so a second finds nothing.
    EXPECT_TRUE(Changes.ReadBack(Library).empty());
}

// Pending read-backs are kept per device: the second click replaces the first, and the one read is
// compared with 0x00, the byte written last.
TEST_F(SpeedModeChangeTest, TwoClicksOnOneDeviceReadItBackOnceForTheLastByte)
{
    Changes.Click(Library, 5, 128, 0);
    Changes.Click(Library, 5, 0, 0);
    const std::vector<SpeedModeSetting> readBack = Changes.ReadBack(Library);
    ASSERT_EQ(readBack.size(), 1u);
    EXPECT_EQ(readBack[0].Requested, 0x00);
    EXPECT_EQ(Library.CallsTo("GenericVendorRead").size(), 1u);
}

TEST_F(SpeedModeChangeTest, AfterAFailureEveryClickEndsInTheBoxAndNothingIsReadBack)
{
    const SpeedModeChange failed = Changes.Click(Library, 6, 0, 0);
    EXPECT_EQ(failed.Setting.WriteStatus, StatusCode(EIO));
    EXPECT_TRUE(failed.ShowLoadFailed);
    EXPECT_FALSE(failed.AttachRefresh);

    // The write to device 5 succeeds, but EIO is passed in as the first error, so the click still
    // ends in the box and queues no read-back.
    const SpeedModeChange later = Changes.Click(Library, 5, 0, EIO);
    EXPECT_EQ(later.Setting.WriteStatus, 0u);
    EXPECT_TRUE(later.ShowLoadFailed);
    EXPECT_FALSE(later.AttachRefresh);
    EXPECT_TRUE(Changes.ReadBack(Library).empty());
}

// Forget drops the pending entry of a write that succeeded, so the later ReadBack returns nothing.
TEST_F(SpeedModeChangeTest, ARedetectionForgetsTheReadBacksStillToCome)
{
    Changes.Click(Library, 5, 128, 0);
    Changes.Forget();
    EXPECT_TRUE(Changes.ReadBack(Library).empty());
}

TEST_F(SpeedModeChangeTest, TagGivesTheLowEightBits)
{
    // 0x180 does not fit in a byte; its low eight bits are 0x80, and that is what gets written.
    Changes.Click(Library, 5, 0x180, 0);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])"});
}

}  // namespace
