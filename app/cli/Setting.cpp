/*
 * Writes a speed mode, reads it back and keeps both results in a SettingOutcome, from which the
 * text and the JSON are made. Both renderings test for a failed write, a failed read and a
 * differing byte in that order, so they agree on what went wrong.
 */
#include "Setting.h"

#include "ActivityLog.h"
#include "Json.h"
#include "SpeedMode.h"

namespace skorvalin::cli {

SettingOutcome SetSpeedMode(DeviceLibrary& library, int deviceIndex, std::uint8_t speedMode)
{
    SettingOutcome outcome;
    outcome.Requested = speedMode;
    outcome.WriteStatus = WriteSpeedMode(library, deviceIndex, speedMode);
    // The read is left out, so ReadStatus stays 0 and ReadBack empty; Succeeded() is then false
    // through WriteStatus.
    if (outcome.WriteStatus)
        return outcome;
    const SpeedModeReading reading = ReadSpeedMode(library, deviceIndex);
    outcome.ReadStatus = reading.Status;
    if (reading.Status == 0)
        outcome.ReadBack = reading.SpeedMode;
    return outcome;
}

QString OutcomeText(const SettingOutcome& outcome)
{
    if (outcome.WriteStatus)
        return ResultLine(u"writing the speed mode failed: ", outcome.WriteStatus);
    if (outcome.ReadStatus)
        return ResultLine(u"reading the speed mode back failed: ", outcome.ReadStatus);
    // Both calls succeeded if this is reached, so ReadBack holds a value and may be dereferenced.
    // It differs if, say, 0x80 was written and 0x00 came back.
    if (!outcome.Succeeded())
        return QStringLiteral("wrote %1, but the device reads back %2")
            .arg(SpeedModeText(outcome.Requested), SpeedModeText(*outcome.ReadBack));
    return QStringLiteral("set to %1").arg(SpeedModeText(outcome.Requested));
}

void AddOutcomeJson(QJsonObject& object, const SettingOutcome& outcome)
{
    object["requested"] = SpeedModeJson(outcome.Requested);
    object["speedMode"] = outcome.ReadBack ? QJsonValue(SpeedModeJson(*outcome.ReadBack)) : QJsonValue(QJsonValue::Null);
    if (outcome.WriteStatus)
        object["outcome"] = QStringLiteral("write failed");
    else if (outcome.ReadStatus)
        object["outcome"] = QStringLiteral("read-back failed");
    else if (!outcome.Succeeded())
        object["outcome"] = QStringLiteral("read back differs");
    else
        object["outcome"] = QStringLiteral("set");
    // A differing byte has no failed call behind it, so it gives an outcome but no "error".
    if (const StatusCode status = outcome.FailedStatus())
        object["error"] = ErrorJson(status);
}

}  // namespace skorvalin::cli
