/*
 * Drives SimulatedBus, a device library whose devices are the [Device N] sections of an ini file,
 * and checks what requests return, what the file then holds and which diagnostics are said. A test
 * writes the file into its own TestFolder, opens a bus on that path and sends requests, mostly
 * through ReadByte and WriteByte. The set of devices found stays as it was until ClearDevices,
 * whereas a byte is read from and written to the file as it stands at that moment. Many tests
 * depend on that difference by rewriting the file behind an open bus. Later tests add unprivileged
 * child processes, concurrent writers and the choice of the simulation through the environment.
 */
#include "Backend.h"
#include "simulated/SimulatedBus.h"
#include "SpeedModeProtocol.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/ClosedFolder.h"
#include "support/DiagnosticLog.h"
#include "support/TestFiles.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace skorvalin;

namespace {

// Returns the speed mode byte; a caller that expects a failure passes status, since the byte alone
// does not tell. The start value 0xEE is one that no test here expects, so a read that leaves the
// buffer alone cannot pass for a good one.
std::uint8_t ReadByte(DeviceLibrary& bus, int deviceIndex, StatusCode* status = nullptr)
{
    std::uint8_t data = 0xEE;
    std::uint32_t size = 1;
    const StatusCode result =
        bus.GenericVendorRead(deviceIndex, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex, &size, &data);
    if (status)
        *status = result;
    return data;
}

// Sends one byte with the same request, value and index as ReadByte, so the two meet at the same
// setting. The result is 0 on success, otherwise an errno value or the code of a fault switch.
StatusCode WriteByte(DeviceLibrary& bus, int deviceIndex, std::uint8_t byte)
{
    return bus.GenericVendorWrite(deviceIndex, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex, 1, &byte);
}

TEST(SimulatedBus, ListsTheDevicesOfItsFile)
{
    test::TestFolder folder;
    // The header is matched in any case and with several spaces before the number. Index 32 is out
    // of range, and 0x2 does not count as an index although hexadecimal is accepted for values.
    SimulatedBus bus(folder.Write("bus.ini", "[Device 0]\nProductID=0x1234\n[device   31]\nProductID=7\n"
                                             "[Device 32]\nProductID=1\n[Device 0x2]\nProductID=1\n"
                                             "[Device 0]\nProductID=0x9999\n"));
    // One bit per device: bit 0 for device 0 and bit 31 for device 31. Bit 2 stays clear because
    // of the refused 0x2.
    EXPECT_EQ(bus.GetDevices(), 0x80000001u);
    std::uint32_t pid = 0;
    char text[8] = "xxxxxxx";
    // Eight bytes hold seven characters and the terminator, which is why the name is expected to
    // end at "Simulat".
    std::uint32_t size = sizeof text;
    EXPECT_EQ(bus.QueryDeviceInfo(0, &pid, &size, text, nullptr, nullptr), 0u);
    EXPECT_EQ(pid, 0x1234u);  // the first section of a device counts
    EXPECT_STREQ(text, "Simulat");  // cut to the buffer and terminated
    std::uint64_t serial = 0;
    // The device exists but its section has no SerialNumber, which is told apart from a device
    // that does not exist: ENODATA here, ENODEV for device 5 below.
    EXPECT_EQ(bus.GetDeviceSerialNumber(0, &serial), StatusCode(ENODATA));
    EXPECT_EQ(bus.QueryDeviceInfo(5, &pid, nullptr, nullptr, nullptr, nullptr), StatusCode(ENODEV));
}

// What is the ini key that switches the fault on. Operation is an index into the statuses array of
// the test, so the numbers and the order of the calls there must change together.
struct FaultCase {
    const char* What;
    int Operation;  // 0 query, 1 serial, 2 read, 3 write
};

class FaultSwitch : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultSwitch, MakesItsOperationFailWithTheCode)
{
    test::TestFolder folder;
    // 4294967295 is the largest 32-bit value, so the code has to come back whole, without being
    // narrowed or read as a signed number.
    SimulatedBus bus(folder.Write("bus.ini", std::string("[Device 4]\nProductID=0x1234\nSerialNumber=9\n")
                                                 + GetParam().What + "=4294967295\n"));
    std::uint32_t pid = 0;
    std::uint64_t serial = 0;
    std::uint32_t size = 1;
    std::uint8_t byte = 0;
    // A braced list is evaluated from left to right, so the four requests run in this order on one
    // bus. Running them all shows that a switch fails its own operation and leaves the other three
    // at 0.
    const StatusCode statuses[] = {
        bus.QueryDeviceInfo(4, &pid, nullptr, nullptr, nullptr, nullptr),
        bus.GetDeviceSerialNumber(4, &serial),
        bus.GenericVendorRead(4, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex, &size, &byte),
        WriteByte(bus, 4, 0x80),
    };
    for (int operation = 0; operation < 4; ++operation)
        EXPECT_EQ(statuses[operation], operation == GetParam().Operation ? 4294967295u : 0u)
            << GetParam().What << " operation " << operation;
}

