#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace skorvalin::test {

// What an emulated device is, and what it holds when plugged in.
struct DeviceModel {
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::optional<std::string> SerialNumber;  // the device has no serial-number string without one
    std::uint8_t SpeedMode = 0;
};

// How the device answers the speed-mode requests; descriptors are answered
// unless SilentDescriptors says otherwise.
enum class DeviceFault {
    None,
    Stall,              // the firmware refuses the request
    NoAnswer,           // the request never completes
    ShortAnswer,        // a read brings no data
    Unplugged,          // every request finds the device gone
    SilentDescriptors,  // string descriptor requests never complete; the speed-mode requests are answered
    KeepsByte,          // a write is acknowledged, but the device keeps its old byte
};

// How long a fault lasts: for every request from now on, or for the next
// request that it concerns, after which the device answers as it should, so
// that a request tried again would be seen to succeed.
enum class FaultSpan { Lasting, OneRequest };

// One emulated device of the maker: its descriptors, and firmware that knows
// the speed-mode request. It answers libusb's usbfs ioctls, which umockdev
// passes to it on its own worker thread, so all its state is guarded.
class EmulatedDevice {
public:
    EmulatedDevice(DeviceModel model, int address);
    ~EmulatedDevice();

    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    int Address() const { return DeviceAddress; }
    UMockdevIoctlBase* Handler() const { return IoctlHandler; }

    // The device and configuration descriptors, as sysfs shows them.
    std::vector<std::uint8_t> Descriptors() const;

    void SetFault(DeviceFault fault, FaultSpan span = FaultSpan::Lasting);
    std::uint8_t SpeedMode() const;

    int Openings() const;  // how often its node was opened
    // Every control request it was sent, as "C0 A2 0007 0000 1" (type, request, value, index, length).
    std::vector<std::string> Requests() const;

private:
    struct Answer {
        int Status = 0;  // 0, or the negative errno of a failed transfer
        std::vector<std::uint8_t> Data;  // what a request to the host brings
        std::size_t Length = 0;  // the bytes of the data stage, either way
        bool Completes = true;
    };

    static int HandleIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void ClientConnected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool Ioctl(UMockdevIoctlClient* client);
    void SubmitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
    void ReapUrb(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
    void DiscardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* argument);
    Answer ControlRequest(const std::uint8_t* setup, const std::uint8_t* data);
    std::vector<std::uint8_t> StringDescriptor(std::uint8_t index) const;
    void FaultMet();

    const DeviceModel Model;
    const int DeviceAddress;
    UMockdevIoctlBase* IoctlHandler = nullptr;

    mutable std::mutex Lock;
    std::uint8_t CurrentSpeedMode;
    DeviceFault Fault = DeviceFault::None;
    FaultSpan Span = FaultSpan::Lasting;
    int OpenCount = 0;
    std::vector<std::string> RequestLog;
    std::vector<UMockdevIoctlData*> Pending;   // submitted, not yet answered
    std::vector<UMockdevIoctlData*> Finished;  // answered, waiting to be reaped
};

}  // namespace skorvalin::test
