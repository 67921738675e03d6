/*
 * Runs list, get-speed and set-speed in-process over a simulated bus and checks the exit status,
 * the text, the JSON and the device file left behind. A test writes devices.ini, Run builds a bus,
 * a recorder and a Commands on it and keeps the output in the fixture, and the test then reads
 * Out, Err, Json or Devices. Each Run discards the output and recorded calls of the one before, so
 * they must be examined in between. The recorded calls show whether a device was sent a request at
 * all.
 */
#include "AccessAdvice.h"
#include "Commands.h"
#include "DiagnosticPrinter.h"
#include "Program.h"
#include "simulated/SimulatedBus.h"
#include "support/CaseName.h"
#include "support/JsonSchema.h"
#include "support/RecordingLibrary.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace skorvalin;
using namespace skorvalin::cli;

namespace {

// Only 1234 and 2001 have names. Of the other IDs in kDevices, 0777 is shown as an unknown PID and
// 8613 as a blank device.
std::vector<TKnownPIDData> Known()
{
    return ReadKnownPIDs("[1234]\nNom=Bridge\n[2001]\nNom=Analyser\n");
}

// The device numbers have gaps, so an index is not a position in the list: Device 9 is the fifth
// entry. A Fail key gives the error code its call returns. Device 6 fails on its serial number
// with 5 and on a write with 13, Device 9 on its product query with 19 and on a read with 110.
// Many expectations below depend on these values.
constexpr char kDevices[] =
    "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x00\n"
    "[Device 2]\nProductID=0x8613\nSpeedMode=0x42\n"
    "[Device 5]\nProductID=0x0777\nSerialNumber=0x12\nSpeedMode=0x00\n"
    "[Device 6]\nProductID=0x2001\nFailSerialNumber=5\nFailWrite=13\nSpeedMode=0x00\n"
    "[Device 9]\nProductID=0x1234\nFailQueryDeviceInfo=19\nFailRead=110\nSerialNumber=0x9\n";

// The commands in-process, over a simulated bus whose device file the test writes.
class CliCommands : public ::testing::Test {
protected:
    // Written anew for each test, so one that rewrites or removes the file does not affect the
    // next.
    void SetUp() override { Folder.Write("devices.ini", kDevices); }

    // Runs one command as the program would, on a bus opened afresh.
    template <class Command>
    ExitStatus Run(Command command)
    {
        OutText.clear();
        ErrText.clear();
        QTextStream out(&OutText);
        QTextStream err(&ErrText);
        // Made before the bus and the commands, which both report through it, and so destroyed
        // after them.
        DiagnosticPrinter diagnostics(err);
        SimulatedBus bus(Folder.Path("devices.ini"), diagnostics.Sink());
        // Kept in the fixture so that a test can look at the calls after Run has returned; the bus
        // beneath it lives only until then. A new recorder for each run means the calls counted
        // are those of the last run.
        Recorder = std::make_unique<test::RecordingLibrary>(bus);
        Commands commands(*Recorder, Known(), diagnostics, out, err);
        const ExitStatus status = command(commands);
        out.flush();
        err.flush();
        return status;
    }

    // The output, which must match the JSON Schema of the command's output.
    QJsonArray Json(const char* command) const
    {
        // The command's name selects the schema, so each test that reads JSON also checks its
        // form.
        test::ExpectMatchesSchema(OutText.toUtf8(), command);
        // Output that is not a JSON array becomes an empty array here.
        return QJsonDocument::fromJson(OutText.toUtf8()).array();
    }
    std::string Out() const { return OutText.toStdString(); }
    std::string Err() const { return ErrText.toStdString(); }
    std::string Devices() const { return Folder.Read("devices.ini"); }

