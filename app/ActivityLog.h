#pragma once

#include "SystemErrorText.h"
#include "TVRDEV.h"

#include <QString>
#include <QStringView>

namespace skorvalin {

// "<prefix>success!", or "<prefix>ERROR <code>: <system text>".
QString ResultLine(QStringView prefix, StatusCode status);

// What to do when the system refuses this user the device ("Permission denied").
QString AccessAdvice();

// Outcome reports, and the run-wide record of the first failure.
struct ActivityRecord {
    StatusCode FirstError = 0;  // the first failure of the run, kept for good

    // The log line for an outcome; a failure is recorded if it is the first.
    QString ReportResult(QStringView prefix, StatusCode status);
};

}  // namespace skorvalin
