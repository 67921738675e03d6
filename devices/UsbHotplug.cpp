/*
 * Turns libusb's hotplug callbacks into a flag that the program collects when it is ready. The
 * factory registers one callback for arrivals and departures; the program can wait on the
 * descriptors and then call TakeChanges, which lets libusb run the pending callbacks and reports
 * whether one of them set the flag. Which device changed is not kept, so a change means listing
 * the devices again.
 */
#include "UsbHotplug.h"

#include "UsbErrors.h"

#include <libusb.h>

#include <cerrno>
#include <utility>

namespace skorvalin {

namespace {

// Every device counts: a change of another maker's device costs one listing.
constexpr int kAnyEvent = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;

class UsbHotplug final : public DeviceWatch {
public:
    explicit UsbHotplug(libusb_context* context) : Context(context) {}

    ~UsbHotplug() override
    {
        // libusb holds a pointer to this object, so the callback must go before the object does.
        // After a failed registration there is no handle to give back.
        if (Registered)
            libusb_hotplug_deregister_callback(Context, Handle);
    }

    // A copy would deregister the same handle a second time, while libusb kept calling the
    // original.
    UsbHotplug(const UsbHotplug&) = delete;
    UsbHotplug& operator=(const UsbHotplug&) = delete;

    int Register()
    {
        // Without the enumerate flag, devices already attached cause no callback; only later
        // changes count.
        const int error = libusb_hotplug_register_callback(
            Context, libusb_hotplug_event(kAnyEvent), libusb_hotplug_flag(0), LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, &UsbHotplug::Notified, this, &Handle);
        Registered = error == LIBUSB_SUCCESS;
        return error;
    }

    std::vector<int> Descriptors() const override
    {
        std::vector<int> descriptors;
        const libusb_pollfd** pollfds = libusb_get_pollfds(Context);
        // The array ends with a null entry, and is itself null when libusb cannot supply one; the
        // result is then empty.
        for (const libusb_pollfd** each = pollfds; each && *each; ++each)
            descriptors.push_back((*each)->fd);
        libusb_free_pollfds(pollfds);
        return descriptors;
    }

    bool TakeChanges() override
    {
        // Callbacks run only inside libusb's event handling, never on their own.
        timeval noWait{};
        const int error = libusb_handle_events_timeout_completed(Context, &noWait, nullptr);
        // Handling failed, so a change may have been missed: the program looks again.
        return std::exchange(Changed, false) || error != LIBUSB_SUCCESS;
    }

private:
    static int LIBUSB_CALL Notified(libusb_context*, libusb_device*, libusb_hotplug_event, void* self)
    {
        static_cast<UsbHotplug*>(self)->Changed = true;
        return 0;  // stay registered
    }

    libusb_context* Context;
    libusb_hotplug_callback_handle Handle = 0;
    bool Registered = false;
    bool Changed = false;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchUsbHotplug(libusb_context* context, StatusCode& status)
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
    if (const int error = watch->Register()) {
        status = StatusFromUsbError(error);
        return nullptr;
    }
    return watch;
}

}  // namespace skorvalin
