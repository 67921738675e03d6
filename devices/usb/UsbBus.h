#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"
#include "usb/UsbHandles.h"
#include "UsbSettings.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skorvalin {

// The backend for the maker's devices on the real USB, through libusb. Only
// devices whose vendor ID the settings name are listed, opened or sent a
// request. Device indices follow libusb's enumeration order and stay as they
// are until ClearDevices. A device is opened at its first request and kept
// open while it stays attached: ClearDevices closes the handles of the
// devices that left, and a device found again keeps its handle and the
// serial number it gave, so that a list rebuilt for one arrival asks nothing
// again of the devices that stayed. A device plugged in again is another
// device to libusb, and is asked afresh.
class UsbBus final : public DeviceLibrary {
public:
    explicit UsbBus(const std::filesystem::path& settingsFile, DiagnosticSink diagnostics = {});
    ~UsbBus() override;

    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    std::uint32_t GetDevices() override;
    StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize,
                               char* text, void* reserved1, void* reserved2) override;
    StatusCode ClearDevices() override;
    StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) override;
    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t* dataSize,
                                 std::uint8_t* data) override;
    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index, std::uint32_t dataSize,
                                  const std::uint8_t* data) override;

    // libusb's hotplug notification on the backend's one context, for its vendor IDs.
    std::unique_ptr<DeviceWatch> WatchChanges(StatusCode& status) override;
    // "/dev/bus/usb/001/004", the device file that libusb opens.
    std::filesystem::path DeviceNode(int deviceIndex) override;

    // For tests that reach past the library; null when USB is not in use.
    libusb_context* LibusbContext() const { return Context.get(); }

private:
    struct Device {
        UsbDevice Usb;
        std::uint16_t ProductId = 0;
        std::uint8_t SerialNumberIndex = 0;  // 0 when the device has no serial-number string
        UsbHandle Handle;
        std::optional<std::uint64_t> SerialNumber;  // once read
        bool Stayed = false;  // listed before the last ClearDevices too
    };

    void Report(DiagnosticCause cause, std::string text) const;
    void Enumerate();  // unless done since the last ClearDevices
    Device* Find(int deviceIndex);
    StatusCode Open(Device& device);
    StatusCode VendorTransfer(int deviceIndex, std::uint8_t requestType, std::uint8_t request,
                              std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                              std::uint32_t size, std::uint32_t& transferred);

    UsbSettings Settings;
    std::filesystem::path SettingsFile;  // as an administrator edits it
    DiagnosticSink Diagnostics;
    // Declared before the devices, so that every device and handle is
    // released before the context that they belong to.
    UsbContext Context;
    bool Enumerated = false;
    std::vector<Device> Devices;  // by device index
    std::vector<Device> Previous;  // the devices before ClearDevices, until they are found again
};

}  // namespace skorvalin