INSTANTIATE_TEST_SUITE_P(Switches, FaultSwitch, ::testing::Values(
    FaultCase{"FailQueryDeviceInfo", 0}, FaultCase{"FailSerialNumber", 1}, FaultCase{"FailRead", 2},
    FaultCase{"FailWrite", 3}), skorvalin::test::CaseName());

// EPIPE is how Linux reports a stalled USB control request. An unfamiliar request, value or length
// has to give it instead of a silent success.
TEST(SimulatedBus, StallsOnRequestsItDoesNotKnow)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", "[Device 0]\nProductID=1\n"));
    std::uint8_t byte = 0;
    std::uint32_t size = 1;
    EXPECT_EQ(bus.GenericVendorRead(0, 0xA3, kSpeedModeValue, 0, &size, &byte), StatusCode(EPIPE));
    EXPECT_EQ(bus.GenericVendorWrite(0, kSpeedModeRequest, 8, 0, 1, &byte), StatusCode(EPIPE));
    const std::uint8_t two[2] = {0x80, 0x80};
    // Request and value are the ones WriteByte uses; here the length of two bytes is what is
    // refused.
    EXPECT_EQ(bus.GenericVendorWrite(0, kSpeedModeRequest, kSpeedModeValue, 0, 2, two), StatusCode(EPIPE));
}

// UTF-16LE bytes without a mark, and units that no UTF-8 text can hold.
std::string Utf16(std::string_view utf8) { return test::Utf16LeFile(utf8).substr(2); }
// The unit 0xD83D, low byte first: a high surrogate with no low one after it. Converting the file
// to UTF-8 and back could not keep it.
const std::string kLoneHigh("\x3D\xD8", 2);
// The unit 0xDC00, a lone low surrogate. Its first byte is zero, so without the explicit length of
// 2 the string would be empty.
const std::string kLoneLow("\x00\xDC", 2);

// Before and After are whole files, compared byte for byte. They are std::string rather than char
// pointers because UTF-16 text has zero bytes in it.
struct SaveCase {
    const char* What;
    std::string Before;
    std::string After;
};

class WriteBack : public ::testing::TestWithParam<SaveCase> {};

TEST_P(WriteBack, ChangesOnlyTheByteAndSurvivesARestart)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", GetParam().Before);
    {
        // The inner block destroys this bus before the file is compared, so the change must be in
        // the file by then and cannot live on in the object.
        SimulatedBus bus(path);
        ASSERT_EQ(WriteByte(bus, 2, 0x80), 0u);
        EXPECT_EQ(ReadByte(bus, 2), 0x80);
    }
    EXPECT_EQ(folder.Read("bus.ini"), GetParam().After) << GetParam().What;
    // A new bus knows nothing of the write, so 0x80 can come from the file alone.
    SimulatedBus restarted(path);
    EXPECT_EQ(ReadByte(restarted, 2), 0x80);
}

