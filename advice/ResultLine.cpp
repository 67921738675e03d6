/*
 * Words the outcome of device requests for people and keeps a run's first failure. ResultLine is
 * the base: FailedSettingLine adds the two differing bytes to it, SettingText puts the outcome's
 * name before that, and ReportResult records the status before wording it.
 */
#include "ResultLine.h"

#include "SystemErrorText.h"

namespace skorvalin {

QString ResultLine(QStringView prefix, StatusCode status)
{
    return prefix.toString() + (status == 0 ? QStringLiteral("success!") : FailureText(status));
}

QString OutcomeName(SettingOutcome outcome)
{
    switch (outcome) {
    case SettingOutcome::Set:
        return QStringLiteral("set");
    case SettingOutcome::WriteFailed:
        return QStringLiteral("write failed");
    case SettingOutcome::ReadBackFailed:
        return QStringLiteral("read-back failed");
    case SettingOutcome::ReadBackDiffers:
        break;
    }
    // Standing after the switch, this gives every path a return value without a default label.
    return QStringLiteral("read back differs");
}

QString FailedSettingLine(QStringView prefix, const SpeedModeSetting& setting)
{
    QString line = ResultLine(prefix, setting.FailedStatus());
    // ReadBack is dereferenced only for this outcome, so it must hold a value whenever the outcome
    // is ReadBackDiffers.
    if (setting.Outcome() == SettingOutcome::ReadBackDiffers)
        line += QStringLiteral(" (wrote %1, the device holds %2)")
                    .arg(SpeedModeByteText(setting.Requested), SpeedModeByteText(setting.ReadBack->SpeedMode));
    return line;
}

QString SettingText(const SpeedModeSetting& setting)
{
    if (setting.Succeeded())
        return QStringLiteral("set to ") + SpeedModeText(setting.Requested);
    return FailedSettingLine(OutcomeName(setting.Outcome()) + QStringLiteral(": "), setting);
}

void ActivityRecord::Record(StatusCode status)
{
    // After statuses 0, 19 and 5, FirstError is 19: success does not set it and a later failure
    // does not replace it.
    if (status != 0 && FirstError == 0)
        FirstError = status;
}

QString ActivityRecord::ReportResult(QStringView prefix, StatusCode status)
{
    Record(status);
    return ResultLine(prefix, status);
}

}  // namespace skorvalin
