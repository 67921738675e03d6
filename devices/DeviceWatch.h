#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"

#include <functional>
#include <memory>
#include <vector>

namespace skorvalin {

// Tells a program when devices may have arrived or left, beside the six
// operations of the device library. It only says that something changed: the
// program then forgets the devices (ClearDevices) and lists them again, so
// that the device indices always come from the library itself.
class DeviceWatch {
public:
    virtual ~DeviceWatch() = default;

    // Descriptors that become readable when a change may be waiting, for the
    // program to wait on with poll() beside its own.
    virtual std::vector<int> Descriptors() const = 0;

    // Takes in whatever is waiting, without blocking. True when devices may
    // have arrived or left since the last call.
    virtual bool TakeChanges() = 0;

    // For a program that watches each descriptor on its own: `changed` is
    // called whenever Descriptors() changes, before a descriptor that goes is
    // closed, on the thread that calls the library. libusb adds a descriptor
    // for each device it opens.
    virtual void OnDescriptorsChanged(std::function<void()> changed) { (void)changed; }
};

// A watch over the library's own backend: the device file of the simulated
// bus, libusb's hotplug notification on USB for the maker's vendor IDs alone.
// Null when the backend cannot tell of changes; the reason goes to
// `diagnostics`, unless the library's own diagnostics gave it (no USB in
// use). The watch must end before the library does.
std::unique_ptr<DeviceWatch> WatchDeviceChanges(DeviceLibrary& library, DiagnosticSink diagnostics = {});

}  // namespace skorvalin
