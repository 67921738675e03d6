#pragma once

#include "Diagnostics.h"
#include "simulated/SimulatedBusFile.h"
#include "TVRDEV.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace skorvalin {

// A bus of the simulated devices that a device file describes, as
// skorvalin-devices(5) gives it. The list stands from one ClearDevices to the
// next, but each request reads the file as it is then, as hardware answers
// from its own memory; a section that holds another device by then is a
// device unplugged (ENODEV) until the devices are found again.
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
    // Every scan and request reads the file into this one buffer, so that a
    // file of megabytes is not allocated again each time.
    mutable std::string FileBytes;
};

}  // namespace skorvalin
