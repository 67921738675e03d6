/*
 * Plays the firmware side of a USB device for umockdev: ioctls arriving on the device node are
 * decoded, control transfers are answered from the model and the current speed-mode byte, and the
 * results go back through a queue of URBs. A submitted URB is answered at once and parked in
 * Finished, or in Pending when the answer is to stay out; a discard moves it from Pending to
 * Finished, and a reap hands it back. Ioctl takes the lock for the whole of a request, so the
 * helpers below it run with the lock held and must not take it again.
 */
#include "EmulatedDevice.h"

#include "SpeedModeProtocol.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace skorvalin::test {

namespace {

// A control URB's buffer starts with the setup packet; the data stage follows directly after these
// bytes.
constexpr std::size_t kSetupSize = 8;
constexpr std::uint8_t kStandardIn = 0x80;
constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kStringDescriptor = 3;
constexpr std::uint8_t kSerialNumberString = 3;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr int kHighSpeed = 3;  // USB_SPEED_HIGH

// Setup fields are little-endian on the wire, so the bytes 09 04 give 0x0409 whatever the host's
// byte order.
std::uint16_t Word(const std::uint8_t* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

}  // namespace

EmulatedDevice::EmulatedDevice(DeviceModel model, int address)
    : Model(std::move(model)), DeviceAddress(address), CurrentSpeedMode(Model.SpeedMode)
{
    IoctlHandler = umockdev_ioctl_base_new();
    g_signal_connect(IoctlHandler, "handle-ioctl", G_CALLBACK(HandleIoctl), this);
    g_signal_connect(IoctlHandler, "client-connected", G_CALLBACK(ClientConnected), this);
}

EmulatedDevice::~EmulatedDevice()
{
    // The handlers carry a raw pointer to this object, and the unref drops only our own reference,
    // so they are disconnected first; a handler that outlived us would otherwise call into a
    // destroyed device.
    g_signal_handlers_disconnect_by_data(IoctlHandler, this);
    g_object_unref(IoctlHandler);
    // Each URB still in a list holds the reference SubmitUrb obtained, which nobody else will
    // release.
    for (UMockdevIoctlData* urb : Pending)
        g_object_unref(urb);
    for (UMockdevIoctlData* urb : Finished)
        g_object_unref(urb);
}

std::vector<std::uint8_t> EmulatedDevice::Descriptors() const
{
    // Index 0 in the descriptor tells the host that there is no such string. The model is const,
    // so this needs no lock.
    const std::uint8_t serialIndex = Model.SerialNumber ? kSerialNumberString : 0;
    return {
        // device: USB 2.0, vendor class, 64-byte control endpoint, one configuration
        18, 1, 0x00, 0x02, 0xFF, 0x00, 0x00, 64,
        std::uint8_t(Model.VendorId), std::uint8_t(Model.VendorId >> 8),
        std::uint8_t(Model.ProductId), std::uint8_t(Model.ProductId >> 8),
        0x00, 0x01, 0, 0, serialIndex, 1,
        // configuration 1 with one interface and no endpoints besides the control one
        9, 2, 18, 0, 1, 1, 0, 0x80, 50,
        9, 4, 0, 0, 0, 0xFF, 0x00, 0x00, 0,
    };
}

void EmulatedDevice::SetFault(DeviceFault fault, FaultSpan span)
{
    const std::lock_guard guard(Lock);
    Fault = fault;
    Span = span;
}

// Ends a one-request fault once a request has run into it; a lasting one stays. The caller already
// holds the lock.
void EmulatedDevice::FaultMet()
{
    if (Span == FaultSpan::OneRequest)
        Fault = DeviceFault::None;
}

// Gives the byte as the last accepted write left it, which may differ from the model's initial
// one.
std::uint8_t EmulatedDevice::SpeedMode() const
{
    const std::lock_guard guard(Lock);
    return CurrentSpeedMode;
}

int EmulatedDevice::Openings() const
{
    const std::lock_guard guard(Lock);
    return OpenCount;
}

std::vector<std::string> EmulatedDevice::Requests() const
{
    const std::lock_guard guard(Lock);
    return RequestLog;
}

int EmulatedDevice::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self)
{
    return static_cast<EmulatedDevice*>(self)->Ioctl(client);
}