// In the first case "  SpeedMode = 0 " becomes "  SpeedMode = 0x80 ": the spaces around the value
// stay, device 1 keeps its own SpeedMode, and no line end is added to the last line. A missing key
// goes directly below the header with that line's kind of line end. The UTF-16 cases hold units
// and a stray last byte that do not survive decoding, so the edit has to leave the bytes around
// the value as they are.
INSTANTIATE_TEST_SUITE_P(Files, WriteBack, ::testing::Values(
    SaveCase{"value replaced in place",
             "; bus\r\n[Device 1]\r\nSpeedMode=0x00\r\n[Device 2]\r\nProductID=1\r\n  SpeedMode = 0 \r\nZ=1",
             "; bus\r\n[Device 1]\r\nSpeedMode=0x00\r\n[Device 2]\r\nProductID=1\r\n  SpeedMode = 0x80 \r\nZ=1"},
    SaveCase{"missing key inserted after the header, keeping the line ends",
             "[Device 2]\r\nProductID=1\r\n", "[Device 2]\r\nSpeedMode=0x80\r\nProductID=1\r\n"},
    SaveCase{"text after the header kept", "[Device 2] ; note\nProductID=1", "[Device 2] ; note\nSpeedMode=0x80\nProductID=1"},
    SaveCase{"a later duplicate section stays untouched",
             "[Device 2]\nProductID=1\nSpeedMode=1\n[DEVICE 2]\nSpeedMode=2\n",
             "[Device 2]\nProductID=1\nSpeedMode=0x80\n[DEVICE 2]\nSpeedMode=2\n"},
    SaveCase{"UTF-8 mark kept", "\xEF\xBB\xBF[Device 2]\nProductID=1\nSpeedMode=0\n",
             "\xEF\xBB\xBF[Device 2]\nProductID=1\nSpeedMode=0x80\n"},
    SaveCase{"UTF-16LE kept", test::Utf16LeFile("[Device 2]\r\nProductID=1\r\nNote=Zo\xC3\xAB\r\nSpeedMode=0\r\n"),
             test::Utf16LeFile("[Device 2]\r\nProductID=1\r\nNote=Zo\xC3\xAB\r\nSpeedMode=0x80\r\n")},
    SaveCase{"UTF-16LE lone surrogates, a pair and a trailing odd byte kept",
             test::Utf16LeFile(";") + kLoneHigh + Utf16("\r\n[Device 2]\r\nNote=\xF0\x9F\x98\x80") + kLoneLow
                 + Utf16("\r\nSpeedMode=0\r\nProductID=1\r\n") + "\x41",
             test::Utf16LeFile(";") + kLoneHigh + Utf16("\r\n[Device 2]\r\nNote=\xF0\x9F\x98\x80") + kLoneLow
                 + Utf16("\r\nSpeedMode=0x80\r\nProductID=1\r\n") + "\x41"},
    SaveCase{"UTF-16LE text opening with a second mark, which is text",
             test::Utf16LeFile("\xEF\xBB\xBF; note\r\n[Device 2]\r\nProductID=1\r\nSpeedMode=0\r\n"),
             test::Utf16LeFile("\xEF\xBB\xBF; note\r\n[Device 2]\r\nProductID=1\r\nSpeedMode=0x80\r\n")},
    SaveCase{"UTF-16LE key inserted between untouched bytes",
             test::Utf16LeFile("[Device 2]") + kLoneLow + Utf16("\nProductID=1") + std::string(1, '\0'),
             test::Utf16LeFile("[Device 2]") + kLoneLow + Utf16("\nSpeedMode=0x80\nProductID=1") + std::string(1, '\0')}),
    skorvalin::test::CaseName());

TEST(SimulatedBus, WriteKeepsEditsMadeSinceTheFileWasRead)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n");
    SimulatedBus bus(path);
    // Another program adds device 1 after the bus has read the file. Had the write saved the text
    // read at the start, this section would be lost.
    folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n[Device 1]\nProductID=2\n");
    ASSERT_EQ(WriteByte(bus, 0, 0x80), 0u);
    EXPECT_EQ(folder.Read("bus.ini"), "[Device 0]\nProductID=1\nSpeedMode=0x80\n[Device 1]\nProductID=2\n");
}

TEST(SimulatedBus, RequestsFailWithTheFileGoneOrItsDeviceTakenOut)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n[Device 1]\nProductID=1\n");
    SimulatedBus bus(path);
    // Device 1 leaves the file while the bus still lists it, so both requests must look at the
    // file again to answer ENODEV.
    folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n");
    EXPECT_EQ(WriteByte(bus, 1, 0x80), StatusCode(ENODEV));
    StatusCode status = 0;
    ReadByte(bus, 1, &status);
    EXPECT_EQ(status, StatusCode(ENODEV));
    std::filesystem::remove(path);
    EXPECT_EQ(WriteByte(bus, 0, 0x80), StatusCode(ENOENT));
    // status still holds ENODEV from the read above, so finding ENOENT shows that this read set it
    // anew.
    ReadByte(bus, 0, &status);
    EXPECT_EQ(status, StatusCode(ENOENT));
}

