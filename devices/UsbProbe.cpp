/*
 * Lists the attached USB devices of the given vendors, with each one's name, product ID, open
 * status and serial number. A failure to start libusb or to list the bus ends the probe with
 * ListStatus set. A failure at a single device is recorded in that device's entry, so the others
 * are still probed.
 */
#include "UsbProbe.h"

#include "SerialNumber.h"
#include "UsbErrors.h"
#include "UsbHandles.h"

#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace skorvalin {

namespace {

// A string descriptor holds at most 126 characters; with the terminator nothing is cut.
constexpr int kStringBufferSize = 128;

// The device library numbers the maker's devices in the bus's order too, up to its limit.
std::string DeviceName(libusb_device* device, std::size_t index)
{
    char name[64];
    std::snprintf(name, sizeof name, "Bus %03u Device %03u", unsigned(libusb_get_bus_number(device)),
                  unsigned(libusb_get_device_address(device)));
    // Index 31 is the last that gets a "Device #" name; from 32 on, only the bus position
    // identifies the device.
    if (index >= std::size_t(kMaxDevices))
        return std::string(name) + ", past the devices listed";
    std::string text = "Device #";
    text += std::to_string(index);
    text += " (";
    text += name;
    text += ')';
    return text;
}

SerialReading ReadSerial(libusb_device_handle* handle, std::uint8_t serialIndex)
{
    // In a USB device descriptor, string index 0 means that the device has no such string, so
    // nothing is requested.
    if (serialIndex == 0)
        return {ENODATA, 0};
    unsigned char text[kStringBufferSize];
    const int length = libusb_get_string_descriptor_ascii(handle, serialIndex, text, kStringBufferSize);
    if (length < 0)
        return {StatusFromUsbError(length), 0};
    // The length is passed on because it is libusb's count of the characters read.
    const auto parsed = ParseSerialNumber(std::string_view(reinterpret_cast<const char*>(text), std::size_t(length)));
    if (!parsed)
        return {EBADMSG, 0};
    return {0, *parsed};
}

ProbedDevice Probe(libusb_device* device, const libusb_device_descriptor& descriptor, std::size_t index)
{
    // The serial reading starts empty and stays so when the device cannot be opened, which differs
    // from a reading that failed with a status.
    ProbedDevice probed{DeviceName(device, index), descriptor.idProduct, 0, std::nullopt};
    libusb_device_handle* opened = nullptr;
    if (const int error = libusb_open(device, &opened)) {
        probed.OpenStatus = StatusFromUsbError(error);
        return probed;
    }
    const UsbHandle handle(opened);
    probed.Serial = ReadSerial(handle.get(), descriptor.iSerialNumber);
    return probed;
}

}  // namespace

UsbProbeResult ProbeUsbDevices(const std::vector<std::uint16_t>& vendorIds)
{
    UsbProbeResult result;
    libusb_context* initialised = nullptr;
    if (const int error = libusb_init(&initialised)) {
        result.ListStatus = StatusFromUsbError(error);
        return result;
    }
    // Declared first, so that the list and every handle go before it.
    const UsbContext context(initialised);
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context.get(), &list);
    if (count < 0) {
        result.ListStatus = StatusFromUsbError(int(count));
        return result;
    }
    const UsbDeviceList attached(list, std::size_t(count));
    for (libusb_device* device : attached) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != 0)
            continue;  // not known to be the maker's, so not touched
        // The index counts matching devices only: with a match, another maker's device and a
        // second match, the matches become #0 and #1. One that fails to open still takes its
        // number.
        if (std::find(vendorIds.begin(), vendorIds.end(), descriptor.idVendor) != vendorIds.end())
            result.Devices.push_back(Probe(device, descriptor, result.Devices.size()));
    }
    return result;
}

}  // namespace skorvalin
