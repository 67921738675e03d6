#include "simulated/SimulatedBus.h"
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
    SpeedModeChanges Changes;
};

TEST_F(SpeedModeChangeTest, AClickWritesAndTheReadBackWaitsForTheIdleMoment)
{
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
    EXPECT_TRUE(Changes.ReadBack(Library).empty());
}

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

    const SpeedModeChange later = Changes.Click(Library, 5, 0, EIO);
    EXPECT_EQ(later.Setting.WriteStatus, 0u);
    EXPECT_TRUE(later.ShowLoadFailed);
    EXPECT_FALSE(later.AttachRefresh);
    EXPECT_TRUE(Changes.ReadBack(Library).empty());
}

TEST_F(SpeedModeChangeTest, ARedetectionForgetsTheReadBacksStillToCome)
{
    Changes.Click(Library, 5, 128, 0);
    Changes.Forget();
    EXPECT_TRUE(Changes.ReadBack(Library).empty());
}

TEST_F(SpeedModeChangeTest, TagGivesTheLowEightBits)
{
    Changes.Click(Library, 5, 0x180, 0);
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

struct SettingCase {
    const char* What;
    const char* Switches;  // the device's fault switches
    std::uint8_t Requested;
    SettingOutcome Outcome;
    StatusCode Failed;
    std::optional<std::uint8_t> Held;  // the byte read back
};

class Setting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(Setting, WritesReadsBackAndClassifiesTheOutcome)
{
    test::TestFolder folder;
    SimulatedBus bus{folder.Write("bus.ini", std::string("[Device 2]\nProductID=1\nSpeedMode=0x42\n")
                                                 + GetParam().Switches)};
    test::RecordingLibrary library{bus};
    const SpeedModeSetting setting = SetSpeedMode(library, 2, GetParam().Requested);
    EXPECT_EQ(setting.Outcome(), GetParam().Outcome);
    EXPECT_EQ(setting.Succeeded(), GetParam().Outcome == SettingOutcome::Set);
    EXPECT_EQ(setting.FailedStatus(), GetParam().Failed);
    EXPECT_EQ(setting.DeviceIndex, 2);
    EXPECT_EQ(setting.Requested, GetParam().Requested);
    const bool read = setting.ReadBack && setting.ReadBack->Status == 0;
    EXPECT_EQ(read ? std::optional(setting.ReadBack->SpeedMode) : std::nullopt, GetParam().Held);
    // The read-back follows only a write that the device took.
    EXPECT_EQ(library.CallsTo("GenericVendorRead").size(), GetParam().Outcome == SettingOutcome::WriteFailed ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, Setting, ::testing::Values(
    SettingCase{"set", "", 0x80, SettingOutcome::Set, 0, 0x80},
    SettingCase{"set normal", "", 0x00, SettingOutcome::Set, 0, 0x00},
    SettingCase{"write failed", "FailWrite=19\n", 0x80, SettingOutcome::WriteFailed, ENODEV, std::nullopt},
    SettingCase{"read-back failed", "FailRead=110\n", 0x80, SettingOutcome::ReadBackFailed, ETIMEDOUT, std::nullopt},
    SettingCase{"byte kept", "IgnoreWrite=1\n", 0x80, SettingOutcome::ReadBackDiffers, EIO, 0x42}),
    skorvalin::test::CaseName());

struct TextCase {
    std::uint8_t Byte;
    const char* Meaning;
    const char* Text;
};

class SpeedModeShown : public ::testing::TestWithParam<TextCase> {};

TEST_P(SpeedModeShown, AsItsByteAndWhatItMeans)
{
    EXPECT_EQ(MeaningOf(GetParam().Byte) == SpeedModeMeaning::Other, std::string(GetParam().Meaning) == "other");
    EXPECT_EQ(MeaningText(GetParam().Byte), GetParam().Meaning);
    EXPECT_EQ(SpeedModeText(GetParam().Byte), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Bytes, SpeedModeShown, ::testing::Values(
    TextCase{0x80, "full speed only", "0x80 (full speed only)"},
    TextCase{0x00, "normal operation", "0x00 (normal operation)"},
    TextCase{0x0A, "other", "0x0A (other)"},
    TextCase{0xFF, "other", "0xFF (other)"}));

TEST_F(SpeedModeChangeTest, ReadAsksForOneByteOfTheSpeedRequest)
{
    const SpeedModeReading reading = ReadSpeedMode(Library, 5);
    EXPECT_EQ(reading.Status, 0u);
    EXPECT_EQ(reading.SpeedMode, 0x00);
    EXPECT_EQ(Library.Calls, std::vector<std::string>{"GenericVendorRead(5,A2,7,0,1)"});
}

}  // namespace