struct ReplacedCase {
    const char* What;
    const char* Now;  // the section of device 0 as the file holds it after discovery
};

class ReplacedDevice : public ::testing::TestWithParam<ReplacedCase> {};

// Real hardware cannot put another device in a device's place without an
// unplug, so neither can the file: the old line reaches no device.
TEST_P(ReplacedDevice, IsNoLongerReachedUntilTheDevicesAreFoundAgain)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0xA1\nSpeedMode=0\n");
    SimulatedBus bus(path);
    folder.Write("bus.ini", GetParam().Now);
    // A refused write must also leave the file alone; the status by itself would not show a byte
    // saved into the wrong device.
    const std::string before = folder.Read("bus.ini");
    EXPECT_EQ(WriteByte(bus, 0, 0x80), StatusCode(ENODEV));
    EXPECT_EQ(folder.Read("bus.ini"), before);
    StatusCode status = 0;
    ReadByte(bus, 0, &status);
    EXPECT_EQ(status, StatusCode(ENODEV));
    // Finding the devices again takes the section now in the file as device 0, and the same write
    // that was refused above goes through.
    bus.ClearDevices();
    EXPECT_EQ(WriteByte(bus, 0, 0x80), 0u);
}

// Each case changes one part of the identity and keeps the rest: serial 0xA1 to 0xB2, product
// 0x1234 to 0x2001, or the serial number dropped. A difference in either part, or a serial that is
// gone, makes it another device.
INSTANTIATE_TEST_SUITE_P(Devices, ReplacedDevice, ::testing::Values(
    ReplacedCase{"another serial number", "[Device 0]\nProductID=0x1234\nSerialNumber=0xB2\nSpeedMode=0\n"},
    ReplacedCase{"another product", "[Device 0]\nProductID=0x2001\nSerialNumber=0xA1\nSpeedMode=0\n"},
    ReplacedCase{"no serial number now", "[Device 0]\nProductID=0x1234\nSpeedMode=0\n"}), test::CaseName());

TEST(SimulatedBus, ReadsTheByteFromTheFileAsItIsNow)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n");
    // Two buses on one path stand for two programs. Both are opened before the write, so neither
    // can owe the byte it reads to a later discovery.
    SimulatedBus reader(path);
    SimulatedBus writer(path);
    ASSERT_EQ(WriteByte(writer, 0, 0x80), 0u);
    EXPECT_EQ(ReadByte(reader, 0), 0x80);  // written by another program
    folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0x42\n");
    EXPECT_EQ(ReadByte(writer, 0), 0x42);  // not the byte it wrote last
}

// Root may write any file, so the write is made by a child that is no longer root.
TEST(SimulatedBus, WriteFailsWhenTheUserCouldNotWriteTheFileItself)
{
    // The test itself needs to be root, since giving the folder and the file to another user takes
    // that right.
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n");
    const test::UserIds user = test::UnprivilegedUser();
    const auto folderPath = path.parent_path();
    // The folder lets the user rename anything into it; only the file's own mode forbids the write.
    ASSERT_EQ(::chown(folderPath.c_str(), user.Uid, user.Gid), 0);
    ASSERT_EQ(::chown(path.c_str(), user.Uid, user.Gid), 0);
    // Nobody has write permission now, the owner included. Replacing the file by renaming a new
    // one over it would still succeed in this folder, so the mode has to be respected on purpose.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The bus is opened inside the child, after the change of user, so that opening and writing
    // both happen with the user's rights. The status comes back as text, the form in which the
    // child returns its result.
    auto writeAsUser = [&path] {
        return test::RunInChildProcess([&path] {
            SimulatedBus bus(path);
            return std::to_string(WriteByte(bus, 0, 0x80));
        }, test::ChildUser::Unprivileged);
    };
    EXPECT_EQ(writeAsUser(), std::to_string(EACCES));
    EXPECT_EQ(folder.Read("bus.ini"), "[Device 0]\nProductID=1\nSpeedMode=0\n");
    // One entry means that the refused write left no temporary file next to bus.ini.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folderPath), std::filesystem::directory_iterator()), 1);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(writeAsUser(), "0");  // the same user may write it once its mode allows
    EXPECT_EQ(folder.Read("bus.ini"), "[Device 0]\nProductID=1\nSpeedMode=0x80\n");
}