// Connections do not come through Ioctl, so the lock is taken here.
void EmulatedDevice::ClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient*, void* self)
{
    auto* device = static_cast<EmulatedDevice*>(self);
    const std::lock_guard guard(device->Lock);
    ++device->OpenCount;
}

bool EmulatedDevice::Ioctl(UMockdevIoctlClient* client)
{
    const std::lock_guard guard(Lock);
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    // Checked before the switch, so submitting, reaping and discarding all fail alike while the
    // device is gone.
    if (Fault == DeviceFault::Unplugged) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* capabilities = umockdev_ioctl_data_resolve(argument, 0, sizeof(std::uint32_t), nullptr);
        if (capabilities) {
            const std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION
                                        | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&value), sizeof value, capabilities->data);
            g_object_unref(capabilities);
        }
        // The pointer serves only as a flag here, since its reference was already released above.
        umockdev_ioctl_client_complete(client, capabilities ? 0 : -1, capabilities ? 0 : EFAULT);
        return true;
    }
    case USBDEVFS_CONNECTINFO: {
        UMockdevIoctlData* info = umockdev_ioctl_data_resolve(argument, 0, sizeof(usbdevfs_connectinfo), nullptr);
        if (info) {
            const usbdevfs_connectinfo value{unsigned(DeviceAddress), 0};
            std::copy_n(reinterpret_cast<const std::uint8_t*>(&value), sizeof value, info->data);
            g_object_unref(info);
        }
        umockdev_ioctl_client_complete(client, info ? 0 : -1, info ? 0 : EFAULT);
        return true;
    }
    case USBDEVFS_GET_SPEED:
        umockdev_ioctl_client_complete(client, kHighSpeed, 0);
        return true;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_SUBMITURB:
        SubmitUrb(client, argument);
        return true;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        ReapUrb(client, argument);
        return true;
    case USBDEVFS_DISCARDURB:
        DiscardUrb(client, argument);
        return true;
    default:
        return false;  // umockdev answers ENOTTY, as a kernel without the request would
    }
}

