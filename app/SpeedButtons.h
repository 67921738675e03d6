#pragma once

#include "SpeedMode.h"

#include <cstdint>
#include <vector>

namespace skorvalin::app {

inline constexpr char kLoadFailedCaption[] = "Load Failed";
inline constexpr char kLoadFailedText[] =
    "An error occurred while uploading the serial number. Please restart this program and try "
    "again, and if that doesn't work, contact the Software department.";

struct SpeedButtons {
    bool ShowFull = true;
    bool ShowNormal = true;
};

// Each button is offered unless the device already holds its byte. After a
// failed read the byte is unknown, so both are offered.
SpeedButtons SpeedButtonsFor(const SpeedModeReading& reading);

// A speed button's tag carries the byte it writes.
inline std::uint8_t SpeedModeOfTag(int tag) { return std::uint8_t(tag & 0xFF); }

// What a click on a speed button leads to, for the window to carry out in
// order: report the write's status, then either show the "Load Failed" box,
// or attach the refresh for the next idle moment and report completion.
struct SpeedModeChange {
    SpeedModeSetting Setting;  // written, not yet read back
    bool ShowLoadFailed = false;
    bool AttachRefresh = false;
};

// The window's speed-mode changes: the write at the click, and the writes
// whose read-back is still to come at the next idle moment.
class SpeedModeChanges {
public:
    // `firstError` is the run's first recorded failure before this click, 0
    // if none. Once any failure is on record, every click ends with the box
    // and nothing is read back.
    SpeedModeChange Click(DeviceLibrary& library, int deviceIndex, int tag, StatusCode firstError);

    // Reads back every write acknowledged since the last time, each device once.
    std::vector<SpeedModeSetting> ReadBack(DeviceLibrary& library);

    // A redetection may give the device indices to other devices.
    void Forget() { Pending.clear(); }

private:
    std::vector<SpeedModeSetting> Pending;
};

}  // namespace skorvalin::app
