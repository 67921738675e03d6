/*
 * Tests reading, setting and describing the speed byte of a device, without a window. Simulated
 * devices come from a small ini file whose keys can make a write fail, a read fail or a write be
 * ignored. A setting is a write followed by a read-back, and its outcome tells at which of these
 * steps it went wrong. The tests check that outcome together with the stored file and the recorded
 * calls.
 */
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

// A device that answers a read in its own way.
class ReadAnswer final : public test::ForwardingLibrary {
public:
    ReadAnswer(DeviceLibrary& inner, StatusCode status, std::uint32_t bytes)
        : ForwardingLibrary(inner), Status(status), Bytes(bytes) {}

    // Ignores which device and request are asked for and replaces the caller's size with the
    // configured count. With a count of zero the buffer is left untouched, as there is no byte to
    // deliver.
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

// A status of 0 is not enough for success: the answer must also contain the byte.
TEST_P(SpeedModeRead, SucceedsOnlyWithTheByte)
{
    test::TestFolder folder;
    SimulatedBus bus{folder.Write("bus.ini", "[Device 5]\nProductID=1\n")};
    ReadAnswer library(bus, GetParam().Status, GetParam().Bytes);
    const SpeedModeReading reading = ReadSpeedMode(library, 5);
    EXPECT_EQ(reading.Status, GetParam().Expected);
    // After a failure the byte has no meaning, so it is compared just for a good status.
    if (reading.Status == 0) {
        EXPECT_EQ(reading.SpeedMode, 0x80);
    }
}

// Success with no byte is turned into EIO, while a real failure keeps its own code.
INSTANTIATE_TEST_SUITE_P(Answers, SpeedModeRead, ::testing::Values(
    ReadCase{"one byte", 0, 1, 0},
    ReadCase{"success with no byte", 0, 0, EIO},
    ReadCase{"failure", ETIMEDOUT, 0, ETIMEDOUT}), skorvalin::test::CaseName());

struct SettingCase {
    const char* What;
    const char* Switches;  // the device's fault switches
    std::uint8_t Requested;
    SettingOutcome Outcome;
    // Expected from FailedStatus(): 0 when the byte was set, otherwise the code of the step that
    // failed.
    StatusCode Failed;
    std::optional<std::uint8_t> Held;  // the byte read back
    const char* Stored;                // what the device holds afterwards
};

class Setting : public ::testing::TestWithParam<SettingCase> {};

// The device starts at 0x42, which no case requests, so the stored text shows whether the write
// took effect.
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
    // ReadBack is empty when the write failed, so it must be tested before its status is looked
    // at.
    const bool read = setting.ReadBack && setting.ReadBack->Status == 0;
    EXPECT_EQ(read ? std::optional(setting.ReadBack->SpeedMode) : std::nullopt, GetParam().Held);
    // The byte went to that device, which holds it unless it refused or ignored it.
    EXPECT_NE(folder.Read("bus.ini").find(GetParam().Stored), std::string::npos) << folder.Read("bus.ini");
    // The read-back follows only a write that the device took.
    EXPECT_EQ(library.CallsTo("GenericVendorRead").size(), GetParam().Outcome == SettingOutcome::WriteFailed ? 0u : 1u);
}

// On Linux 19 is ENODEV and 110 is ETIMEDOUT. A failed read-back does not undo the write: the file
// then holds 0x80 although the setting did not succeed. For the kept byte no call fails, and EIO
// comes from 0x42 differing from 0x80.
INSTANTIATE_TEST_SUITE_P(Devices, Setting, ::testing::Values(
    SettingCase{"set", "", 0x80, SettingOutcome::Set, 0, 0x80, "SpeedMode=0x80"},
    SettingCase{"set normal", "", 0x00, SettingOutcome::Set, 0, 0x00, "SpeedMode=0x00"},
    SettingCase{"write failed", "FailWrite=19\n", 0x80, SettingOutcome::WriteFailed, ENODEV, std::nullopt, "SpeedMode=0x42"},
    SettingCase{"read-back failed", "FailRead=110\n", 0x80, SettingOutcome::ReadBackFailed, ETIMEDOUT, std::nullopt, "SpeedMode=0x80"},
    SettingCase{"byte kept", "IgnoreWrite=1\n", 0x80, SettingOutcome::ReadBackDiffers, EIO, 0x42, "SpeedMode=0x42"}),
    skorvalin::test::CaseName());

struct TextCase {
    std::uint8_t Byte;
    const char* Meaning;
    const char* Text;
};

class SpeedModeShown : public ::testing::TestWithParam<TextCase> {};

TEST_P(SpeedModeShown, AsItsByteAndWhatItMeans)
{
    // Both sides must agree, so the enum value Other and the word "other" cannot drift apart.
    EXPECT_EQ(MeaningOf(GetParam().Byte) == SpeedModeMeaning::Other, std::string(GetParam().Meaning) == "other");
    EXPECT_EQ(MeaningText(GetParam().Byte), GetParam().Meaning);
    EXPECT_EQ(SpeedModeText(GetParam().Byte), GetParam().Text);
}

// The byte is shown with two uppercase hexadecimal digits, so 10 becomes 0x0A. No name generator
// is given here, so gtest numbers the cases.
INSTANTIATE_TEST_SUITE_P(Bytes, SpeedModeShown, ::testing::Values(
    TextCase{0x80, "full speed only", "0x80 (full speed only)"},
    TextCase{0x00, "normal operation", "0x00 (normal operation)"},
    TextCase{0x0A, "other", "0x0A (other)"},
    TextCase{0xFF, "other", "0xFF (other)"}));

// Comparing the whole record proves that a read makes one library call and no write.
TEST(SpeedModeRequest, ReadAsksForOneByteOfTheSpeedRequest)
{
    test::TestFolder folder;
    SimulatedBus bus{folder.Write("bus.ini", "[Device 5]\nProductID=1\nSpeedMode=0\n")};
    test::RecordingLibrary library{bus};
    const SpeedModeReading reading = ReadSpeedMode(library, 5);
    EXPECT_EQ(reading.Status, 0u);
    EXPECT_EQ(reading.SpeedMode, 0x00);
    EXPECT_EQ(library.Calls, std::vector<std::string>{"GenericVendorRead(5,A2,7,0,1)"});
}

}  // namespace
