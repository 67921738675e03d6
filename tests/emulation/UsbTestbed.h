#pragma once

#include "EmulatedDevice.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace skorvalin::test {

// A umockdev testbed: an emulated /sys and /dev in which libusb finds the
// devices plugged in here instead of the machine's own. A process, or the
// children it starts, use it only while libumockdev-preload.so is preloaded.
// Whatever uses libusb on it must have ended (libusb_exit) before it goes.
class UsbTestbed {
public:
    UsbTestbed();
    ~UsbTestbed();

    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // A device on bus 1 with the next free address, on the port of that
    // address. Addresses are handed out in turn and start over after the
    // last, skipping those in use, as the kernel does, so that a bus that
    // sees thousands of devices come and go never runs out of them.
    EmulatedDevice& Plug(const DeviceModel& model);

    // The device leaves the bus: its node and sysfs entry go, and requests
    // already on their way find it gone. Its address may be handed out again.
    void Unplug(EmulatedDevice& device);

private:
    int TakeAddress();

    UMockdevTestbed* Testbed = nullptr;
    int NextAddress = 2;  // address 1 is the root hub's
    // Unplugged devices are kept too: a program may still hold their nodes
    // open, and umockdev then still calls their handlers.
    std::vector<std::unique_ptr<EmulatedDevice>> Devices;
    std::vector<std::string> SysPaths;  // empty once unplugged
};

// Puts umockdev's preload first in LD_PRELOAD, for the programs this one starts.
void AddUmockdevPreload();

// Starts this program again with the preload in place, unless it is there
// already, and returns true in the program so started. Its testbeds, and
// whatever else it puts in the folder for temporary files, go into a folder
// of its own, which the calling process, staying behind as its keeper,
// removes when the program ends, however it ends; the keeper then ends as
// the program did. A folder that a killed keeper left is removed by the next
// run. Returns false only when the program cannot be started again.
bool RunUnderUmockdevPreload(char** argv);

inline constexpr char kUmockdevPreload[] = "libumockdev-preload.so.0";

}  // namespace skorvalin::test
