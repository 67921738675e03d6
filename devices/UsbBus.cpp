/*
 * Supplies a device library whose bus is empty: the device mask is 0 and requests to a device
 * index fail with ENODEV. Watching is left to the base class, which answers ENOTSUP.
 */
#include "UsbBus.h"

#include <cerrno>

namespace skorvalin {

namespace {

// Until the libusb backend lands, the real bus has no devices.
class EmptyBus final : public DeviceLibrary {
public:
    std::uint32_t GetDevices() override { return 0; }
    StatusCode QueryDeviceInfo(int, std::uint32_t*, std::uint32_t*, char*, void*, void*) override { return ENODEV; }
    // Succeeds because there is nothing to forget, so clearing before a listing gives an empty
    // list, not an error.
    StatusCode ClearDevices() override { return 0; }
    StatusCode GetDeviceSerialNumber(int, std::uint64_t*) override { return ENODEV; }
    StatusCode GenericVendorRead(int, std::uint8_t, std::uint16_t, std::uint16_t, std::uint32_t*, std::uint8_t*) override { return ENODEV; }
    StatusCode GenericVendorWrite(int, std::uint8_t, std::uint16_t, std::uint16_t, std::uint32_t, const std::uint8_t*) override { return ENODEV; }
};

}  // namespace

std::unique_ptr<DeviceLibrary> OpenUsbBus() { return std::make_unique<EmptyBus>(); }

}  // namespace skorvalin