TEST(SimulatedBus, ClearDevicesReadsTheFileAgain)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\n");
    SimulatedBus bus(path);
    folder.Write("bus.ini", "[Device 0]\nProductID=1\n[Device 6]\nProductID=2\n");
    // Device 6 is in the file already, but the list found first stays in force until ClearDevices.
    // After it the mask is 0x41, bits 0 and 6.
    EXPECT_EQ(bus.GetDevices(), 0x1u);
    bus.ClearDevices();
    EXPECT_EQ(bus.GetDevices(), 0x41u);
}

TEST(SimulatedBus, BadFilesGiveAnEmptyBusAndOneMessage)
{
    test::TestFolder folder;
    test::DiagnosticLog missingSaid;
    SimulatedBus missing(folder.Path("absent.ini"), missingSaid.Sink());
    EXPECT_EQ(missing.GetDevices(), 0u);
    // The first message says that the bus is simulated, the second why the file gives no devices.
    // The count is asserted because both entries are indexed below.
    ASSERT_EQ(missingSaid.Said.size(), 2u) << missingSaid.Text();
    EXPECT_EQ(missingSaid.Said[0].Cause, DiagnosticCause::Simulated);
    const Diagnostic& message = missingSaid.Said[1];
    EXPECT_EQ(message.Cause, DiagnosticCause::DeviceFileUnreadable);
    EXPECT_EQ(message.File, folder.Path("absent.ini"));
    EXPECT_NE(message.Text.find("absent.ini"), std::string::npos);
    EXPECT_NE(message.Text.find("No such file or directory"), std::string::npos);

    test::DiagnosticLog badSaid;
    // Three sections are unusable: device 1 has no ProductID, zz is not a number, and 0x100 does
    // not fit a byte. Device 4 is good and remains as bit 4, 0x10, so a bad section does not spoil
    // the ones after it.
    SimulatedBus bad(folder.Write("bad.ini", "[Device 1]\nSerialNumber=1\n[Device 2]\nProductID=zz\n"
                                             "[Device 3]\nProductID=1\nSpeedMode=0x100\n[Device 4]\nProductID=4\n"),
                     badSaid.Sink());
    EXPECT_EQ(bad.GetDevices(), 0x10u);
    EXPECT_TRUE(badSaid.Has(DiagnosticCause::DeviceFileIgnored));
    EXPECT_EQ(badSaid.Said.size(), 4u) << badSaid.Text();  // that it is simulated, and the three sections
}

// A file that cannot be used is named with the reason, as the catalogue is:
// a file in an encoding that is not read may well describe devices.
struct UnreadableCase {
    const char* What;
    // Puts something unusable at the path, or nothing, and returns whether that worked. The
    // lambdas given for it capture nothing, which lets them convert to a plain function pointer.
    bool (*Make)(const std::filesystem::path& file);
    const char* Why;
};

class UnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableFile, IsNamedWithTheReason)
{
    test::TestFolder folder;
    const auto path = folder.Path("bus.ini");
    ASSERT_TRUE(GetParam().Make(path));
    test::DiagnosticLog messages;
    SimulatedBus bus(path, messages.Sink());
    EXPECT_EQ(bus.GetDevices(), 0u);
    std::vector<std::string> unreadable;
    for (const Diagnostic& diagnostic : messages.Said)
        if (diagnostic.Cause == DiagnosticCause::DeviceFileUnreadable)
            unreadable.push_back(diagnostic.Text);
    // Comparing the whole list checks the wording and also that the reason is said once, not
    // repeated.
    EXPECT_EQ(unreadable, std::vector<std::string>{"Cannot read the simulated device file \"" + path.string() + "\": "
                                                   + GetParam().Why + "; no devices are attached."});
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::Values(
    UnreadableCase{"missing", [](const std::filesystem::path&) { return true; }, "No such file or directory"},
    UnreadableCase{"a folder", [](const std::filesystem::path& file) { return std::filesystem::create_directory(file); },
                   "Not a regular file"},
    UnreadableCase{"UTF-16BE", [](const std::filesystem::path& file) {
        // The temporary stream is destroyed at the end of the return statement, so the file is
        // closed before the bus opens it. Binary mode keeps the encoded bytes as they are.
        return bool(std::ofstream(file, std::ios::binary) << test::Utf16BeFile("[Device 0]\r\nProductID=1\r\n"));
    }, "Encoded as UTF-16BE, which is not read"}), test::CaseName());

