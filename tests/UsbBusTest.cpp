/*
 * Runs the USB backend against emulated devices and checks both sides: what a call returns, and
 * which requests and openings the device saw. A test usually plugs in devices, opens the backend
 * on a settings file written for it, makes its calls, and then looks at the device's own record.
 * The backend finds devices by vendor ID and addresses them by index in a list that stands until
 * ClearDevices. Faults are set on the device after listing, so that they meet the request under
 * test. Tables of cases cover serial numbers, faults, timeouts and wrong arguments.
 */
#include "DeviceWatch.h"
#include "usb/UsbBus.h"
#include "emulation/UsbTestbed.h"
#include "SpeedMode.h"
#include "support/DiagnosticLog.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace skorvalin;
using namespace skorvalin::test;

namespace {

// Must match VendorIDs in kSettings, or the backend would not list the devices made by
// MakersDevice.
constexpr std::uint16_t kMakerVendor = 0xABCD;
constexpr std::uint16_t kOtherVendor = 0xEEEE;
constexpr char kSerialText[] = "0000001A2B3C4D5E";
constexpr std::uint64_t kSerial = 0x0000001A2B3C4D5E;
constexpr char kSettings[] = "[USB]\nVendorIDs=abcd\nTimeoutMs=50\n";

// The form in which an emulated device records a request: request type, request, value, index and
// length, the first four in hexadecimal. The two differ only in the type, whose top bit gives the
// direction in USB: set for a read, clear for a write.
constexpr char kRead[] = "C0 A2 0007 0000 1";
constexpr char kWrite[] = "40 A2 0007 0000 1";

// Devices made here all carry the same serial number, so tests that need to tell them apart use
// the product ID.
DeviceModel MakersDevice(std::uint16_t productId = 0x1234, std::uint8_t speedMode = 0x00)
{
    return {kMakerVendor, productId, kSerialText, speedMode};
}

std::vector<std::string> SpeedModeRequests(const EmulatedDevice& device)
{
    // A copy, so the filter leaves the device's own record whole. Other requests, such as those
    // for descriptors, drop out, and the order of the rest is kept.
    auto requests = device.Requests();
    std::erase_if(requests, [](const std::string& request) { return request != kRead && request != kWrite; });
    return requests;
}

// Counts line ends, so a last line without one is not counted.
std::size_t Lines(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

// The USB backend over emulated devices. The backend ends before the testbed,
// as libusb must be done with the devices before they go.
class UsbBusTest : public ::testing::Test {
protected:
    // The reference holds until the next Open or OpenAndListen, which replaces the backend, or
    // until the test ends.
    UsbBus& Open(const std::string& settings = kSettings)
    {
        Bus = std::make_unique<UsbBus>(Folder.Write("TVRDEV.ini", settings));
        return *Bus;
    }

    // Opens the backend and reads what it said on standard error meanwhile.
    std::string OpenAndListen(const std::string& settings = kSettings)
    {
        Bus = std::make_unique<UsbBus>(Folder.Write("TVRDEV.ini", settings), Diagnostics.Sink());
        Bus->GetDevices();
        return Diagnostics.Text();
    }

    // Members are destroyed in reverse order of declaration, so Bus goes first and Testbed last.
    // Moving Bus up would let the devices, or the log behind its sink, go while the backend still
    // exists.
    UsbTestbed Testbed;
    TestFolder Folder;
    DiagnosticLog Diagnostics;
    std::unique_ptr<UsbBus> Bus;
};

TEST_F(UsbBusTest, ListsOnlyTheMakersDevicesAndLeavesOthersAlone)
{
    const EmulatedDevice& other = Testbed.Plug({kOtherVendor, 0x1234, kSerialText, 0x00});
    const EmulatedDevice& makers = Testbed.Plug(MakersDevice(0x2001));
    UsbBus& bus = Open();

    // The result is a bit mask with one bit for each listed index: one device gives 1, two give 3,
    // three give 7.
    EXPECT_EQ(bus.GetDevices(), 1u);
    std::uint32_t productId = 0;
    EXPECT_EQ(bus.QueryDeviceInfo(0, &productId, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(productId, 0x2001u);
    std::uint64_t serial = 0;
    EXPECT_EQ(bus.GetDeviceSerialNumber(0, &serial), 0u);
    EXPECT_EQ(ReadSpeedMode(bus, 0).Status, 0u);
    // The other maker's device is not merely skipped: it takes up no index, so index 1 does not
    // exist.
    EXPECT_EQ(bus.QueryDeviceInfo(1, &productId, nullptr, nullptr, nullptr, nullptr), StatusCode(ENODEV));

    EXPECT_EQ(other.Openings(), 0);
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_EQ(makers.Openings(), 1);  // one handle serves every request
}

TEST_F(UsbBusTest, DescribesWhereTheDeviceSitsWithinTheBuffer)
{
    Testbed.Plug(MakersDevice());
    UsbBus& bus = Open();
    std::uint32_t productId = 0;
    char text[260] = {};
    // Size goes in as the room in the buffer and comes out as the length of the text without its
    // closing zero: 260 in, 17 out.
    std::uint32_t size = sizeof text;
    ASSERT_EQ(bus.QueryDeviceInfo(0, &productId, &size, text, nullptr, nullptr), 0u);
    EXPECT_STREQ(text, "USB bus 1, port 1");
    EXPECT_EQ(size, 17u);

    // Eight bytes hold seven characters and the closing zero, so the text is cut to "USB bus" and
    // the call still succeeds. The buffer starts filled with x, so that a place left unwritten
    // would show.
    char small[8] = "xxxxxxx";
    size = sizeof small;
    ASSERT_EQ(bus.QueryDeviceInfo(0, &productId, &size, small, nullptr, nullptr), 0u);
    EXPECT_STREQ(small, "USB bus");
}

struct NoVendorCase {
    const char* What;
    // A null pointer and a file without a usable list are different inputs with the same expected
    // outcome.
    const char* Settings;  // null: no settings file at all
};

class WithoutVendorIds : public UsbBusTest, public ::testing::WithParamInterface<NoVendorCase> {};

TEST_P(WithoutVendorIds, ListsNothingAndSaysWhereToSetThem)
{
    const EmulatedDevice& makers = Testbed.Plug(MakersDevice());
    const auto settingsFile = Folder.Path("TVRDEV.ini");
    if (GetParam().Settings)
        Folder.Write("TVRDEV.ini", GetParam().Settings);
    // Built here and not through Open, which would write a settings file even for the case that
    // must have none. Being local, the backend also ends before the testbed.
    UsbBus bus(settingsFile, Diagnostics.Sink());
    EXPECT_EQ(bus.GetDevices(), 0u);
    // Read after GetDevices, so that whatever the listing reports is in the text.
    const std::string message = Diagnostics.Text();
    EXPECT_EQ(Lines(message), 1u) << message;
    EXPECT_TRUE(Diagnostics.Has(DiagnosticCause::NoVendorIds));
    EXPECT_NE(message.find("No vendor ID is set in"), std::string::npos) << message;
    EXPECT_NE(message.find(settingsFile.string()), std::string::npos) << message;
    EXPECT_EQ(makers.Openings(), 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, WithoutVendorIds, ::testing::Values(
    NoVendorCase{"no settings file", nullptr},
    NoVendorCase{"empty list", "[USB]\nVendorIDs=\nTimeoutMs=1000\n"},
    NoVendorCase{"list in another section", "[General]\nVendorIDs=abcd\n"}), CaseName());

struct SerialCase {
    const char* What;
    // No string and an empty string are told apart: the first gives ENODATA, the second EBADMSG.
    std::optional<std::string> Text;  // none: the device has no serial-number string
    StatusCode Status;
    std::uint64_t Serial;
};

class SerialNumbers : public UsbBusTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialNumbers, AreReadAsSixteenHexadecimalDigits)
{
    Testbed.Plug({kMakerVendor, 0x1234, GetParam().Text, 0x00});
    UsbBus& bus = Open();
    std::uint64_t serial = 0;
    EXPECT_EQ(bus.GetDeviceSerialNumber(0, &serial), GetParam().Status);
    EXPECT_EQ(serial, GetParam().Serial);
}

// A serial number is taken whole or not at all. The first sixteen of the seventeen digits would be
// valid alone, so a reader that cut the text would return kSerial instead of EBADMSG. The
// lower-case row has its top bit set, which a signed 64-bit conversion could not hold.
INSTANTIATE_TEST_SUITE_P(Descriptors, SerialNumbers, ::testing::Values(
    SerialCase{"upper case", kSerialText, 0, kSerial},
    SerialCase{"lower case", "ffffffffffffff01", 0, 0xFFFFFFFFFFFFFF01},
    SerialCase{"seventeen digits", "0000001A2B3C4D5E0", EBADMSG, 0},
    SerialCase{"not hexadecimal", "0000001A2B3C4D5G", EBADMSG, 0},
    SerialCase{"empty", "", EBADMSG, 0},
    SerialCase{"missing", std::nullopt, ENODATA, 0}), CaseName());

TEST_F(UsbBusTest, WritesTheSpeedModeAndReadsItBack)
{
    EmulatedDevice& device = Testbed.Plug(MakersDevice(0x1234, 0x00));
    UsbBus& bus = Open();
    const SpeedModeReading before = ReadSpeedMode(bus, 0);
    EXPECT_EQ(before.Status, 0u);
    EXPECT_EQ(before.SpeedMode, 0x00);
    EXPECT_EQ(WriteSpeedMode(bus, 0, 0x80), 0u);
    // Asks the device itself, so a backend that only remembered the written byte would fail.
    EXPECT_EQ(device.SpeedMode(), 0x80);
    const SpeedModeReading after = ReadSpeedMode(bus, 0);
    EXPECT_EQ(after.Status, 0u);
    EXPECT_EQ(after.SpeedMode, 0x80);
    // Exactly three requests: the second reading goes to the device again, and the write brings no
    // extra read with it.
    EXPECT_EQ(SpeedModeRequests(device), (std::vector<std::string>{kRead, kWrite, kRead}));
}

struct FailureCase {
    const char* What;
    DeviceFault Fault;
    bool Write;
    StatusCode Status;
    std::size_t Requests;  // how many reached the device: none is repeated
};

class Failures : public UsbBusTest, public ::testing::WithParamInterface<FailureCase> {};

// The fault meets one request only: a request tried again would succeed, and
// a write tried again would change the byte. An unplugged device's place on
// the bus is taken by another at once: a request that went to whatever now
// answers there would reach it.
TEST_P(Failures, GiveTheSystemsErrorCode)
{
    EmulatedDevice& plugged = Testbed.Plug(MakersDevice(0x1234, 0x42));
    UsbBus& bus = Open();
    // The list has to exist before the fault or the swap, so that index 0 stands for the device
    // first plugged in.
    ASSERT_EQ(bus.GetDevices(), 1u);
    // Points to the device whose record is checked at the end. After unplugging, that is the
    // newcomer in the old one's place, which must have received nothing and still hold 0x42.
    EmulatedDevice* device = &plugged;
    if (GetParam().Fault == DeviceFault::Unplugged) {
        Testbed.Unplug(plugged);
        device = &Testbed.Plug(MakersDevice(0x1234, 0x42));
    } else {
        plugged.SetFault(GetParam().Fault, FaultSpan::OneRequest);
    }

    // Differs from the device's 0x42, so a write that took effect despite the reported failure
    // would show in the last check. For a read it is merely the buffer.
    std::uint8_t byte = 0x80;
    std::uint32_t size = 1;
    const StatusCode status = GetParam().Write
                                  ? bus.GenericVendorWrite(0, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex, 1, &byte)
                                  : bus.GenericVendorRead(0, kSpeedModeRequest, kSpeedModeValue, kSpeedModeIndex, &size, &byte);
    EXPECT_EQ(status, GetParam().Status);
    if (!GetParam().Write) {
        EXPECT_EQ(size, 0u);  // nothing was read
    }
    EXPECT_EQ(SpeedModeRequests(*device).size(), GetParam().Requests);
    EXPECT_EQ(device->SpeedMode(), 0x42);
}

INSTANTIATE_TEST_SUITE_P(Faults, Failures, ::testing::Values(
    FailureCase{"stalled read", DeviceFault::Stall, false, EPIPE, 1},
    FailureCase{"stalled write", DeviceFault::Stall, true, EPIPE, 1},
    FailureCase{"read without answer", DeviceFault::NoAnswer, false, ETIMEDOUT, 1},
    FailureCase{"write without answer", DeviceFault::NoAnswer, true, ETIMEDOUT, 1},
    FailureCase{"short read", DeviceFault::ShortAnswer, false, EREMOTEIO, 1},
    FailureCase{"short write", DeviceFault::ShortAnswer, true, EREMOTEIO, 1},
    FailureCase{"read after unplugging", DeviceFault::Unplugged, false, ENODEV, 0},
    FailureCase{"write after unplugging", DeviceFault::Unplugged, true, ENODEV, 0}), CaseName());

struct TimeoutCase {
    const char* What;
    DeviceFault Fault;
    // Returns only the status, so that one test body can time requests with different results.
    std::function<StatusCode(DeviceLibrary&)> Request;
};

class Timeouts : public UsbBusTest, public ::testing::WithParamInterface<TimeoutCase> {};

// A silent device holds a request up for the configured time: one a little
// longer than the default shows that the setting reached libusb, since a
// request can end late, on a busy machine, but never early. That it ends soon
// after is a speed goal, measured by bench/SilentDevice.cpp.
TEST_P(Timeouts, TakeTheConfiguredTime)
{
    constexpr std::chrono::milliseconds kConfigured(1100);  // the default is 1000
    EmulatedDevice& device = Testbed.Plug(MakersDevice());
    UsbBus& bus = Open("[USB]\nVendorIDs=abcd\nTimeoutMs=" + std::to_string(kConfigured.count()) + "\n");
    // Lists the device while it still answers; the fault comes afterwards, so the time measured
    // below is that of the request alone.
    ASSERT_EQ(bus.GetDevices(), 1u);
    device.SetFault(GetParam().Fault);
    // The steady clock cannot be set back or forward in between, unlike the system clock.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetParam().Request(bus), StatusCode(ETIMEDOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kConfigured);
}

// The serial number travels in a descriptor request and the speed mode in a vendor request, so
// each row silences the kind it needs.
INSTANTIATE_TEST_SUITE_P(Requests, Timeouts, ::testing::Values(
    TimeoutCase{"speed-mode read", DeviceFault::NoAnswer, [](DeviceLibrary& bus) { return ReadSpeedMode(bus, 0).Status; }},
    TimeoutCase{"serial number", DeviceFault::SilentDescriptors, [](DeviceLibrary& bus) {
        std::uint64_t serial = 0;
        return bus.GetDeviceSerialNumber(0, &serial);
    }}), CaseName());

TEST_F(UsbBusTest, SerialNumberIsAskedForInTheDevicesFirstLanguage)
{
    const EmulatedDevice& device = Testbed.Plug(MakersDevice());
    std::uint64_t serial = 0;
    ASSERT_EQ(Open().GetDeviceSerialNumber(0, &serial), 0u);
    // In USB, 0300 asks for string descriptor 0, the list of languages, and 0303 for string 3,
    // here in language 0409 taken from that list. The comparison also shows that listing and
    // opening the device sent no requests of their own.
    EXPECT_EQ(device.Requests(), (std::vector<std::string>{"80 06 0300 0000 255", "80 06 0303 0409 255"}));
}

TEST_F(UsbBusTest, ATimeoutAboveAMinuteIsRefusedAndTheDefaultKept)
{
    Testbed.Plug(MakersDevice());
    // The value is 2^32 - 1, which still fits 32 bits: it is refused for its range and not as an
    // unreadable number. The rest of the file still counts, so the device is listed.
    const std::string message = OpenAndListen("[USB]\nVendorIDs=abcd\nTimeoutMs=4294967295\n");
    EXPECT_TRUE(Diagnostics.Has(DiagnosticCause::SettingsValuesIgnored));
    EXPECT_NE(message.find("TimeoutMs=4294967295 is not 1 to 60000 milliseconds, so 1000 is used."),
              std::string::npos)
        << message;
    EXPECT_EQ(Bus->GetDevices(), 1u);
}

TEST_F(UsbBusTest, ClearDevicesFindsADevicePluggedInAgain)
{
    EmulatedDevice& first = Testbed.Plug(MakersDevice());
    UsbBus& bus = Open();
    std::uint64_t serial = 0;
    ASSERT_EQ(bus.GetDeviceSerialNumber(0, &serial), 0u);

    Testbed.Unplug(first);
    // The unplugged device keeps its index until the list is cleared, and calls on it fail with
    // ENODEV.
    EXPECT_EQ(bus.GetDeviceSerialNumber(0, &serial), StatusCode(ENODEV));
    EXPECT_EQ(bus.ClearDevices(), 0u);
    EXPECT_EQ(bus.GetDevices(), 0u);

    EmulatedDevice& again = Testbed.Plug(MakersDevice());
    // An empty list is kept like any other: the GetDevices call before the new device arrived has
    // already built it.
    EXPECT_EQ(bus.GetDevices(), 0u);  // the list stands until it is cleared
    bus.ClearDevices();
    EXPECT_EQ(bus.GetDevices(), 1u);
    // Reset, so that the value read from the first device cannot pass for a new reading; both
    // devices have the same serial number.
    serial = 0;
    EXPECT_EQ(bus.GetDeviceSerialNumber(0, &serial), 0u);
    EXPECT_EQ(serial, kSerial);
    // Shows that index 0 now leads to the new device through a fresh handle, and not to the one
    // that was unplugged.
    EXPECT_EQ(WriteSpeedMode(bus, 0, 0x80), 0u);
    EXPECT_EQ(again.SpeedMode(), 0x80);
}

// A list rebuilt for one arrival asks nothing again of the devices that stayed.
TEST_F(UsbBusTest, IndicesStayUntilClearDevicesAndDevicesThatStayKeepTheirHandleAndSerial)
{
    const EmulatedDevice& a = Testbed.Plug(MakersDevice(0x1234));
    const EmulatedDevice& b = Testbed.Plug(MakersDevice(0x2001));
    UsbBus& bus = Open();
    auto productIds = [&bus] {
        std::vector<std::uint32_t> ids;
        // Tries every possible index and collects those that answer, in index order, so a changed
        // order makes the later comparison fail.
        for (int index = 0; index < kMaxDevices; ++index)
            if (std::uint32_t id = 0; bus.QueryDeviceInfo(index, &id, nullptr, nullptr, nullptr, nullptr) == 0)
                ids.push_back(id);
        return ids;
    };
    const auto listed = productIds();
    // Must stop the test on failure: the three-iterator is_permutation below reads as many
    // elements from the second range as the first has, and that one holds two. It is a permutation
    // check because the order of listing is not fixed here.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(std::is_permutation(listed.begin(), listed.end(), std::vector<std::uint32_t>{0x1234, 0x2001}.begin()));
    for (int index = 0; index < 2; ++index) {
        std::uint64_t serial = 0;
        EXPECT_EQ(bus.GetDeviceSerialNumber(index, &serial), 0u);
        EXPECT_EQ(ReadSpeedMode(bus, index).Status, 0u);
    }
    // Counted after the serial number and the speed mode were both read once, so that only later
    // requests add to it.
    const std::size_t requestsOfA = a.Requests().size();

    Testbed.Plug(MakersDevice(0x1235));
    // Still bits 0 and 1: the third device is plugged in but not in the list yet. After
    // ClearDevices the mask is 7.
    EXPECT_EQ(bus.GetDevices(), 3u);
    EXPECT_EQ(productIds(), listed);

    bus.ClearDevices();
    EXPECT_EQ(bus.GetDevices(), 7u);
    for (int index = 0; index < 3; ++index) {
        std::uint64_t serial = 0;
        EXPECT_EQ(bus.GetDeviceSerialNumber(index, &serial), 0u);
        EXPECT_EQ(serial, kSerial);
        EXPECT_EQ(ReadSpeedMode(bus, index).Status, 0u);
    }
    EXPECT_EQ(a.Openings(), 1);
    EXPECT_EQ(b.Openings(), 1);
    EXPECT_EQ(a.Requests().size(), requestsOfA + 1);  // the speed mode alone, not the serial number again
}

// libusb takes an arrival in whenever it handles events, also inside a
// program's own transfer, and empties its own descriptor then: a program
// waiting for changes must still wake for the device that arrived.
TEST_F(UsbBusTest, AnArrivalTakenInDuringATransferStillWakesAWaitingProgram)
{
    Testbed.Plug(MakersDevice(0x1234));
    UsbBus& bus = Open();
    ASSERT_EQ(bus.GetDevices(), 1u);
    const auto watch = WatchDeviceChanges(bus);
    ASSERT_TRUE(watch);
    // Empties the watch first, so that a wake-up further down can only come from the second
    // device.
    watch->TakeChanges();
    // Asks for the descriptors anew each time and only looks at them, without taking the changes.
    // A timeout, like a failing poll, counts as not ready.
    auto ready = [&watch](int timeoutMs) {
        std::vector<pollfd> descriptors;
        for (const int descriptor : watch->Descriptors())
            descriptors.push_back({descriptor, POLLIN, 0});
        return ::poll(descriptors.data(), nfds_t(descriptors.size()), timeoutMs) > 0;
    };

    Testbed.Plug(MakersDevice(0x2001));
    // Waits until the arrival is pending at libusb; otherwise the transfer below might find
    // nothing to take in, and the test would prove nothing.
    ASSERT_TRUE(ready(5000)) << "libusb never heard of the arrival";
    EXPECT_EQ(ReadSpeedMode(bus, 0).Status, 0u);  // takes the arrival in, in passing
    EXPECT_TRUE(ready(0));
    EXPECT_TRUE(watch->TakeChanges());
    // TakeChanges must also clear the wake-up, or a waiting program would spin.
    EXPECT_FALSE(ready(0));
}

TEST_F(UsbBusTest, ListsTheFirstThirtyTwoOfMoreAndSaysSo)
{
    for (int device = 0; device < kMaxDevices + 1; ++device)
        Testbed.Plug(MakersDevice());
    const std::string message = OpenAndListen();
    // All 32 bits are set, one for each index from 0 to 31; the 33rd device has no bit.
    EXPECT_EQ(Bus->GetDevices(), 0xFFFFFFFFu);
    EXPECT_EQ(Lines(message), 1u) << message;
    EXPECT_TRUE(Diagnostics.Has(DiagnosticCause::TooManyDevices));
    EXPECT_NE(message.find("33"), std::string::npos) << message;
    EXPECT_NE(message.find("32"), std::string::npos) << message;
}

struct ArgumentCase {
    const char* What;
    std::function<StatusCode(DeviceLibrary&)> Call;
    StatusCode Status;
};

class Arguments : public UsbBusTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, AreCheckedBeforeTheDeviceIsAsked)
{
    const EmulatedDevice& device = Testbed.Plug(MakersDevice());
    // Nothing lists the devices beforehand: the call under test is the first one on a fresh
    // backend.
    EXPECT_EQ(GetParam().Call(Open()), GetParam().Status);
    EXPECT_TRUE(device.Requests().empty());
}

// The first row also passes a null pointer and still expects ENODEV, so the index is checked
// before the other arguments. Index 32 is the first one beyond the largest possible list.
INSTANTIATE_TEST_SUITE_P(Calls, Arguments, ::testing::Values(
    ArgumentCase{"index past the last device", [](DeviceLibrary& bus) { return bus.GetDeviceSerialNumber(1, nullptr); }, ENODEV},
    ArgumentCase{"negative index", [](DeviceLibrary& bus) { return WriteSpeedMode(bus, -1, 0); }, ENODEV},
    ArgumentCase{"index 32", [](DeviceLibrary& bus) { return ReadSpeedMode(bus, 32).Status; }, ENODEV},
    ArgumentCase{"no product ID", [](DeviceLibrary& bus) { return bus.QueryDeviceInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr); }, EINVAL},
    ArgumentCase{"no serial number", [](DeviceLibrary& bus) { return bus.GetDeviceSerialNumber(0, nullptr); }, EINVAL},
    ArgumentCase{"no data size", [](DeviceLibrary& bus) {
        // A valid buffer, so that the missing size is the only thing wrong with the call.
        std::uint8_t byte = 0;
        return bus.GenericVendorRead(0, 0xA2, 7, 0, nullptr, &byte);
    }, EINVAL},
    ArgumentCase{"no read buffer", [](DeviceLibrary& bus) {
        std::uint32_t size = 1;
        return bus.GenericVendorRead(0, 0xA2, 7, 0, &size, nullptr);
    }, EINVAL},
    ArgumentCase{"no write data", [](DeviceLibrary& bus) { return bus.GenericVendorWrite(0, 0xA2, 7, 0, 1, nullptr); }, EINVAL},
    ArgumentCase{"more than a control transfer carries", [](DeviceLibrary& bus) {
        // A control transfer gives its length in 16 bits, so 65535 is the most it can carry. These
        // 65536 bytes are one too many, and a length cut to 16 bits would become 0.
        std::vector<std::uint8_t> data(0x10000);
        return bus.GenericVendorWrite(0, 0xA2, 7, 0, std::uint32_t(data.size()), data.data());
    }, EINVAL}), CaseName());

}  // namespace
