#pragma once

#include "TVRDEV.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct libusb_device_handle;

namespace skorvalin {

// The serial-number string (string descriptor `index`) in the device's first
// language, each request waiting at most `timeoutMs`: a silent device holds
// up discovery, which runs on the window's thread, no longer than any other request.
StatusCode ReadSerialNumberText(libusb_device_handle* handle, std::uint8_t index, unsigned int timeoutMs,
                                std::string& text);

// A device's serial-number string holds its 64-bit serial number as exactly
// 16 hexadecimal digits; anything else is malformed.
std::optional<std::uint64_t> ParseSerialNumber(std::string_view text);

}  // namespace skorvalin