    test::TestFolder Folder;
    QString OutText;
    QString ErrText;
    std::unique_ptr<test::RecordingLibrary> Recorder;
};

// The three ways to choose a device are an index, a serial number or all of them; each of these
// choices sets just one.
DeviceChoice Index(int index) { return {index, std::nullopt, false}; }
DeviceChoice Serial(std::uint64_t serial) { return {std::nullopt, serial, false}; }
const DeviceChoice kAll{std::nullopt, std::nullopt, true};

// One form of label: list names each device as get-speed and set-speed do,
// with its serial number wherever it was read, whatever the catalogue knows,
// so that a technician without a catalogue has the number for --serial.
TEST_F(CliCommands, ListNamesEachDeviceAsGetSpeedDoes)
{
    // The arguments are JSON first, then speed modes. Serial numbers and product IDs that could
    // not be read do not make the command fail; they show as <error> or 0000.
    EXPECT_EQ(Run([](Commands& c) { return c.List(false, false); }), kSucceeded);
    const std::string listed = Out();
    EXPECT_EQ(listed, "Bridge (Device #0/SN: 0000 0000 0000 00AB)\n"
                      "Blank Device (Device #2/SN: <error>)\n"
                      "Unknown PID [0777] (Device #5/SN: 0000 0000 0000 0012)\n"
                      "Analyser (Device #6/SN: <error>)\n"
                      "Unknown PID [0000] (Device #9/SN: 0000 0000 0000 0009)\n");
    for (const int index : {0, 2, 5}) {
        Run([index](Commands& c) { return c.GetSpeed(Index(index), false); });
        // Keeps the text up to the closing bracket: "Bridge (Device #0/SN: 0000 0000 0000 00AB):
        // 0x00 ..." is cut before the colon.
        const std::string label = Out().substr(0, Out().find("): ") + 1);
        // The line feed makes sure that the line in the list ends where the label does.
        EXPECT_NE(listed.find(label + "\n"), std::string::npos) << label;
    }
}

TEST_F(CliCommands, ListJsonDescribesEachDeviceAndReadsEachSpeedModeOnce)
{
    Run([](Commands& c) { return c.List(true, true); });
    const QJsonArray devices = Json("list");
    // The entries are taken by position below, so a wrong count ends the test.
    ASSERT_EQ(devices.size(), 5);
    // One call for each of the five devices. The read that fails on Device 9 counts too, so it is
    // not tried again.
    EXPECT_EQ(Recorder->CallsTo("GenericVendorRead").size(), 5u);

    const QJsonObject found = devices[0].toObject();
    EXPECT_EQ(found["deviceIndex"].toInt(), 0);
    EXPECT_EQ(found["productId"].toString(), "1234");
    EXPECT_EQ(found["productName"].toString(), "Bridge");
    // Without the spaces that the text form puts between groups of four digits.
    EXPECT_EQ(found["serialNumber"].toString(), "00000000000000AB");
    EXPECT_EQ(found["line"].toString(), "Bridge (Device #0/SN: 0000 0000 0000 00AB)");
    EXPECT_EQ(found["speedMode"].toObject(), (QJsonObject{{"byte", "0x00"}, {"meaning", "normal operation"}}));
    EXPECT_FALSE(found.contains("serialError"));

    const QJsonObject blank = devices[1].toObject();
    EXPECT_TRUE(blank["productName"].isNull());
    EXPECT_EQ(blank["productId"].toString(), "8613");
    // 0x42 is neither 0x00 nor 0x80, so it is reported as it is, with no named mode.
    EXPECT_EQ(blank["speedMode"].toObject()["meaning"].toString(), "other");

    const QJsonObject unknown = devices[2].toObject();
    EXPECT_EQ(unknown["productId"].toString(), "0777");
    EXPECT_EQ(unknown["serialNumber"].toString(), "0000000000000012");
    // The text list adds the serial number to this label; in JSON it is found only in
    // serialNumber.
    EXPECT_EQ(unknown["line"].toString(), "Unknown PID [0777] (Device #5)");  // the window's line, exactly

    const QJsonObject failed = devices[3].toObject();
    EXPECT_TRUE(failed["serialNumber"].isNull());
    EXPECT_EQ(failed["serialError"].toObject(), (QJsonObject{{"code", 5}, {"text", "Input/output error"}}));

    // A product ID that could not be queried is no product 0000; a failed read is "error", as in every command.
    const QJsonObject unqueried = devices[4].toObject();
    EXPECT_TRUE(unqueried["productId"].isNull());
    EXPECT_EQ(unqueried["productIdError"].toObject(), (QJsonObject{{"code", 19}, {"text", "No such device"}}));
    EXPECT_EQ(unqueried["serialNumber"].toString(), "0000000000000009");
    EXPECT_TRUE(unqueried["speedMode"].isNull());
    EXPECT_EQ(unqueried["error"].toObject(), (QJsonObject{{"code", 110}, {"text", "Connection timed out"}}));
}

struct ListStatusCase {
    const char* What;
    const char* Devices;  // the device file; none: it is missing
    bool Speed;
    ExitStatus Status;
};

// Takes its parameter through WithParamInterface because CliCommands is already a Test;
// TestWithParam would bring in a second Test base. The other parameterised fixtures below do the
// same.
class ListStatus : public CliCommands, public ::testing::WithParamInterface<ListStatusCase> {};

// An empty list is a finding when nothing is attached, a failure when nothing could be looked for.
TEST_P(ListStatus, SaysWhetherTheListCanBeTrusted)
{
    // SetUp has already written a device file, so a row without one has to remove it.
    if (GetParam().Devices)
        Folder.Write("devices.ini", GetParam().Devices);
    else
        std::filesystem::remove(Folder.Path("devices.ini"));
    EXPECT_EQ(Run([](Commands& c) { return c.List(false, GetParam().Speed); }), GetParam().Status) << Err();
}

// kDevices appears twice: without speed modes the list succeeds, with them it fails, because
// reading Device 9 gives error 110. In the last row the failing device stands between two good
// ones, so a status taken from the last device alone would be wrong.
INSTANTIATE_TEST_SUITE_P(SetUps, ListStatus, ::testing::Values(
    ListStatusCase{"devices", kDevices, false, kSucceeded},
    ListStatusCase{"nothing attached", "; no device\n", false, kSucceeded},
    ListStatusCase{"device file missing", nullptr, false, kFailed},
    ListStatusCase{"speed modes read", "[Device 0]\nProductID=0x1234\n", true, kSucceeded},
    ListStatusCase{"a speed mode that cannot be read", kDevices, true, kFailed},
    ListStatusCase{"a speed mode before the last that cannot be read",
                   "[Device 0]\nProductID=0x1234\n[Device 1]\nProductID=0x2001\nFailRead=110\n[Device 2]\nProductID=0x1234\n",
                   true, kFailed}), skorvalin::test::CaseName());

TEST_F(CliCommands, AdviceForAnEmptyListIsGivenOnce)
{
    std::filesystem::remove(Folder.Path("devices.ini"));
    EXPECT_EQ(Run([](Commands& c) { return c.GetSpeed(Index(0), false); }), kFailed);
    const std::string messages = Err();
    // Equal first and last positions mean one occurrence, but also none, when both are npos; the
    // next check excludes that.
    EXPECT_EQ(messages.find("run the command again"), messages.rfind("run the command again")) << messages;
    EXPECT_NE(messages.find("run the command again"), std::string::npos) << messages;
    // With no device file there is no list to search, so blaming the index would point to the
    // wrong cause.
    EXPECT_EQ(messages.find("is not listed"), std::string::npos) << messages;
}

TEST_F(CliCommands, ListWithoutSpeedReadsNoSpeedMode)
{
    Run([](Commands& c) { return c.List(true, false); });
    EXPECT_TRUE(Recorder->CallsTo("GenericVendorRead").empty());
    // The key is absent, not null: null stands for a speed mode that was asked for and could not
    // be read.
    EXPECT_FALSE(Json("list")[0].toObject().contains("speedMode"));
}

struct GetCase {
    const char* What;
    DeviceChoice Choice;
    const char* Out;
};

class GetSpeed : public CliCommands, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetSpeed, NamesTheDeviceItsSerialTheByteAndItsMeaning)
{
    EXPECT_EQ(Run([](Commands& c) { return c.GetSpeed(GetParam().Choice, false); }), kSucceeded) << Err();
    EXPECT_EQ(Out(), GetParam().Out);
}

