// The sample files of examples/, which the package installs as documentation
// and the demo runs on, are read as the programs read them; and the numbers
// of a device file are read as its manual page says.

#include "catalogue/Catalogue.h"
#include "DeviceList.h"
#include "simulated/SimulatedBus.h"
#include "UsbSettings.h"
#include "support/CaseName.h"
#include "support/DiagnosticLog.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace skorvalin;

namespace {

std::filesystem::path Example(const char* name) { return std::filesystem::path(SKORVALIN_EXAMPLES_DIR) / name; }

std::string ExampleText(const char* name)
{
    std::string bytes;
    EXPECT_EQ(ReadSystemFile(Example(name), kMaxDeviceFileSize, bytes), 0) << name;
    return bytes;
}

struct DeviceFileCase {
    const char* What;
    const char* Name;
};

class ExampleDeviceFile : public ::testing::TestWithParam<DeviceFileCase> {};

// Every section is a device, and the library has nothing to say of the file
// but that it simulates its devices: no key it does not know, no value it
// cannot read, no section it leaves out.
TEST_P(ExampleDeviceFile, ListsEverySectionAndSaysNothingAgainstIt)
{
    const std::string text = ExampleText(GetParam().Name);
    const DeviceFileContents contents = ReadDeviceFile(text);
    EXPECT_EQ(contents.Ignored, std::vector<std::string>());

    std::size_t sections = 0;
    for (std::size_t at = text.find("\n[Device"); at != std::string::npos; at = text.find("\n[Device", at + 1))
        ++sections;
    std::size_t listed = 0;
    for (const auto& device : contents.Devices)
        listed += device.has_value();
    EXPECT_EQ(listed, sections);

    test::DiagnosticLog log;
    SimulatedBus bus(Example(GetParam().Name), log.Sink());
    for (const Diagnostic& messages : log.Said)
        EXPECT_EQ(messages.Cause, DiagnosticCause::Simulated) << messages.Text;
}

INSTANTIATE_TEST_SUITE_P(Files, ExampleDeviceFile, ::testing::Values(
    DeviceFileCase{"annotated", "devices-annotated.ini"},
    DeviceFileCase{"demo", "demo-devices.ini"}), test::CaseName());

// The annotated file is where a reader learns the fault switches, so it
// shows each of them at work, and a device without a serial number.
TEST(AnnotatedDeviceFile, ShowsEveryFaultSwitchAndEveryDefault)
{
    const DeviceFileContents contents = ReadDeviceFile(ExampleText("devices-annotated.ini"));
    bool query = false, serial = false, read = false, write = false, ignore = false, noSerial = false;
    for (const auto& device : contents.Devices) {
        if (!device)
            continue;
        query = query || device->FailQueryDeviceInfo;
        serial = serial || device->FailSerialNumber;
        read = read || device->FailRead;
        write = write || device->FailWrite;
        ignore = ignore || device->IgnoreWrite;
        noSerial = noSerial || (!device->SerialNumber && !device->FailSerialNumber);
    }
    EXPECT_TRUE(query) << "FailQueryDeviceInfo";
    EXPECT_TRUE(serial) << "FailSerialNumber";
    EXPECT_TRUE(read) << "FailRead";
    EXPECT_TRUE(write) << "FailWrite";
    EXPECT_TRUE(ignore) << "IgnoreWrite";
    EXPECT_TRUE(noSerial) << "a device without SerialNumber";
}

TEST(ExampleSettings, HoldNoValueThatCannotBeUsed)
{
    const UsbSettings settings = LoadUsbSettings(Example(kUsbSettingsFileName));
    EXPECT_EQ(settings.ReadError, 0);
    EXPECT_TRUE(settings.Ignored.empty()) << settings.Ignored.front().Text();
    EXPECT_EQ(settings.TimeoutMs, 1000u);
}

TEST(ExampleCatalogue, NamesTheProductsOfTheExampleDevices)
{
    const LoadedCatalogue catalogue = LoadCatalogue(Example(kCatalogueFileName));
    ASSERT_EQ(catalogue.ReadError, 0);
    for (const std::int32_t pid : {0x1234, 0x1235, 0x2001})
        EXPECT_NE(FindProduct(catalogue.Products, std::uint32_t(pid)), nullptr) << std::hex << pid;
}

struct NumberCase {
    const char* What;
    const char* Section;
    const char* Line;  // the device's line in the list, with the example catalogue
};

class DeviceFileNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DeviceFileNumbers, AreReadAsTheManualPageSays)
{
    test::TestFolder folder;
    SimulatedBus bus(folder.Write("devices.ini", GetParam().Section));
    const std::vector<ListedDevice> devices = DetectDevices(bus, LoadKnownPIDs(Example(kCatalogueFileName)));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(DeviceLine(devices[0]).toStdString(), GetParam().Line);
}

INSTANTIATE_TEST_SUITE_P(Values, DeviceFileNumbers, ::testing::Values(
    NumberCase{"decimal", "[Device 0]\nProductID=1234\n", "Unknown PID [04D2] (Device #0)"},
    NumberCase{"hexadecimal", "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n",
               "Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00AB)"},
    NumberCase{"upper-case prefix and lower-case digits", "[Device 0]\nProductID=0X2a01\n", "Unknown PID [2A01] (Device #0)"},
    NumberCase{"leading zero still decimal", "[Device 0]\nProductID=0100\n", "Unknown PID [0064] (Device #0)"},
    NumberCase{"decimal serial number", "[device 3]\nProductID=0x2001\nSerialNumber=171\n",
               "Skorvalin Analyser S (Device #3/SN: 0000 0000 0000 00AB)"},
    NumberCase{"no serial number", "[Device 0]\nProductID=0x2001\n", "Skorvalin Analyser S (Device #0/SN: <error>)"}),
    test::CaseName());

}  // namespace
