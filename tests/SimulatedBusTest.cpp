#include "SimulatedBus.h"
#include "SpeedModeProtocol.h"
#include "support/DiagnosticLog.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

using namespace skorvalin;

namespace {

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

StatusCode WriteByte(DeviceLibrary& bus, int deviceIndex, std::uint8_t byte)
{
    return bus.GenericVendorWrite(deviceIndex, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex, 1, &byte);
}

TEST(SimulatedBus, ListsTheDevicesOfItsFile)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", "[Device 0]\nProductID=0x1234\n[device   31]\nProductID=7\n"
                                             "[Device 32]\nProductID=1\n[Device 0x2]\nProductID=1\n"
                                             "[Device 0]\nProductID=0x9999\n"));
    EXPECT_EQ(bus.GetDevices(), 0x80000001u);
    std::uint32_t pid = 0;
    char text[8] = "xxxxxxx";
    std::uint32_t size = sizeof text;
    EXPECT_EQ(bus.QueryDeviceInfo(0, &pid, &size, text, nullptr, nullptr), 0u);
    EXPECT_EQ(pid, 0x1234u);  // the first section of a device counts
    EXPECT_STREQ(text, "Simulat");  // cut to the buffer and terminated
    std::uint64_t serial = 0;
    EXPECT_EQ(bus.GetDeviceSerialNumber(0, &serial), StatusCode(ENODATA));
    EXPECT_EQ(bus.QueryDeviceInfo(5, &pid, nullptr, nullptr, nullptr, nullptr), StatusCode(ENODEV));
}

struct FaultCase {
    const char* What;
    int Operation;  // 0 query, 1 serial, 2 read, 3 write
};

class FaultSwitch : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultSwitch, MakesItsOperationFailWithTheCode)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", std::string("[Device 4]\nProductID=0x1234\nSerialNumber=9\n")
                                                 + GetParam().What + "=4294967295\n"));
    std::uint32_t pid = 0;
    std::uint64_t serial = 0;
    std::uint32_t size = 1;
    std::uint8_t byte = 0;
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

TEST(SimulatedBus, StallsOnRequestsItDoesNotKnow)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("bus.ini", "[Device 0]\nProductID=1\n"));
    std::uint8_t byte = 0;
    std::uint32_t size = 1;
    EXPECT_EQ(bus.GenericVendorRead(0, 0xA3, kSpeedModeValue, 0, &size, &byte), StatusCode(EPIPE));
    EXPECT_EQ(bus.GenericVendorWrite(0, kSpeedModeRequest, 8, 0, 1, &byte), StatusCode(EPIPE));
    const std::uint8_t two[2] = {0x80, 0x80};
    EXPECT_EQ(bus.GenericVendorWrite(0, kSpeedModeRequest, kSpeedModeValue, 0, 2, two), StatusCode(EPIPE));
}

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
        SimulatedBus bus(path);
        ASSERT_EQ(WriteByte(bus, 2, 0x80), 0u);
        EXPECT_EQ(ReadByte(bus, 2), 0x80);
    }
    EXPECT_EQ(folder.Read("bus.ini"), GetParam().After) << GetParam().What;
    SimulatedBus restarted(path);
    EXPECT_EQ(ReadByte(restarted, 2), 0x80);
}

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
             test::Utf16LeFile("[Device 2]\r\nProductID=1\r\nNote=Zo\xC3\xAB\r\nSpeedMode=0x80\r\n")}), skorvalin::test::CaseName());

TEST(SimulatedBus, WriteKeepsEditsMadeSinceTheFileWasRead)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n");
    SimulatedBus bus(path);
    folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n[Device 1]\nProductID=2\n");
    ASSERT_EQ(WriteByte(bus, 0, 0x80), 0u);
    EXPECT_EQ(folder.Read("bus.ini"), "[Device 0]\nProductID=1\nSpeedMode=0x80\n[Device 1]\nProductID=2\n");
}

TEST(SimulatedBus, FailedSaveFailsTheWriteAndKeepsTheByte)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\nSpeedMode=0\n");
    SimulatedBus bus(path);
    std::filesystem::remove(path);
    EXPECT_EQ(WriteByte(bus, 0, 0x80), StatusCode(ENOENT));
    EXPECT_EQ(ReadByte(bus, 0), 0x00);
}

TEST(SimulatedBus, ClearDevicesReadsTheFileAgain)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 0]\nProductID=1\n");
    SimulatedBus bus(path);
    folder.Write("bus.ini", "[Device 0]\nProductID=1\n[Device 6]\nProductID=2\n");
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
    ASSERT_EQ(missingSaid.Said.size(), 2u) << missingSaid.Text();
    EXPECT_EQ(missingSaid.Said[0].Cause, DiagnosticCause::Simulated);
    const Diagnostic& message = missingSaid.Said[1];
    EXPECT_EQ(message.Cause, DiagnosticCause::DeviceFileUnreadable);
    EXPECT_EQ(message.File, folder.Path("absent.ini"));
    EXPECT_NE(message.Text.find("absent.ini"), std::string::npos);
    EXPECT_NE(message.Text.find("No such file or directory"), std::string::npos);

    test::DiagnosticLog badSaid;
    SimulatedBus bad(folder.Write("bad.ini", "[Device 1]\nSerialNumber=1\n[Device 2]\nProductID=zz\n"
                                             "[Device 3]\nProductID=1\nSpeedMode=0x100\n[Device 4]\nProductID=4\n"),
                     badSaid.Sink());
    EXPECT_EQ(bad.GetDevices(), 0x10u);
    EXPECT_TRUE(badSaid.Has(DiagnosticCause::DeviceSectionsIgnored));
    EXPECT_NE(badSaid.Text().find("3 device section(s) ignored"), std::string::npos) << badSaid.Text();
}

TEST(DeviceLibraryChoice, SimulatesTheFileNamedByTheEnvironment)
{
    test::TestFolder folder;
    const auto path = folder.Write("bus.ini", "[Device 9]\nProductID=1\n");
    ::setenv("TVRDEV_SIMULATE", path.c_str(), 1);
    const auto library = OpenDeviceLibrary();
    ::unsetenv("TVRDEV_SIMULATE");
    EXPECT_EQ(library->GetDevices(), 1u << 9);
}

}  // namespace
