/*
 * Hands each device call to another library with the same arguments and returns its answer, so a
 * derived test double overrides just the calls it cares about. Calls that the inner library makes
 * on itself do not come back through the overrides.
 */
#pragma once

#include "TVRDEV.h"

namespace skorvalin::test {

// Passes every call on to another library unchanged. A test double derives
// from it and overrides only the calls it watches or bends.
class ForwardingLibrary : public DeviceLibrary {
public:
    // Keeps a reference and owns nothing: the inner library must outlive this object.
    explicit ForwardingLibrary(DeviceLibrary& inner) : Inner(inner) {}

    std::uint32_t GetDevices() override { return Inner.GetDevices(); }
    StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize, char* text,
                               void* reserved1, void* reserved2) override
    {
        return Inner.QueryDeviceInfo(deviceIndex, productId, textSize, text, reserved1, reserved2);
    }
    StatusCode ClearDevices() override { return Inner.ClearDevices(); }
    StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) override
    {
        return Inner.GetDeviceSerialNumber(deviceIndex, serialNumber);
    }
    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint32_t* dataSize, std::uint8_t* data) override
    {
        return Inner.GenericVendorRead(deviceIndex, request, value, index, dataSize, data);
    }
    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint32_t dataSize, const std::uint8_t* data) override
    {
        return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data);
    }

protected:
    // Open to derived classes, so that an override can do its own work and still pass the call on.
    DeviceLibrary& Inner;
};

}  // namespace skorvalin::test
