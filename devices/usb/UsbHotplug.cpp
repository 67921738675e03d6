#include "usb/UsbHotplug.h"

#include "usb/UsbErrors.h"

#include <libusb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace skorvalin {

namespace {

constexpr int kArrivedOrLeft = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;

// libusb runs the callback whenever it handles events, also inside a program's
// own transfer, and then empties the descriptor that had signalled the
// change: a program waiting on libusb's descriptors alone would sleep through
// a device that arrived during a transfer. The callback therefore signals a
// descriptor of its own, which only TakeChanges empties.
class UsbHotplug final : public DeviceWatch {
public:
    explicit UsbHotplug(libusb_context* context)
        : Context(context), Signal(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }

    ~UsbHotplug() override
    {
        if (NotifiersSet)
            libusb_set_pollfd_notifiers(Context, nullptr, nullptr, nullptr);
        for (const libusb_hotplug_callback_handle handle : Handles)
            libusb_hotplug_deregister_callback(Context, handle);
        if (Signal >= 0)
            ::close(Signal);
    }

    bool CanSignal() const { return Signal >= 0; }

    UsbHotplug(const UsbHotplug&) = delete;
    UsbHotplug& operator=(const UsbHotplug&) = delete;

    // One registration per vendor ID: libusb matches one vendor at a time.
    int Register(std::uint16_t vendorId)
    {
        libusb_hotplug_callback_handle handle = 0;
        const int error = libusb_hotplug_register_callback(
            Context, libusb_hotplug_event(kArrivedOrLeft), libusb_hotplug_flag(0), vendorId, LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, &UsbHotplug::Notified, this, &handle);
        if (error == LIBUSB_SUCCESS)
            Handles.push_back(handle);
        return error;
    }

    // libusb's own: its event, which hotplug signals, and its timer. An open
    // device's descriptor waits for the end of transfers that are never left
    // running, and an emulated one may stand ready for ever.
    std::vector<int> Descriptors() const override
    {
        std::vector<int> descriptors{Signal};
        const libusb_pollfd** pollfds = libusb_get_pollfds(Context);
        for (const libusb_pollfd** each = pollfds; each && *each; ++each)
            if ((*each)->events & POLLIN)
                descriptors.push_back((*each)->fd);
        libusb_free_pollfds(pollfds);
        return descriptors;
    }

    bool TakeChanges() override
    {
        // Callbacks run only inside libusb's event handling, never on their own.
        timeval noWait{};
        const int error = libusb_handle_events_timeout_completed(Context, &noWait, nullptr);
        std::uint64_t signalled = 0;
        while (::read(Signal, &signalled, sizeof signalled) > 0) {
        }
        // Handling failed, so a change may have been missed: the program scans again.
        return std::exchange(Changed, false) || error != LIBUSB_SUCCESS;
    }

    void OnDescriptorsChanged(std::function<void()> changed) override
    {
        DescriptorsChanged = std::move(changed);
        libusb_set_pollfd_notifiers(Context, &UsbHotplug::Added, &UsbHotplug::Removed, this);
        NotifiersSet = true;
    }

private:
    static int LIBUSB_CALL Notified(libusb_context*, libusb_device*, libusb_hotplug_event, void* self)
    {
        auto* watch = static_cast<UsbHotplug*>(self);
        watch->Changed = true;
        const std::uint64_t one = 1;
        // An eventfd adds up, so a write never finds it full; Changed holds the news anyway.
        if (::write(watch->Signal, &one, sizeof one) < 0)
            return 0;
        return 0;  // stay registered
    }

    static void LIBUSB_CALL Added(int, short, void* self) { static_cast<UsbHotplug*>(self)->Tell(); }
    static void LIBUSB_CALL Removed(int, void* self) { static_cast<UsbHotplug*>(self)->Tell(); }

    void Tell()
    {
        if (DescriptorsChanged)
            DescriptorsChanged();
    }

    libusb_context* Context;
    int Signal = -1;
    std::vector<libusb_hotplug_callback_handle> Handles;
    bool Changed = false;
    bool NotifiersSet = false;
    std::function<void()> DescriptorsChanged;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchUsbHotplug(libusb_context* context, const std::vector<std::uint16_t>& vendorIds,
                                             StatusCode& status)
{
    status = 0;
    if (!context) {
        status = ENODEV;
        return nullptr;
    }
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        status = ENOTSUP;
        return nullptr;
    }
    auto watch = std::make_unique<UsbHotplug>(context);
    if (!watch->CanSignal()) {
        status = StatusCode(errno);
        return nullptr;
    }
    for (const std::uint16_t vendorId : vendorIds)
        if (const int error = watch->Register(vendorId)) {
            status = StatusFromUsbError(error);
            return nullptr;
        }
    return watch;
}

}  // namespace skorvalin
