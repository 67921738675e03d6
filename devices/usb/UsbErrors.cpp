/*
 * Translates libusb's negative error codes into errno values by searching one constant table, so
 * that USB failures travel on as ordinary system codes.
 */
#include "usb/UsbErrors.h"

#include <libusb.h>

#include <cerrno>
#include <utility>

namespace skorvalin {

namespace {

constexpr std::pair<int, int> kUsbErrors[] = {
    {LIBUSB_ERROR_IO, EIO},
    {LIBUSB_ERROR_INVALID_PARAM, EINVAL},
    {LIBUSB_ERROR_ACCESS, EACCES},
    {LIBUSB_ERROR_NO_DEVICE, ENODEV},
    {LIBUSB_ERROR_NOT_FOUND, ENOENT},
    {LIBUSB_ERROR_BUSY, EBUSY},
    {LIBUSB_ERROR_TIMEOUT, ETIMEDOUT},
    {LIBUSB_ERROR_OVERFLOW, EOVERFLOW},
    {LIBUSB_ERROR_PIPE, EPIPE},
    {LIBUSB_ERROR_INTERRUPTED, EINTR},
    {LIBUSB_ERROR_NO_MEM, ENOMEM},
    {LIBUSB_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {LIBUSB_ERROR_OTHER, EIO},
};

}  // namespace

StatusCode StatusFromUsbError(int usbError)
{
    for (const auto& [libusbCode, systemCode] : kUsbErrors)
        if (libusbCode == usbError)
            return StatusCode(systemCode);
    // A code outside the table ends here, and so would 0: translate only after a failure, or
    // success would come back as EIO.
    return StatusCode(EIO);
}

}  // namespace skorvalin