struct IgnoredCase {
    const char* What;
    const char* File;
    std::uint32_t Devices;               // the mask of the devices used
    std::vector<std::string> Ignored;   // every one of them, in file order
};

class IgnoredParts : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredParts, AreEachNamed)
{
    test::TestFolder folder;
    test::DiagnosticLog messages;
    const auto file = folder.Write("bus.ini", GetParam().File);
    SimulatedBus bus(file, messages.Sink());
    EXPECT_EQ(bus.GetDevices(), GetParam().Devices);
    std::vector<std::string> ignored;
    // Other causes, such as the notice that the bus is simulated, are passed over here; the
    // comparison below then covers the texts, their number and their order.
    for (const Diagnostic& diagnostic : messages.Said)
        if (diagnostic.Cause == DiagnosticCause::DeviceFileIgnored)
            ignored.push_back(diagnostic.Text);
    std::vector<std::string> expected;
    for (const std::string& each : GetParam().Ignored)
        expected.push_back("\"" + file.string() + "\": ignored " + each + ".");
    EXPECT_EQ(ignored, expected);
}

// The index 99999999999999999999 does not fit 64 bits and must not wrap round to a valid one. In
// the case of the bad value before a duplicate, device 1 stays absent: its first section claims
// the index even though it is unusable, so the good second one does not stand in for it. An
// unknown key is named but leaves its device in use, hence the mask of 1.
INSTANTIATE_TEST_SUITE_P(Files, IgnoredParts, ::testing::Values(
    IgnoredCase{"nothing", "[Device 0]\n; a comment\nProductID=1\nFailWrite=13\nIgnoreWrite=1\n", 1, {}},
    IgnoredCase{"index above 31", "[Device 0]\nProductID=1\n[Device 32]\nProductID=1\n", 1,
                {"[Device 32], whose index is above 31"}},
    IgnoredCase{"index beyond any number", "[Device 0]\nProductID=1\n[Device 99999999999999999999]\nProductID=1\n", 1,
                {"[Device 99999999999999999999], whose index is above 31"}},
    IgnoredCase{"second section of a device and a later one", "[Device 0]\nProductID=1\n[device 0]\nProductID=2\n[Device 40]\n", 1,
                {"[device 0], a second section for device 0", "[Device 40], whose index is above 31"}},
    IgnoredCase{"bad value before a duplicate", "[Device 0]\nProductID=1\n[Device 1]\nProductID=x\n[Device 1]\nProductID=1\n", 1,
                {"[Device 1], whose ProductID=x is not a number from 0 to 4294967295 (decimal, or hexadecimal after 0x)",
                 "[Device 1], a second section for device 1"}},
    IgnoredCase{"no product", "[Device 3]\nSerialNumber=1\n", 0, {"[Device 3], which has no ProductID"}},
    // A mistyped fault switch would leave the device working without a word.
    IgnoredCase{"mistyped keys", "[Device 0]\nProductID=1\nFailWrte=13\nSpedMode=0x80\n", 1,
                {"FailWrte=13 in [Device 0], which is no key of a device",
                 "SpedMode=0x80 in [Device 0], which is no key of a device"}},
    // Keys are a device's in any case: used, and not named.
    IgnoredCase{"keys in any case", "[Device 0]\nproductid=1\nSERIALNUMBER=2\nspeedmode=0x80\nfailwrite=0\n", 1, {}},
    IgnoredCase{"sections that name no device", "[Devce 1]\nProductID=1\n[Device 0]\nProductID=1\n[Device x]\n[Notes]\n", 1,
                {"[Devce 1], which names no device (Device 0 to Device 31)",
                 "[Device x], which names no device (Device 0 to Device 31)",
                 "[Notes], which names no device (Device 0 to Device 31)"}}), skorvalin::test::CaseName());

