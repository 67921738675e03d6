#pragma once

#include "Diagnostics.h"
#include "TVRDEV.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace skorvalin {

class IniFile;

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
// Numbers are decimal, or hexadecimal after 0x. A write stores the new byte
// back into the file, so a device keeps it across runs as hardware does.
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

    const std::filesystem::path& File() const { return DeviceFile; }

    struct Device {
        std::uint32_t ProductId = 0;
        std::optional<std::uint64_t> SerialNumber;
        std::uint8_t SpeedMode = 0;
        StatusCode FailQueryDeviceInfo = 0;
        StatusCode FailSerialNumber = 0;
        StatusCode FailRead = 0;
        StatusCode FailWrite = 0;
        bool IgnoreWrite = false;
    };

private:
    void Load();
    void Report(DiagnosticCause cause, std::string text) const;
    Device* Find(int deviceIndex);
    StatusCode SaveSpeedMode(int deviceIndex, std::uint8_t speedMode);

    std::filesystem::path DeviceFile;
    DiagnosticSink Diagnostics;
    std::array<std::optional<Device>, kMaxDevices> Slots;
};

// What a device file describes. A device section with a bad value is
// skipped; `Ignored` counts those and `FirstProblem` names the first.
struct DeviceFileContents {
    std::array<std::optional<SimulatedBus::Device>, kMaxDevices> Devices;
    std::size_t Ignored = 0;
    std::string FirstProblem;
};

// Never fails: bytes that hold no device section describe an empty bus.
DeviceFileContents ReadDeviceFile(std::string bytes);

// The first section naming each device index; shared by loading and saving so
// that both always agree on which section is a device's.
std::array<std::size_t, kMaxDevices> DeviceSections(const IniFile& file);
inline constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);

}  // namespace skorvalin
