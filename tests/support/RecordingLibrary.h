#pragma once

#include "ForwardingLibrary.h"

#include <string>
#include <vector>

namespace skorvalin::test {

// Passes every call on to another library and notes it, so that tests can
// check which device calls were made, and in what order.
class RecordingLibrary final : public ForwardingLibrary {
public:
    using ForwardingLibrary::ForwardingLibrary;

    std::vector<std::string> Calls;

    // The calls whose text starts with `prefix`, e.g. "GenericVendorWrite".
    std::vector<std::string> CallsTo(const std::string& prefix) const;

    std::uint32_t GetDevices() override;
    StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize,
                               char* text, void* reserved1, void* reserved2) override;
    StatusCode ClearDevices() override;
    StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) override;
    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t* dataSize, std::uint8_t* data) override;
    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index, std::uint32_t dataSize,
                                  const std::uint8_t* data) override;
};

}  // namespace skorvalin::test
