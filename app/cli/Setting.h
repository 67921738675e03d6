#pragma once

#include "DeviceList.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace skorvalin::cli {

// A speed-mode byte written and read back: set only when the device reads
// back what was written.
struct SettingOutcome {
    std::uint8_t Requested = 0;
    StatusCode WriteStatus = 0;
    StatusCode ReadStatus = 0;  // of the read-back, made only after a good write
    std::optional<std::uint8_t> ReadBack;

    bool Succeeded() const { return WriteStatus == 0 && ReadBack == Requested; }
    // The code of the failed call, 0 when none failed.
    StatusCode FailedStatus() const { return WriteStatus ? WriteStatus : ReadStatus; }
};

SettingOutcome SetSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode);

// "set to 0x80 (full speed only)", or what went wrong, e.g.
// "writing the speed mode failed: ERROR 19: No such device".
QString OutcomeText(const SettingOutcome& outcome);

// The outcome's part of a device's JSON object: "outcome" ("set", "write
// failed", "read-back failed" or "read back differs"), "requested", the
// "speedMode" read back, and the "error" of a failed call.
void AddOutcomeJson(QJsonObject& object, const SettingOutcome& outcome);

}  // namespace skorvalin::cli