// An unnamed mode such as 0x42 is still a successful read. Serial number 0x12 leads to Device 5,
// whose product the catalogue does not name.
INSTANTIATE_TEST_SUITE_P(Devices, GetSpeed, ::testing::Values(
    GetCase{"by index", Index(0), "Bridge (Device #0/SN: 0000 0000 0000 00AB): 0x00 (normal operation)\n"},
    GetCase{"other byte", Index(2), "Blank Device (Device #2/SN: <error>): 0x42 (other)\n"},
    GetCase{"by serial of an unknown product", Serial(0x12), "Unknown PID [0777] (Device #5/SN: 0000 0000 0000 0012): 0x00 (normal operation)\n"}),
    skorvalin::test::CaseName());

TEST_F(CliCommands, GetSpeedJsonGivesTheByteAndItsMeaning)
{
    ASSERT_EQ(Run([](Commands& c) { return c.GetSpeed(Index(2), true); }), kSucceeded);
    const QJsonObject device = Json("get-speed")[0].toObject();
    EXPECT_EQ(device["deviceIndex"].toInt(), 2);
    EXPECT_EQ(device["speedMode"].toObject(), (QJsonObject{{"byte", "0x42"}, {"meaning", "other"}}));
}

TEST_F(CliCommands, GetSpeedOfADeviceWhoseReadFailsExitsWithOneAndGivesTheError)
{
    // The device was found and only its read failed, so it still appears in the JSON, with the
    // error in place of the byte, while the message goes to standard error.
    EXPECT_EQ(Run([](Commands& c) { return c.GetSpeed(Index(9), true); }), kFailed);
    const QJsonObject device = Json("get-speed")[0].toObject();
    EXPECT_TRUE(device["speedMode"].isNull());
    EXPECT_EQ(device["error"].toObject(), (QJsonObject{{"code", 110}, {"text", "Connection timed out"}}));
    EXPECT_NE(Err().find("Unknown PID [0000] (Device #9/SN: 0000 0000 0000 0009): reading the speed mode failed: "
                         "ERROR 110: Connection timed out"),
              std::string::npos) << Err();
}

