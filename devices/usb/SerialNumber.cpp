#include "usb/SerialNumber.h"

#include "Number.h"
#include "usb/UsbErrors.h"

#include <libusb.h>

#include <QString>
#include <QStringDecoder>

#include <cerrno>

namespace skorvalin {

namespace {

// String descriptors are standard requests to the device as a whole.
constexpr std::uint8_t kStandardRequestIn =
    std::uint8_t(LIBUSB_ENDPOINT_IN) | std::uint8_t(LIBUSB_REQUEST_TYPE_STANDARD) | std::uint8_t(LIBUSB_RECIPIENT_DEVICE);
// String descriptor 0 lists the languages that the others are offered in.
constexpr std::uint8_t kLanguageList = 0;
// A descriptor's length is one byte, so nothing is ever cut, and a long
// serial number cannot pass for a short one.
constexpr std::uint16_t kMaxDescriptorSize = 0xFF;
// bLength and bDescriptorType come before a descriptor's contents.
constexpr int kDescriptorHeaderSize = 2;
constexpr int kLanguageIdSize = 2;

// One string descriptor, in the given language, with its header checked;
// `size` becomes the length the descriptor gives itself.
StatusCode ReadStringDescriptor(libusb_device_handle* handle, std::uint8_t index, std::uint16_t language,
                                unsigned int timeoutMs, std::uint8_t (&descriptor)[kMaxDescriptorSize], int& size)
{
    const int result = libusb_control_transfer(handle, kStandardRequestIn, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                               std::uint16_t(LIBUSB_DT_STRING << 8 | index), language, descriptor,
                                               kMaxDescriptorSize, timeoutMs);
    if (result < 0)
        return StatusFromUsbError(result);
    if (result < kDescriptorHeaderSize || descriptor[1] != LIBUSB_DT_STRING || descriptor[0] > result
        || descriptor[0] < kDescriptorHeaderSize)
        return EBADMSG;
    size = descriptor[0];
    return 0;
}

}  // namespace

// Not libusb_get_string_descriptor_ascii: its timeout is a fixed 1000 ms, ours the settings' TimeoutMs.
StatusCode ReadSerialNumberText(libusb_device_handle* handle, std::uint8_t index, unsigned int timeoutMs,
                                std::string& text)
{
    std::uint8_t descriptor[kMaxDescriptorSize];
    int size = 0;
    if (const StatusCode status = ReadStringDescriptor(handle, kLanguageList, 0, timeoutMs, descriptor, size))
        return status;
    if (size < kDescriptorHeaderSize + kLanguageIdSize)
        return EBADMSG;  // no language to ask for the string in
    const auto language = std::uint16_t(descriptor[2] | descriptor[3] << 8);
    if (const StatusCode status = ReadStringDescriptor(handle, index, language, timeoutMs, descriptor, size))
        return status;
    // The contents are UTF-16LE; an odd last byte is no character.
    const qsizetype contents = qsizetype((size - kDescriptorHeaderSize) & ~1);
    QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
    text = QString(decode(QByteArrayView(descriptor + kDescriptorHeaderSize, contents))).toStdString();
    return 0;
}

std::optional<std::uint64_t> ParseSerialNumber(std::string_view text)
{
    return ReadHexDigits(text, 16);
}

}  // namespace skorvalin
