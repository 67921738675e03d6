#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skorvalin {

// The backend is the library's own choice, made here and nowhere else: the
// simulated bus when the environment variable TVRDEV_SIMULATE names a device
// file, real USB otherwise.

// The device file that TVRDEV_SIMULATE names; none when it is unset or empty.
std::optional<std::filesystem::path> SimulatedDeviceFile();

// Where the library takes its devices from.
struct BackendChoice {
    std::optional<std::filesystem::path> DeviceFile;  // the simulated bus's; none for the USB
    std::filesystem::path UsbSettings;                // the USB backend's settings file
};

// The choice the programs make: TVRDEV_SIMULATE's file, or the USB with the
// settings file beside the executable.
BackendChoice ChosenBackend();

// The library on a backend. Its diagnostics go to `diagnostics`, as they
// arise: while it opens, and at every scan for devices.
std::unique_ptr<DeviceLibrary> OpenDeviceLibraryOn(const BackendChoice& backend, DiagnosticSink diagnostics = {});

// The library on the chosen backend.
std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(DiagnosticSink diagnostics = {});

// A USB device as its descriptor names it, whoever made it.
struct AttachedUsbDevice {
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    std::string Location;  // "USB bus 1, port 2.3", as the library describes its devices
};

struct UsbInventory {
    StatusCode Status = 0;  // why the devices could not be listed; 0 when they were
    std::vector<AttachedUsbDevice> Devices;
};

// Every attached USB device, from its descriptor alone: none is opened, and
// the settings' vendor IDs play no part. For a person who has yet to find the
// maker's vendor IDs.
UsbInventory ListUsbDevices();

}  // namespace skorvalin