struct UnlistedCase {
    const char* What;
    bool Set;
    DeviceChoice Choice;
    const char* Message;
};

class Unlisted : public CliCommands, public ::testing::WithParamInterface<UnlistedCase> {};

TEST_P(Unlisted, DeviceFailsWithOneAndGetsNoRequest)
{
    const auto& param = GetParam();
    // Taken before the run, to show afterwards that set-speed left the file as it was.
    const std::string before = Devices();
    const ExitStatus status = Run([&](Commands& c) { return param.Set ? c.SetSpeed(param.Choice, 0x80, false) : c.GetSpeed(param.Choice, false); });
    EXPECT_EQ(status, kFailed);
    EXPECT_EQ(Out(), "");
    EXPECT_NE(Err().find(param.Message), std::string::npos) << Err();
    EXPECT_TRUE(Recorder->CallsTo("GenericVendor").empty());
    EXPECT_EQ(Devices(), before);
}

// Index 1 lies in the gap between Devices 0 and 2, and serial number 0x13 is one above that of
// Device 5, so a neighbour must not be taken instead.
INSTANTIATE_TEST_SUITE_P(Choices, Unlisted, ::testing::Values(
    UnlistedCase{"get index", false, Index(1), "Device #1 is not listed: ERROR 19: No such device"},
    UnlistedCase{"set index", true, Index(31), "Device #31 is not listed"},
    UnlistedCase{"get serial", false, Serial(0x0123456789ABCDEF), "no listed device has the serial number 0123 4567 89AB CDEF"},
    UnlistedCase{"set serial", true, Serial(0x13), "no listed device has the serial number 0000 0000 0000 0013"}),
    skorvalin::test::CaseName());

struct SetCase {
    const char* What;
    DeviceChoice Choice;
    std::uint8_t SpeedMode;
    const char* Out;
    const char* Saved;  // the device's section as the file holds it afterwards
};

class SetSpeed : public CliCommands, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetSpeed, WritesReadsBackAndNamesTheDeviceAndSerial)
{
    // Both devices start at 0x42, which is neither mode, so the byte saved afterwards shows that a
    // write took place.
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x42\n"
                                "[Device 5]\nProductID=0x0777\nSerialNumber=0x12\nSpeedMode=0x42\n");
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(GetParam().Choice, GetParam().SpeedMode, false); }), kSucceeded) << Err();
    EXPECT_EQ(Out(), GetParam().Out);
    // Saved begins with the section's header, which ties the new byte to the chosen device.
    EXPECT_NE(Devices().find(GetParam().Saved), std::string::npos) << Devices();
}

