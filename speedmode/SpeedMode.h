#pragma once

#include "SpeedModeProtocol.h"
#include "TVRDEV.h"

#include <QString>

#include <cstdint>

namespace skorvalin {

inline constexpr char kLoadFailedCaption[] = "Load Failed";
inline constexpr char kLoadFailedText[] =
    "An error occurred while uploading the serial number. Please restart this program and try "
    "again, and if that doesn't work, contact the Software department.";

struct SpeedModeReading {
    StatusCode Status = 0;
    std::uint8_t SpeedMode = 0;  // meaningful only when Status is 0
};

struct SpeedButtons {
    bool ShowFull = true;
    bool ShowNormal = true;
};

enum class SpeedModeMeaning { FullSpeedOnly, NormalOperation, Other };

SpeedModeReading ReadSpeedMode(DeviceLibrary& library, int deviceIndex);
StatusCode WriteSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode);

SpeedModeMeaning MeaningOf(std::uint8_t speedMode);

// "full speed only", "normal operation" or "other".
QString MeaningText(std::uint8_t speedMode);

// The byte and what it means, e.g. "0x80, full speed only".
QString SpeedModeWithMeaning(std::uint8_t speedMode);

// Each button is offered unless the device already holds its byte. After a
// failed read the byte is unknown, so both are offered.
SpeedButtons SpeedButtonsFor(const SpeedModeReading& reading);

// A speed button's tag carries the byte it writes.
inline std::uint8_t SpeedModeOfTag(int tag) { return std::uint8_t(tag & 0xFF); }

// What a click on a speed button leads to, for the window to carry out in
// order: report the write's status, then either show the "Load Failed" box,
// or attach the read-back for the next idle moment and report completion.
struct SpeedModeChange {
    std::uint8_t SpeedMode = 0;  // the byte written
    StatusCode WriteStatus = 0;
    bool ShowLoadFailed = false;
    bool AttachRefresh = false;
};

// `firstError` is the run's first recorded failure before this click, 0 if none.
SpeedModeChange ChangeSpeedMode(DeviceLibrary& library, int deviceIndex, int tag, StatusCode firstError);

// A device may acknowledge a write and keep its old byte, so the read that
// follows a successful write is compared with the byte written.
struct ReadBackCheck {
    // 0 when the device holds the byte written; the read's own failure; or
    // EIO when the device holds another byte.
    StatusCode Status = 0;
    bool Kept = false;  // the read succeeded, but the device holds another byte
    std::uint8_t Written = 0;
    std::uint8_t Held = 0;  // meaningful only when the read succeeded
};

ReadBackCheck CheckReadBack(std::uint8_t written, const SpeedModeReading& reading);

}  // namespace skorvalin
