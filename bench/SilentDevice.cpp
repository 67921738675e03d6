// silent_device [REQUESTS]
//
// How long a device that never answers holds up one request over emulated
// USB, with TimeoutMs=30 in the settings. Discovery and the speed-mode read
// run on the window's thread, so the wait is the window's: it must end soon
// after the configured time, whatever libusb's own default. A speed-mode read
// and a serial-number read (a device that answers no string descriptor) are
// timed REQUESTS times each (20 unless given); each line gives the median,
// p90 and max, and how much the median overshoots the configured time.
//
// This process holds the umockdev testbed and answers the device's
// requests; it runs under umockdev's preload, and restarts itself under it.

#include "Latencies.h"

#include "SpeedMode.h"
#include "emulation/UsbTestbed.h"
#include "support/TestFiles.h"
#include "usb/UsbBus.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

using namespace skorvalin;
using namespace skorvalin::bench;

namespace {

constexpr int kTimeoutMs = 30;

// Times one kind of request against the silent device; each must time out.
Latencies Time(int requests, const std::function<StatusCode()>& request)
{
    Latencies latencies;
    for (int turn = 0; turn < requests; ++turn) {
        const auto start = Clock::now();
        const StatusCode status = request();
        latencies.Add(Clock::now() - start);
        if (status != StatusCode(ETIMEDOUT))
            throw std::runtime_error("a request to the silent device ended with status " + std::to_string(status)
                                     + ", not a timeout");
    }
    return latencies;
}

void Print(const char* what, const Latencies& latencies)
{
    std::printf("%s: %s; the median overshoots the configured %d ms by %.1f ms\n", what,
                latencies.Summary().c_str(), kTimeoutMs, latencies.Median() - kTimeoutMs);
}

int Run(int requests)
{
    test::UsbTestbed testbed;
    test::EmulatedDevice& device = testbed.Plug({0xABCD, 0x1234, "0000001A2B3C4D5E", 0x00});
    const test::TestFolder folder;
    UsbBus bus(folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\nTimeoutMs=" + std::to_string(kTimeoutMs) + "\n"));
    if (bus.GetDevices() != 1)
        throw std::runtime_error("the emulated device was not found");
    device.SetFault(test::DeviceFault::NoAnswer);
    Print("speed-mode read", Time(requests, [&] { return ReadSpeedMode(bus, 0).Status; }));
    device.SetFault(test::DeviceFault::SilentDescriptors);
    Print("serial number", Time(requests, [&] {
        std::uint64_t serial = 0;
        return bus.GetDeviceSerialNumber(0, &serial);
    }));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int requests = argc >= 2 ? std::atoi(argv[1]) : 20;
    if (argc > 2 || requests <= 0) {
        std::fprintf(stderr, "usage: %s [REQUESTS]\n", argv[0]);
        return 2;
    }
    if (!test::RunUnderUmockdevPreload(argv))
        return 1;
    try {
        return Run(requests);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "silent_device: %s\n", error.what());
        return 1;
    }
}
