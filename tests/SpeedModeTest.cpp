#include "devices/SimulatedBus.h"
#include "speedmode/SpeedMode.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/RecordingLibrary.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace skorvalin;

namespace {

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

INSTANTIATE_TEST_SUITE_P(Bytes, Buttons, ::testing::Values(
    ButtonCase{"full speed only", {0, 0x80}, false, true},
    ButtonCase{"normal operation", {0, 0x00}, true, false},
    ButtonCase{"another byte", {0, 0x42}, true, true},
    ButtonCase{"failed read of a 0x80 buffer", {EIO, 0x80}, true, true},
    ButtonCase{"failed read of a 0x00 buffer", {EIO, 0x00}, true, true}), skorvalin::test::CaseName());

class SpeedModeChangeTest : public ::testing::Test {
protected:
    test::TestFolder Folder;
    SimulatedBus Bus{Folder.Write("bus.ini", "[Device 5]\nProductID=1\nSpeedMode=0\n"
                                             "[Device 6]\nProductID=1\nFailWrite=5\n")};
    test::RecordingLibrary Library{Bus};
    ActivityRecord Record;
};

TEST_F(SpeedModeChangeTest, SuccessLogsBothLinesAndAsksForAReadBack)
{
    const SpeedModeChange change = ChangeSpeedMode(Library, 5, 128, Record);
    EXPECT_EQ(change.LogLines, (std::vector<QString>{"Writing Configuration: success!", "Process complete: success!"}));
    EXPECT_TRUE(change.AttachRefresh);
    EXPECT_FALSE(change.ShowLoadFailed);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])"});
    EXPECT_EQ(ReadSpeedMode(Bus, 5).SpeedMode, 0x80);
}

TEST_F(SpeedModeChangeTest, AfterAFailureEveryClickEndsInTheBox)
{
    const SpeedModeChange failed = ChangeSpeedMode(Library, 6, 0, Record);
    EXPECT_EQ(failed.LogLines, std::vector<QString>{"Writing Configuration: ERROR 5: Input/output error"});
    EXPECT_TRUE(failed.ShowLoadFailed);
    EXPECT_FALSE(failed.AttachRefresh);

    const SpeedModeChange later = ChangeSpeedMode(Library, 5, 0, Record);
    EXPECT_EQ(later.LogLines, std::vector<QString>{"Writing Configuration: success!"});
    EXPECT_TRUE(later.ShowLoadFailed);
    EXPECT_FALSE(later.AttachRefresh);
    EXPECT_EQ(Record.FirstError, StatusCode(EIO));
}

TEST_F(SpeedModeChangeTest, TagGivesTheLowEightBits)
{
    ChangeSpeedMode(Library, 5, 0x180, Record);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])"});
}

TEST_F(SpeedModeChangeTest, ReadAsksForOneByteOfTheSpeedRequest)
{
    const SpeedModeReading reading = ReadSpeedMode(Library, 5);
    EXPECT_EQ(reading.Status, 0u);
    EXPECT_EQ(reading.SpeedMode, 0x00);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorRead(5,A2,7,0,1)"});
}

}  // namespace
