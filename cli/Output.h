#pragma once

#include "TVRDEV.h"

#include <QIODevice>
#include <QTextStream>

namespace skorvalin::cli {

// Standard output as a device that keeps the system's code of the first
// failed write, so that output which could not be written is never lost
// silently. Unbuffered: the text stream in front of it holds the text until it
// is flushed.
class DescriptorOutput final : public QIODevice {
public:
    explicit DescriptorOutput(int descriptor);

    StatusCode Error() const { return FirstError; }

    // Closes the descriptor, the last place where a write can fail.
    StatusCode CloseDescriptor();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int Descriptor;
    StatusCode FirstError = 0;
};

// Flushes `out` to its device and closes it; 0, or the code of the first failure.
StatusCode FinishOutput(QTextStream& out, DescriptorOutput& device);

// Writes one record, whole lines that stand for what was done to devices,
// and flushes it, so that a log file or a pipe gets each as it happens. A
// record that cannot be written is given whole on `err`, after `context`:
// the device was changed, and the message may be the record's only copy.
// False when it could not be written.
bool WriteRecord(QTextStream& out, QTextStream& err, const QString& record, QStringView context = {});

}  // namespace skorvalin::cli
