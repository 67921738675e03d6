#pragma once

#include "SpeedMode.h"
#include "TVRDEV.h"

#include <QString>
#include <QStringView>

namespace skorvalin {

// "<prefix>success!", or "<prefix>ERROR <code>: <system text>".
QString ResultLine(QStringView prefix, StatusCode status);

// The lines about the read that follows a successful write start so.
inline constexpr char16_t kReadingBackPrefix[] = u"Reading back: ";

// "set", "write failed", "read-back failed" or "read back differs".
QString OutcomeName(SettingOutcome outcome);

// A setting that failed, as a result line: "<prefix>ERROR 19: No such
// device", and for a device that kept another byte "<prefix>ERROR 5:
// Input/output error (wrote 0x80, the device holds 0x00)".
QString FailedSettingLine(QStringView prefix, const SpeedModeSetting& setting);

// A setting's outcome for people, after the device it is about: "set to 0x80
// (full speed only)", or the outcome's name and its failure, such as
// "write failed: ERROR 19: No such device".
QString SettingText(const SpeedModeSetting& setting);

// The run-wide record of the first failure.
struct ActivityRecord {
    StatusCode FirstError = 0;  // the first failure of the run, kept for good

    // Records a failure if it is the first.
    void Record(StatusCode status);
    // The log line for an outcome, which is recorded.
    QString ReportResult(QStringView prefix, StatusCode status);
};

}  // namespace skorvalin