// What the file says is repeated within bounds, however much it says: a
// value of megabytes, a name as long, and more ignored parts than anyone reads.
TEST(SimulatedBus, RepeatsWhatItsFileSaysWithinBounds)
{
    test::TestFolder folder;
    test::DiagnosticLog messages;
    const std::string huge(4 * kMebibyte, 'n');
    // The oversized text comes in three places, as a value, as a key and as a section name, since
    // each reaches the message by its own part.
    std::string file = "[Device 0]\nProductID=1\nNote=" + huge + "\n" + huge + "=1\n[" + huge + "]\n";
    // With the three parts above this makes 1003 ignored parts.
    for (int i = 0; i < 1000; ++i)
        file += "[Device 0]\n";
    SimulatedBus bus(folder.Write("bus.ini", file), messages.Sink());
    EXPECT_EQ(bus.GetDevices(), 1u);
    std::vector<std::string> ignored;
    for (const Diagnostic& diagnostic : messages.Said)
        if (diagnostic.Cause == DiagnosticCause::DeviceFileIgnored)
            ignored.push_back(diagnostic.Text);
    // kEchoItems parts are named one by one and a last message counts the rest. The 998 expected
    // there means that five are named: 1003 - 5 = 998. A failure prints at most 2000 bytes of the
    // log.
    ASSERT_EQ(ignored.size(), kEchoItems + 1) << messages.Text().substr(0, 2000);
    const std::string named = "\"" + folder.Path("bus.ini").string() + "\": ignored ";
    // 41 characters from the start, the ellipsis and 38 from the end make 80 characters, however
    // long the original was.
    const std::string cut = std::string(41, 'n') + "\u2026" + std::string(38, 'n');
    EXPECT_EQ(ignored[0], named + "Note=" + cut + " in [Device 0], which is no key of a device.");
    EXPECT_EQ(ignored[1], named + cut + "=1 in [Device 0], which is no key of a device.");
    EXPECT_EQ(ignored[2], named + "[" + cut + "], which names no device (Device 0 to Device 31).");
    EXPECT_EQ(ignored[3], named + "[Device 0], a second section for device 0.");
    EXPECT_EQ(ignored.back(), "\"" + folder.Path("bus.ini").string() + "\": and 998 more ignored.");
}

// Writers of different devices of one file at the same moment, as programs
// started together: each change must survive, and each writer must read back its own byte.
// In place: the writers may write the file but not put another in its place.
enum class Writers { Processes, Threads, ProcessesInPlace };

class ConcurrentWriters : public ::testing::TestWithParam<Writers> {};

