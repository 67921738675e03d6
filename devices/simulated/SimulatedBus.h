#pragma once

#include "Diagnostics.h"
#include "simulated/SimulatedBusFile.h"
#include "TVRDEV.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace skorvalin {

// A bus of simulated devices described by a device file, one section per device:
//
//   [Device 3]                   device index 0 to 31
//   ProductID=0x1234
//   SerialNumber=0x0123456789ABCDEF
//   SpeedMode=0x80
//   FailWrite=5                  fault switches: FailQueryDeviceInfo, FailSerialNumber,
//                                FailRead, FailWrite each make that operation return the code
//   IgnoreWrite=1                acknowledges every write but keeps its byte
//
// Numbers are decimal, or hexadecimal after 0x. The file is the devices'
// memory, as the hardware's own is: the list stands from one ClearDevices to
// the next, but the speed-mode requests read and change the file as it is at
// that moment. A section that holds another device by then (another product
// or serial number) is a device unplugged: its requests fail with ENODEV until
// the devices are found again. A write changes only the device's SpeedMode value in the file,
// locked against every other bus writing to it (see EditSystemFile), so that
// programs writing different devices of one file at once lose no change.
class SimulatedBus final : public DeviceLibrary {
public:
    explicit SimulatedBus(std::filesystem::path deviceFile, DiagnosticSink diagnostics = {});

    std::uint32_t GetDevices() override;
    StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize,
                               char* text, void* reserved1, void* reserved2) override;
    StatusCode ClearDevices() override;
    StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) override;
    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t* dataSize,
                                 std::uint8_t* data) override;
    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index, std::uint32_t dataSize,
                                  const std::uint8_t* data) override;

    // A watch on the device file, against the devices it listed at the last scan.
    std::unique_ptr<DeviceWatch> WatchChanges(StatusCode& status) override;

private:
    void Load();
    void Report(DiagnosticCause cause, std::string text) const;
    const SimulatedDevice* Find(int deviceIndex) const;
    // The listed device as the file describes it now, or the status code that a request to it gives.
    StatusCode CurrentDevice(int deviceIndex, SimulatedDevice& device) const;

    std::filesystem::path DeviceFile;
    DiagnosticSink Diagnostics;
    std::array<std::optional<SimulatedDevice>, kMaxDevices> Slots;
    // Each scan and each request reads the whole file into this one buffer,
    // which stays: a file of many megabytes would otherwise take fresh memory each time.
    mutable std::string FileBytes;
};

}  // namespace skorvalin
