#include "usb/UsbBus.h"

#include "Backend.h"
#include "usb/SerialNumber.h"
#include "SystemErrorText.h"
#include "SystemFile.h"
#include "usb/UsbErrors.h"
#include "usb/UsbHotplug.h"

#include <libusb.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace skorvalin {

namespace {

// The speed-mode requests are vendor requests addressed to the device as a whole.
constexpr std::uint8_t kVendorRequestIn =
    std::uint8_t(LIBUSB_ENDPOINT_IN) | std::uint8_t(LIBUSB_REQUEST_TYPE_VENDOR) | std::uint8_t(LIBUSB_RECIPIENT_DEVICE);
constexpr std::uint8_t kVendorRequestOut =
    std::uint8_t(LIBUSB_ENDPOINT_OUT) | std::uint8_t(LIBUSB_REQUEST_TYPE_VENDOR) | std::uint8_t(LIBUSB_RECIPIENT_DEVICE);

// The data stage of a control transfer is at most as long as its 16-bit length field.
constexpr std::uint32_t kMaxControlData = 0xFFFF;

// USB hubs nest at most seven deep.
constexpr int kMaxPortDepth = 7;

std::string Location(libusb_device* device)
{
    std::string text = "USB bus " + std::to_string(libusb_get_bus_number(device));
    std::uint8_t ports[kMaxPortDepth];
    const int depth = libusb_get_port_numbers(device, ports, kMaxPortDepth);
    for (int i = 0; i < depth; ++i)
        text += (i == 0 ? ", port " : ".") + std::to_string(ports[i]);
    return text;
}

// The device file of the node that usbfs gives the device.
std::filesystem::path NodeOf(libusb_device* device)
{
    char node[sizeof "/dev/bus/usb/255/255"];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", unsigned(libusb_get_bus_number(device)),
                  unsigned(libusb_get_device_address(device)));
    return node;
}

// Calls `each` for every attached USB device whose descriptor can be read;
// one whose descriptor cannot be read is not known to be the maker's, so it is
// not touched. Returns the libusb error of a failed listing, or 0.
int ForEachUsbDevice(libusb_context* context,
                     const std::function<void(libusb_device*, const libusb_device_descriptor&)>& each)
{
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0)
        return int(count);
    const UsbDeviceList attached(list, std::size_t(count));
    for (libusb_device* device : attached) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) == 0)
            each(device, descriptor);
    }
    return 0;
}

}  // namespace

UsbBus::UsbBus(const std::filesystem::path& settingsFile, DiagnosticSink diagnostics)
    : Settings(LoadUsbSettings(settingsFile)), SettingsFile(FileToEdit(settingsFile)), Diagnostics(std::move(diagnostics))
{
    for (const Diagnostic& diagnostic : SettingsDiagnostics(Settings, SettingsFile))
        Report(diagnostic.Cause, diagnostic.Text);
    // Without the maker's IDs no device can be told apart from the others,
    // so USB is left alone altogether.
    if (Settings.ReadError || Settings.VendorIds.empty())
        return;
    libusb_context* context = nullptr;
    if (const int error = libusb_init(&context)) {
        Report(DiagnosticCause::UsbUnavailable,
               "USB cannot be used: " + ErrorText(StatusFromUsbError(error)).toStdString() + ".");
        return;
    }
    Context.reset(context);
}

void UsbBus::Report(DiagnosticCause cause, std::string text) const
{
    if (Diagnostics)
        Diagnostics({cause, SettingsFile, std::move(text)});
}

UsbBus::~UsbBus() = default;

void UsbBus::Enumerate()
{
    if (Enumerated)
        return;
    Enumerated = true;
    if (!Context)
        return;
    std::size_t makers = 0;
    const int error = ForEachUsbDevice(Context.get(), [&](libusb_device* device, const libusb_device_descriptor& descriptor) {
        const auto& ids = Settings.VendorIds;
        if (std::find(ids.begin(), ids.end(), descriptor.idVendor) == ids.end())
            return;
        if (++makers > kMaxDevices)
            return;
        // libusb keeps one object for a device while it stays attached.
        const auto before = std::find_if(Previous.begin(), Previous.end(),
                                         [device](const Device& each) { return each.Usb.get() == device; });
        if (before != Previous.end()) {
            Devices.push_back(std::move(*before));
            Devices.back().Stayed = true;
        } else
            Devices.push_back({KeepDevice(device), descriptor.idProduct, descriptor.iSerialNumber, {}, {}, false});
    });
    Previous.clear();  // what left is closed
    if (error) {
        Report(DiagnosticCause::UsbUnavailable,
               "The USB devices cannot be listed: " + ErrorText(StatusFromUsbError(error)).toStdString() + ".");
        return;
    }
    if (makers > kMaxDevices)
        Report(DiagnosticCause::TooManyDevices, std::to_string(makers) + " of the maker's devices are attached; only the first "
                                                    + std::to_string(kMaxDevices) + " are listed.");
}