void EmulatedDevice::SubmitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* argument)
{
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(argument, 0, sizeof(usbdevfs_urb), nullptr);
    if (!urbData) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    // Only control transfers are emulated, and the buffer must hold at least the setup packet that
    // ControlRequest reads.
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < int(kSetupSize)) {
        g_object_unref(urbData);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer), std::size_t(urb->buffer_length), nullptr);
    if (!buffer) {
        g_object_unref(urbData);
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    // The answer is worked out during submission, but the client sees it only when it reaps the
    // URB. A refused transfer therefore still makes the ioctl succeed, with the error in the URB's
    // status.
    const Answer answer = ControlRequest(buffer->data, buffer->data + kSetupSize);
    const std::size_t room = std::size_t(urb->buffer_length) - kSetupSize;
    std::copy_n(answer.Data.begin(), std::min(room, answer.Data.size()), buffer->data + kSetupSize);
    urb->status = answer.Status;
    // Counts the data stage without the setup packet: a one-byte read has a buffer length of 9,
    // room for 1 and an actual length of 1.
    urb->actual_length = int(std::min(room, answer.Length));
    g_object_unref(buffer);
    (answer.Completes ? Finished : Pending).push_back(urbData);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedDevice::ReapUrb(UMockdevIoctlClient* client, UMockdevIoctlData* argument)
{
    // A URB in Pending does not count as ready, so an unanswered request keeps yielding EAGAIN
    // until it is discarded.
    if (Finished.empty()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return;
    }
    // Resolved before the queue is touched, so a bad address does not lose a finished URB.
    UMockdevIoctlData* urbPointer = umockdev_ioctl_data_resolve(argument, 0, sizeof(void*), nullptr);
    if (!urbPointer) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    UMockdevIoctlData* urbData = Finished.front();
    Finished.erase(Finished.begin());
    umockdev_ioctl_data_set_ptr(urbPointer, 0, urbData);
    // The list's reference ends here, after the pointer has been set to the URB.
    g_object_unref(urbData);
    g_object_unref(urbPointer);
    umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedDevice::DiscardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* argument)
{
    // The argument is the address of the URB itself, as the client knows it.
    unsigned long address = 0;
    std::copy_n(argument->data, std::min<std::size_t>(sizeof address, std::size_t(argument->data_len)),
                reinterpret_cast<std::uint8_t*>(&address));
    const auto found = std::find_if(Pending.begin(), Pending.end(),
                                    [&](const UMockdevIoctlData* urb) { return urb->client_addr == address; });
    // A URB that is already finished is not found either; it keeps its result and is still there
    // to be reaped.
    if (found == Pending.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>((*found)->data);
    // The status usbfs gives a cancelled URB. It still has to be reaped, hence the move to
    // Finished, which passes the list's reference along.
    urb->status = -ENOENT;
    urb->actual_length = 0;
    Finished.push_back(*found);
    Pending.erase(found);
    umockdev_ioctl_client_complete(client, 0, 0);
}

EmulatedDevice::Answer EmulatedDevice::ControlRequest(const std::uint8_t* setup, const std::uint8_t* data)
{
    const std::uint8_t type = setup[0];
    const std::uint8_t request = setup[1];
    const std::uint16_t value = Word(setup + 2);
    const std::uint16_t index = Word(setup + 4);
    const std::uint16_t length = Word(setup + 6);
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %04X %04X %u", type, request, value, index, unsigned(length));
    // Logged before any check, so refused and unanswered requests appear too. The longest entry
    // has 21 characters, which fits the buffer.
    RequestLog.emplace_back(text);

    // A stalled control endpoint shows up as EPIPE.
    const Answer stall{-EPIPE, {}, 0, true};
    auto bring = [length](std::vector<std::uint8_t> bytes) {
        // The host may ask for more or less than there is: a 6-byte descriptor requested with
        // length 255 brings 6 bytes, with length 2 only its first 2.
        const std::size_t size = std::min<std::size_t>(bytes.size(), length);
        return Answer{0, std::move(bytes), size, true};
    };
    if (type == kStandardIn && request == kGetDescriptor && value >> 8 == kStringDescriptor) {
        // Tested before the index is looked at, so the language table stays silent as well.
        if (Fault == DeviceFault::SilentDescriptors) {
            FaultMet();
            return {0, {}, 0, false};
        }
        auto descriptor = StringDescriptor(std::uint8_t(value & 0xFF));
        return descriptor.empty() ? stall : bring(std::move(descriptor));
    }
    const bool speedMode = request == kSpeedModeRequest && value == kSpeedModeValue && index == kSpeedModeIndex;
    // Anything but a speed-mode read or a one-byte write is refused here, before the switch, so it
    // does not use up a one-request speed-mode fault.
    if (!speedMode || (type != kVendorIn && type != kVendorOut) || (type == kVendorOut && length != 1))
        return stall;
    switch (Fault) {
    case DeviceFault::Stall:
        FaultMet();
        return stall;
    case DeviceFault::NoAnswer:
        FaultMet();
        return {0, {}, 0, false};
    case DeviceFault::ShortAnswer:
        FaultMet();
        return {0, {}, 0, true};
    default:
        break;
    }
    if (type == kVendorIn)
        return bring({CurrentSpeedMode});
    // Only a write gets this far, so reads leave this fault armed. The answer below is the same
    // either way; only reading the byte back reveals the difference.
    if (Fault == DeviceFault::KeepsByte)
        FaultMet();
    else
        CurrentSpeedMode = data[0];
    return {0, {}, 1, true};
}

std::vector<std::uint8_t> EmulatedDevice::StringDescriptor(std::uint8_t index) const
{
    // String 0 is the table of supported languages, here a single one.
    if (index == 0)
        return {4, kStringDescriptor, std::uint8_t(kUsEnglish), std::uint8_t(kUsEnglish >> 8)};
    // The empty result makes ControlRequest stall.
    if (index != kSerialNumberString || !Model.SerialNumber)
        return {};
    const std::string& text = *Model.SerialNumber;
    // The first byte is the whole descriptor's length, with two bytes for each character: "AB"
    // gives 6, 3, 'A', 0, 'B', 0. The zero high byte makes UTF-16LE out of ASCII text.
    std::vector<std::uint8_t> descriptor{std::uint8_t(2 + 2 * text.size()), kStringDescriptor};
    for (const char c : text) {
        descriptor.push_back(std::uint8_t(c));
        descriptor.push_back(0);
    }
    return descriptor;
}

}  // namespace skorvalin::test
