#pragma once

#include <cstddef>
#include <memory>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace skorvalin {

// Owners of libusb's objects, so that each is released exactly once, by whoever holds it.

struct UsbContextRelease {
    void operator()(libusb_context* context) const;
};
using UsbContext = std::unique_ptr<libusb_context, UsbContextRelease>;

// One reference to a device; a device list's references are its own.
struct UsbDeviceRelease {
    void operator()(libusb_device* device) const;
};
using UsbDevice = std::unique_ptr<libusb_device, UsbDeviceRelease>;

struct UsbHandleRelease {
    void operator()(libusb_device_handle* handle) const;
};
using UsbHandle = std::unique_ptr<libusb_device_handle, UsbHandleRelease>;

// The devices attached when it was taken; frees the list and its references.
class UsbDeviceList {
public:
    UsbDeviceList() = default;
    UsbDeviceList(libusb_device** devices, std::size_t count) : Devices(devices), Count(count) {}

    libusb_device* const* begin() const { return Devices.get(); }
    libusb_device* const* end() const { return Devices.get() + Count; }
    std::size_t size() const { return Count; }

private:
    struct Release {
        void operator()(libusb_device** devices) const;
    };
    std::unique_ptr<libusb_device*[], Release> Devices;
    std::size_t Count = 0;
};

// A new reference to a device, to keep it beyond the list it came from.
UsbDevice KeepDevice(libusb_device* device);

}  // namespace skorvalin