UsbBus::Device* UsbBus::Find(int deviceIndex)
{
    Enumerate();
    if (deviceIndex < 0 || std::size_t(deviceIndex) >= Devices.size())
        return nullptr;
    return &Devices[std::size_t(deviceIndex)];
}

StatusCode UsbBus::Open(Device& device)
{
    if (device.Handle)
        return 0;
    libusb_device_handle* handle = nullptr;
    if (const int error = libusb_open(device.Usb.get(), &handle))
        return StatusFromUsbError(error);
    device.Handle.reset(handle);
    return 0;
}

std::uint32_t UsbBus::GetDevices()
{
    Enumerate();
    std::uint32_t mask = 0;
    for (std::size_t index = 0; index < Devices.size(); ++index)
        mask |= std::uint32_t(1) << index;
    return mask;
}

StatusCode UsbBus::QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize,
                                   char* text, void*, void*)
{
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (!productId)
        return EINVAL;
    *productId = device->ProductId;
    StoreDescription(Location(device->Usb.get()), textSize, text);
    return 0;
}

StatusCode UsbBus::ClearDevices()
{
    // Kept until the devices are listed again, to tell which of them stayed.
    for (Device& device : Devices)
        Previous.push_back(std::move(device));
    Devices.clear();
    Enumerated = false;
    return 0;
}

StatusCode UsbBus::GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber)
{
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (!serialNumber)
        return EINVAL;
    if (device->SerialNumberIndex == 0)
        return ENODATA;
    // Within one listing the device itself is asked, so that a device gone
    // since fails the request; one found again gives the serial number it gave before.
    if (device->Stayed && device->SerialNumber) {
        *serialNumber = *device->SerialNumber;
        return 0;
    }
    if (const StatusCode status = Open(*device))
        return status;
    std::string text;
    if (const StatusCode status =
            ReadSerialNumberText(device->Handle.get(), device->SerialNumberIndex, Settings.TimeoutMs, text))
        return status;
    const auto parsed = ParseSerialNumber(text);
    if (!parsed)
        return EBADMSG;
    device->SerialNumber = parsed;
    *serialNumber = *parsed;
    return 0;
}

StatusCode UsbBus::VendorTransfer(int deviceIndex, std::uint8_t requestType, std::uint8_t request,
                                  std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                                  std::uint32_t size, std::uint32_t& transferred)
{
    transferred = 0;
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (size > kMaxControlData || (size > 0 && !data))
        return EINVAL;
    if (const StatusCode status = Open(*device))
        return status;
    const int result = libusb_control_transfer(device->Handle.get(), requestType, request, value, index, data,
                                               std::uint16_t(size), Settings.TimeoutMs);
    if (result < 0)
        return StatusFromUsbError(result);
    transferred = std::uint32_t(result);
    // Part of the request was left undone, so it did not happen as asked.
    return transferred < size ? StatusCode(EREMOTEIO) : 0;
}

StatusCode UsbBus::GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                     std::uint16_t index, std::uint32_t* dataSize, std::uint8_t* data)
{
    if (!dataSize)
        return Find(deviceIndex) ? StatusCode(EINVAL) : StatusCode(ENODEV);
    std::uint32_t transferred = 0;
    const StatusCode status =
        VendorTransfer(deviceIndex, kVendorRequestIn, request, value, index, data, *dataSize, transferred);
    *dataSize = transferred;
    return status;
}

StatusCode UsbBus::GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                      std::uint16_t index, std::uint32_t dataSize, const std::uint8_t* data)
{
    std::uint32_t transferred = 0;
    // libusb copies the data of an outgoing transfer and never writes to it.
    return VendorTransfer(deviceIndex, kVendorRequestOut, request, value, index,
                          const_cast<std::uint8_t*>(data), dataSize, transferred);
}

std::unique_ptr<DeviceWatch> UsbBus::WatchChanges(StatusCode& status)
{
    // Without a context, USB is not in use, and the backend's diagnostics gave the reason.
    status = 0;
    if (!Context)
        return nullptr;
    return WatchUsbHotplug(Context.get(), Settings.VendorIds, status);
}

std::filesystem::path UsbBus::DeviceNode(int deviceIndex)
{
    const Device* device = Find(deviceIndex);
    if (!device)
        return {};
    return NodeOf(device->Usb.get());
}

UsbInventory ListUsbDevices()
{
    UsbInventory inventory;
    libusb_context* initialised = nullptr;
    if (const int error = libusb_init(&initialised)) {
        inventory.Status = StatusFromUsbError(error);
        return inventory;
    }
    // A context of its own, released on return: no backend is open when the
    // vendor IDs are still to be found.
    const UsbContext context(initialised);
    const int error = ForEachUsbDevice(context.get(), [&](libusb_device* device, const libusb_device_descriptor& descriptor) {
        inventory.Devices.push_back({descriptor.idVendor, descriptor.idProduct, Location(device)});
    });
    inventory.Status = error ? StatusFromUsbError(error) : 0;
    return inventory;
}

}  // namespace skorvalin
