#pragma once

#include "Diagnostics.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace skorvalin {

class DeviceWatch;

// 0 is success; anything else is the platform's own error code (an errno
// value on Linux), whose text comes from the system's message table.
using StatusCode = std::uint32_t;

inline constexpr int kMaxDevices = 32;

// The size of the description buffer that a redetection hands to
// QueryDeviceInfo, as the maker's library is given it.
inline constexpr std::uint32_t kDescriptionSize = 260;

// The device library: the programs list, name and set the devices through
// these six operations alone, whichever backend answers them.
class DeviceLibrary {
public:
    virtual ~DeviceLibrary() = default;

    // Bit i is set exactly when a device is attached as device index i.
    virtual std::uint32_t GetDevices() = 0;

    // Writes the product ID. When textSize and text are given, text receives
    // a description of the device, cut to *textSize characters and always
    // terminated. The last two arguments are reserved and always null.
    virtual StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId,
                                       std::uint32_t* textSize, char* text,
                                       void* reserved1, void* reserved2) = 0;

    // Forgets every device found, so that the next queries find the devices attached now.
    virtual StatusCode ClearDevices() = 0;

    virtual StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) = 0;

    // Vendor control request, device to host; *dataSize is the buffer's size
    // on entry and the bytes read on return.
    virtual StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                         std::uint16_t index, std::uint32_t* dataSize,
                                         std::uint8_t* data) = 0;

    // Vendor control request, host to device.
    virtual StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                          std::uint16_t index, std::uint32_t dataSize,
                                          const std::uint8_t* data) = 0;

    // Beside the six operations, what only the backend itself knows. A
    // library that cannot answer keeps these defaults.

    // A watch over the devices arriving and leaving (see DeviceWatch.h); null
    // with the system's code in `status` when the backend cannot tell, or
    // with 0 when the library's diagnostics gave the reason already.
    virtual std::unique_ptr<DeviceWatch> WatchChanges(StatusCode& status);

    // The device file that the system gives access to the device by, for
    // checking who may use it; empty when the device has none.
    virtual std::filesystem::path DeviceNode(int deviceIndex);
};

// Puts a device description into QueryDeviceInfo's text buffer, when one is
// given: cut to the buffer, always terminated, its length left in *textSize.
void StoreDescription(std::string_view description, std::uint32_t* textSize, char* text);

}  // namespace skorvalin