INSTANTIATE_TEST_SUITE_P(Modes, SetSpeed, ::testing::Values(
    SetCase{"normal by index", Index(5), 0x00, "Unknown PID [0777] (Device #5/SN: 0000 0000 0000 0012): set to 0x00 (normal operation)\n",
            "[Device 5]\nProductID=0x0777\nSerialNumber=0x12\nSpeedMode=0x00"},
    SetCase{"full by serial", Serial(0xAB), 0x80, "Bridge (Device #0/SN: 0000 0000 0000 00AB): set to 0x80 (full speed only)\n",
            "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x80"}), skorvalin::test::CaseName());

TEST_F(CliCommands, SerialFindsTheDeviceAfterItsIndexShifted)
{
    ASSERT_EQ(Run([](Commands& c) { return c.GetSpeed(Serial(0x12), false); }), kSucceeded);
    EXPECT_NE(Out().find("Device #5/SN: 0000 0000 0000 0012"), std::string::npos);
    // Between two runs, the devices are plugged in again in another order.
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x0777\nSerialNumber=0x12\nSpeedMode=0x00\n"
                                "[Device 5]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x00\n");
    ASSERT_EQ(Run([](Commands& c) { return c.SetSpeed(Serial(0x12), 0x80, false); }), kSucceeded) << Err();
    EXPECT_EQ(Out(), "Unknown PID [0777] (Device #0/SN: 0000 0000 0000 0012): set to 0x80 (full speed only)\n");
    // Comparing the whole file shows that the write followed the serial number, and that Device 5,
    // where it was before, kept its byte.
    EXPECT_EQ(Devices(), "[Device 0]\nProductID=0x0777\nSerialNumber=0x12\nSpeedMode=0x80\n"
                         "[Device 5]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x00\n");
}

TEST_F(CliCommands, TwoDevicesWithOneSerialAreNamedAndNeitherIsWritten)
{
    Folder.Write("devices.ini", "[Device 1]\nProductID=0x1234\nSerialNumber=0xAB\n[Device 4]\nProductID=0x2001\nSerialNumber=0xAB\n");
    const std::string before = Devices();
    // A serial number is enough only if it fits one device. With two, the command names both and
    // fails instead of choosing the first.
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(Serial(0xAB), 0x80, false); }), kFailed);
    EXPECT_NE(Err().find("2 devices have the serial number 0000 0000 0000 00AB"), std::string::npos) << Err();
    EXPECT_NE(Err().find("Bridge (Device #1/SN: 0000 0000 0000 00AB)"), std::string::npos) << Err();
    EXPECT_NE(Err().find("Analyser (Device #4/SN: 0000 0000 0000 00AB)"), std::string::npos) << Err();
    EXPECT_TRUE(Recorder->CallsTo("GenericVendor").empty());
    EXPECT_EQ(Devices(), before);
}

TEST_F(CliCommands, SetAllGoesOnPastAFailingDeviceBeforeAGoodOne)
{
    // The failing device comes first, so stopping at the first error would leave Device 1 at 0x00.
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x2001\nSerialNumber=0x1\nFailWrite=5\n"
                                "[Device 1]\nProductID=0x1234\nSerialNumber=0x2\nSpeedMode=0x00\n");
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(kAll, 0x80, false); }), kFailed);
    // Standard output lists only what was set; the failure goes to standard error, and the status
    // is a failure although one device succeeded.
    EXPECT_EQ(Out(), "Bridge (Device #1/SN: 0000 0000 0000 0002): set to 0x80 (full speed only)\n");
    EXPECT_NE(Err().find("Analyser (Device #0/SN: 0000 0000 0000 0001): write failed: ERROR 5"),
              std::string::npos) << Err();
    EXPECT_NE(Devices().find("SerialNumber=0x2\nSpeedMode=0x80"), std::string::npos);
}

