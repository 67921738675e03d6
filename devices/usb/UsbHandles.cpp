/*
 * Pairs each owning pointer with the libusb call that gives its object back.
 */
#include "usb/UsbHandles.h"

#include <libusb.h>

namespace skorvalin {

void UsbContextRelease::operator()(libusb_context* context) const { libusb_exit(context); }

void UsbDeviceRelease::operator()(libusb_device* device) const { libusb_unref_device(device); }

void UsbHandleRelease::operator()(libusb_device_handle* handle) const { libusb_close(handle); }

void UsbDeviceList::Release::operator()(libusb_device** devices) const
{
    // The 1 also drops the list's reference to each device; a device from KeepDevice lives on by
    // its own.
    libusb_free_device_list(devices, 1);
}

UsbDevice KeepDevice(libusb_device* device) { return UsbDevice(libusb_ref_device(device)); }

}  // namespace skorvalin
