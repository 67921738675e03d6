#pragma once

#include "SystemErrorText.h"
#include "TVRDEV.h"

#include <QString>
#include <QStringView>
#include <QTime>

#include <cstdint>

namespace skorvalin {

// "<prefix>success!", or "<prefix>ERROR <code>: <system text>".
QString ResultLine(QStringView prefix, StatusCode status);

// The lines about the read that follows a successful write start so.
inline constexpr char16_t kReadingBackPrefix[] = u"Reading back: ";

// Added to a read-back line when the device acknowledged a write but holds
// another byte: " (wrote 0x80, the device holds 0x00)".
QString KeptByteNote(std::uint8_t written, std::uint8_t held);

// What to do when the system refuses this user the device.
QString AccessAdvice();

// Whether a status code means that this user may not use the device.
bool IsAccessDenied(StatusCode status);

// The tooltip of a log line: the device line it is about, when it was added,
// and for a refused access what to do about it.
QString LogLineToolTip(const QString& deviceLine, QTime time, StatusCode status);

// Outcome reports, and the run-wide record of the first failure.
struct ActivityRecord {
    StatusCode FirstError = 0;  // the first failure of the run, kept for good

    // The log line for an outcome; a failure is recorded if it is the first.
    QString ReportResult(QStringView prefix, StatusCode status);
};

}  // namespace skorvalin
