#pragma once

#include "SpeedModeProtocol.h"
#include "TVRDEV.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace skorvalin {

struct SpeedModeReading {
    StatusCode Status = 0;
    std::uint8_t SpeedMode = 0;  // meaningful only when Status is 0
};

enum class SpeedModeMeaning { FullSpeedOnly, NormalOperation, Other };

SpeedModeReading ReadSpeedMode(DeviceLibrary& library, int deviceIndex);
StatusCode WriteSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode);

SpeedModeMeaning MeaningOf(std::uint8_t speedMode);

// "full speed only", "normal operation" or "other".
QString MeaningText(std::uint8_t speedMode);

// "0x80": the byte as the programs write it.
QString SpeedModeByteText(std::uint8_t speedMode);

// "0x80 (full speed only)": the one form in which a speed mode is shown.
QString SpeedModeText(std::uint8_t speedMode);

// How setting a device's speed mode ended. A device may acknowledge a write
// and keep its old byte, so only a read-back that finds the byte written
// makes a device set.
enum class SettingOutcome { Set, WriteFailed, ReadBackFailed, ReadBackDiffers };

// A speed-mode byte written to one device, then read back. Setting is one
// operation in two steps, the write and the read-back, so that the window can
// make the write at the click and the read-back at the next idle moment.
struct SpeedModeSetting {
    int DeviceIndex = 0;
    std::uint8_t Requested = 0;
    StatusCode WriteStatus = 0;
    std::optional<SpeedModeReading> ReadBack;  // made only after a good write

    // Only once the write failed or the byte was read back.
    SettingOutcome Outcome() const;
    bool Succeeded() const { return Outcome() == SettingOutcome::Set; }
    // The code of the failure: the write's, the read-back's, or EIO when the
    // device holds another byte; 0 when set.
    StatusCode FailedStatus() const;
};

// The first step: the write.
SpeedModeSetting WriteSetting(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode);
// The second step, after a good write: the read-back.
void ReadBackSetting(DeviceLibrary& library, SpeedModeSetting& setting);
// Both steps at once.
SpeedModeSetting SetSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode);

}  // namespace skorvalin