TEST_F(CliCommands, DeviceThatKeepsItsByteFails)
{
    // The write reports no error but the byte stays, so only reading it back reveals the failure.
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0x1\nSpeedMode=0x00\nIgnoreWrite=1\n");
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(Index(0), 0x80, true); }), kFailed);
    const QJsonObject device = Json("set-speed")[0].toObject();
    EXPECT_EQ(device["outcome"].toString(), "read back differs");
    // The byte the device holds, not the 0x80 that was requested.
    EXPECT_EQ(device["speedMode"].toObject()["byte"].toString(), "0x00");
    EXPECT_NE(Err().find("read back differs: ERROR 5: Input/output error (wrote 0x80, the device holds 0x00)"),
              std::string::npos) << Err();
}

TEST_F(CliCommands, SetSpeedJsonGivesEachDevicesOutcomeWithCodesThatAreNeverNegative)
{
    // One device for each outcome: Device 0 is set, Device 3 fails on the write, and Device 4
    // takes the write but fails when it is read back. 0x80000001 has its top bit set and would be
    // negative as a signed 32-bit number.
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0x0123456789ABCDEF\n"
                                "[Device 3]\nProductID=0x2001\nSerialNumber=0x2\nFailWrite=0x80000001\n"
                                "[Device 4]\nProductID=0x2001\nSerialNumber=0x3\nFailRead=13\n");
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(kAll, 0x80, true); }), kFailed);
    const QJsonArray devices = Json("set-speed");
    ASSERT_EQ(devices.size(), 3);
    const QJsonObject set = devices[0].toObject();
    EXPECT_EQ(set["outcome"].toString(), "set");
    EXPECT_EQ(set["serialNumber"].toString(), "0123456789ABCDEF");
    EXPECT_EQ(set["requested"].toObject(), (QJsonObject{{"byte", "0x80"}, {"meaning", "full speed only"}}));
    // What was read back equals what was requested, in both byte and meaning.
    EXPECT_EQ(set["speedMode"].toObject(), set["requested"].toObject());
    EXPECT_FALSE(set.contains("error"));

    const QJsonObject writeFailed = devices[1].toObject();
    EXPECT_EQ(writeFailed["outcome"].toString(), "write failed");
    // After a failed write no byte is reported for the device.
    EXPECT_TRUE(writeFailed["speedMode"].isNull());
    // 0x80000001 is 2147483649, which is beyond int; toInt would return its default of 0, so the
    // number is read as a double.
    EXPECT_EQ(writeFailed["error"].toObject()["code"].toDouble(), 2147483649.0);
    EXPECT_NE(Err().find("ERROR 2147483649"), std::string::npos) << Err();

    const QJsonObject readFailed = devices[2].toObject();
    EXPECT_EQ(readFailed["outcome"].toString(), "read-back failed");
    EXPECT_EQ(readFailed["error"].toObject(), (QJsonObject{{"code", 13}, {"text", "Permission denied"}}));
}

// The file lets this user write it: the code comes from the device's fault switch, and the advice says so.
TEST_F(CliCommands, PermissionDeniedOnASimulatedDeviceNamesItsCause)
{
    // Device 6 has FailWrite=13, the code for permission denied, although the file itself can be
    // written.
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(Index(6), 0x00, false); }), kFailed);
    EXPECT_NE(Err().find("Analyser (Device #6/SN: <error>): write failed: ERROR 13: Permission denied"),
              std::string::npos) << Err();
    EXPECT_NE(Err().find("skorvalin-cli: the simulated device file \"" + Folder.Path("devices.ini").string()),
              std::string::npos) << Err();
    EXPECT_NE(Err().find("lets this user read and write it, so the refusal is the device's own: a fault switch"),
              std::string::npos) << Err();
    // The file is already writable, so the advice for real access problems must not appear.
    EXPECT_EQ(Err().find("setup-access"), std::string::npos) << Err();
}

TEST_F(CliCommands, MissingDeviceFileIsSaidNotTheVendorIds)
{
    std::filesystem::remove(Folder.Path("devices.ini"));
    // With nothing listed, choosing all devices is a failure and not a success on none of them.
    EXPECT_EQ(Run([](Commands& c) { return c.SetSpeed(kAll, 0x80, false); }), kFailed);
    EXPECT_NE(Err().find("no devices are listed. Correct the file that TVRDEV_SIMULATE names, or unset TVRDEV_SIMULATE "
                         "to use the USB, then run the command again."),
              std::string::npos) << Err();
    EXPECT_EQ(Err().find("VendorIDs"), std::string::npos) << Err();
}

}  // namespace