// Each round writes a fresh file, lets six writers loose on it at once and then checks all six
// bytes. A lost update depends on timing, so the rounds are repeated to give it a chance to
// appear.
TEST_P(ConcurrentWriters, LoseNoChange)
{
    constexpr int kWriters = 6;
    constexpr int kRounds = 25;
    test::TestFolder folder;
    for (int round = 0; round < kRounds; ++round) {
        std::string file;
        for (int device = 0; device < kWriters; ++device)
            file += "[Device " + std::to_string(device) + "]\nProductID=1\nSpeedMode=0\n";
        const auto path = folder.Write("bus.ini", file);
        // Optional because one kind of writer alone needs it. It lives until the end of the round,
        // past the last read, and is gone before the next round writes the file again.
        std::optional<test::ClosedFolder> closed;
        if (GetParam() == Writers::ProcessesInPlace) {
            closed.emplace(folder.Path(""));
            ASSERT_TRUE(test::ClosedFolder::OpenToWriters(path));
        }
        // Runs from 1 to 150 (1 + 24 * 6 + 5), which fits a byte. No value is used twice and none
        // is 0, the byte the file starts with, so a stale or foreign byte is recognised.
        auto valueOf = [round](int device) { return std::uint8_t(1 + round * kWriters + device); };
        // Runs in a child or a thread, so it reports through its return value instead of a test
        // assertion, which would be lost in a forked child. Each writer opens its own bus, as a
        // separate program would.
        auto write = [&](int device) {
            SimulatedBus bus(path);
            const StatusCode status = WriteByte(bus, device, valueOf(device));
            StatusCode readStatus = 0;
            const std::uint8_t readBack = ReadByte(bus, device, &readStatus);
            return status == 0 && readStatus == 0 && readBack == valueOf(device);
        };
        std::vector<bool> succeeded(kWriters);
        if (GetParam() != Writers::Threads) {
            // The pipe is a starting gate: a read from it blocks as long as any process holds the
            // write end. Every child therefore closes its own copy first, and closing the parent's
            // copy releases them together.
            int start[2];
            ASSERT_EQ(::pipe(start), 0);
            std::vector<pid_t> children;
            int forkError = 0;
            for (int device = 0; device < kWriters; ++device) {
                const pid_t child = ::fork();
                if (child < 0) {
                    // Saved at once, because the close and waitpid calls that follow may change
                    // errno. The loop is left without an assertion so that the children already
                    // started are still released and waited for.
                    forkError = errno;
                    break;
                }
                if (child == 0) {
                    ::close(start[1]);
                    char go = 0;
                    (void)!::read(start[0], &go, 1);  // end of file: every writer starts at once
                    const test::UserIds writer = test::UnprivilegedUser();
                    // The order matters: after setuid the process no longer has the right to
                    // change its groups. Without root there is nothing to give up and the step is
                    // skipped. The child leaves by _exit, which does not run the exit handlers or
                    // flush the output buffers copied from the parent.
                    if (GetParam() == Writers::ProcessesInPlace && ::geteuid() == 0
                        && (::setgroups(0, nullptr) != 0 || ::setgid(writer.Gid) != 0 || ::setuid(writer.Uid) != 0))
                        ::_exit(2);
                    ::_exit(write(device) ? 0 : 1);
                }
                children.push_back(child);
            }
            // The writers start, all of them, also those of a round that
            // could not start every writer; each is waited for.
            ::close(start[0]);
            ::close(start[1]);
            for (std::size_t device = 0; device < children.size(); ++device) {
                int status = 0;
                pid_t ended = 0;
                // A signal can interrupt the wait without the child having ended, so it is
                // repeated.
                do
                    ended = ::waitpid(children[device], &status, 0);
                while (ended < 0 && errno == EINTR);
                // Counts as success only for a normal exit with 0; a crash, exit code 1 or 2, or a
                // failed wait all leave false.
                succeeded[device] = ended == children[device] && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            // Asserted after the waits, since returning earlier would leave children behind.
            ASSERT_EQ(children.size(), std::size_t(kWriters)) << "cannot start a writer: " << std::strerror(forkError);
        } else {
            std::latch start(kWriters);
            std::vector<std::thread> threads;
            // vector<bool> packs several elements into one byte, so threads writing neighbouring
            // ones would race. With char each thread has its own memory, and the results are
            // copied over after the joins.
            std::vector<char> ok(kWriters);
            for (int device = 0; device < kWriters; ++device)
                threads.emplace_back([&, device] {
                    // The latch opens when the sixth thread arrives. device is captured by value
                    // because the loop goes on changing it; what is captured by reference outlives
                    // the threads, which are joined below.
                    start.arrive_and_wait();
                    ok[device] = write(device);
                });
            for (auto& thread : threads)
                thread.join();
            for (int device = 0; device < kWriters; ++device)
                succeeded[device] = ok[device];
        }
        // A writer's own read may come before another writer overwrites its change, so the bytes
        // are checked once more through a new bus when all writers are done.
        SimulatedBus after(path);
        for (int device = 0; device < kWriters; ++device) {
            EXPECT_TRUE(succeeded[device]) << "round " << round << ", device " << device;
            EXPECT_EQ(ReadByte(after, device), valueOf(device)) << "round " << round << ", device " << device;
        }
        // Stops at the first bad round, which keeps the same failure from being reported up to 25
        // times.
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConcurrentWriters,
                         ::testing::Values(Writers::Processes, Writers::Threads, Writers::ProcessesInPlace),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // enum values are spelled out as plain words.
                             return info.param == Writers::Processes ? "Processes"
                                    : info.param == Writers::Threads ? "Threads"
                                                                     : "ProcessesInPlace";
                         });

TEST(DeviceLibraryChoice, SimulatesTheFileNamedByTheEnvironment)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 9]\nProductID=1\n");
    ::setenv("TVRDEV_SIMULATE", path.c_str(), 1);
    // The variable is removed right after opening and before the check, so that it does not reach
    // other tests in this process. The library must go on serving the file without it: device 9
    // gives bit 9.
    const auto library = OpenDeviceLibrary();
    ::unsetenv("TVRDEV_SIMULATE");
    EXPECT_EQ(library->GetDevices(), 1u << 9);
}

}  // namespace
