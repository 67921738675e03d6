#include "SimulatedBus.h"
#include "SpeedMode.h"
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
};

TEST_F(SpeedModeChangeTest, SuccessAsksForAReadBack)
{
    const SpeedModeChange change = ChangeSpeedMode(Library, 5, 128, 0);
    EXPECT_EQ(change.WriteStatus, 0u);
    EXPECT_EQ(change.SpeedMode, 0x80);
    EXPECT_TRUE(change.AttachRefresh);
    EXPECT_FALSE(change.ShowLoadFailed);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])"});
    EXPECT_EQ(ReadSpeedMode(Bus, 5).SpeedMode, 0x80);
}

TEST_F(SpeedModeChangeTest, AfterAFailureEveryClickEndsInTheBox)
{
    const SpeedModeChange failed = ChangeSpeedMode(Library, 6, 0, 0);
    EXPECT_EQ(failed.WriteStatus, StatusCode(EIO));
    EXPECT_TRUE(failed.ShowLoadFailed);
    EXPECT_FALSE(failed.AttachRefresh);

    const SpeedModeChange later = ChangeSpeedMode(Library, 5, 0, EIO);
    EXPECT_EQ(later.WriteStatus, 0u);
    EXPECT_TRUE(later.ShowLoadFailed);
    EXPECT_FALSE(later.AttachRefresh);
}

TEST_F(SpeedModeChangeTest, TagGivesTheLowEightBits)
{
    ChangeSpeedMode(Library, 5, 0x180, 0);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorWrite(5,A2,7,0,[80])"});
}

// A device that answers a read in its own way.
class ReadAnswer final : public test::ForwardingLibrary {
public:
    ReadAnswer(DeviceLibrary& inner, StatusCode status, std::uint32_t bytes)
        : ForwardingLibrary(inner), Status(status), Bytes(bytes) {}

    StatusCode GenericVendorRead(int, std::uint8_t, std::uint16_t, std::uint16_t, std::uint32_t* dataSize,
                                 std::uint8_t* data) override
    {
        *dataSize = Bytes;
        if (Bytes > 0)
            data[0] = 0x80;
        return Status;
    }

private:
    StatusCode Status;
    std::uint32_t Bytes;
};

struct ReadCase {
    const char* What;
    StatusCode Status;
    std::uint32_t Bytes;
    StatusCode Expected;
};

class SpeedModeRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SpeedModeRead, SucceedsOnlyWithTheByte)
{
    test::TestFolder folder;
    SimulatedBus bus{folder.Write("bus.ini", "[Device 5]\nProductID=1\n")};
    ReadAnswer library(bus, GetParam().Status, GetParam().Bytes);
    const SpeedModeReading reading = ReadSpeedMode(library, 5);
    EXPECT_EQ(reading.Status, GetParam().Expected);
    if (reading.Status == 0) {
        EXPECT_EQ(reading.SpeedMode, 0x80);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SpeedModeRead, ::testing::Values(
    ReadCase{"one byte", 0, 1, 0},
    ReadCase{"success with no byte", 0, 0, EIO},
    ReadCase{"failure", ETIMEDOUT, 0, ETIMEDOUT}), skorvalin::test::CaseName());

struct ReadBackCase {
    const char* What;
    std::uint8_t Written;
    SpeedModeReading Reading;
    StatusCode Status;
    bool Kept;
};

class ReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBack, ComparesTheByteReadWithTheByteWritten)
{
    const ReadBackCheck check = CheckReadBack(GetParam().Written, GetParam().Reading);
    EXPECT_EQ(check.Status, GetParam().Status);
    EXPECT_EQ(check.Kept, GetParam().Kept);
    EXPECT_EQ(check.Written, GetParam().Written);
}

INSTANTIATE_TEST_SUITE_P(Readings, ReadBack, ::testing::Values(
    ReadBackCase{"taken", 0x80, {0, 0x80}, 0, false},
    ReadBackCase{"taken normal", 0x00, {0, 0x00}, 0, false},
    ReadBackCase{"kept", 0x80, {0, 0x00}, EIO, true},
    ReadBackCase{"another byte", 0x00, {0, 0x42}, EIO, true},
    ReadBackCase{"read failed", 0x80, {ETIMEDOUT, 0x80}, ETIMEDOUT, false}), skorvalin::test::CaseName());

TEST(SpeedModeWithMeaning, GivesTheByteAndWhatItMeans)
{
    EXPECT_EQ(SpeedModeWithMeaning(0x80), "0x80, full speed only");
    EXPECT_EQ(SpeedModeWithMeaning(0x00), "0x00, normal operation");
    EXPECT_EQ(SpeedModeWithMeaning(0x0A), "0x0A, other");
}

TEST_F(SpeedModeChangeTest, ReadAsksForOneByteOfTheSpeedRequest)
{
    const SpeedModeReading reading = ReadSpeedMode(Library, 5);
    EXPECT_EQ(reading.Status, 0u);
    EXPECT_EQ(reading.SpeedMode, 0x00);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorRead(5,A2,7,0,1)"});
}

}  // namespace
