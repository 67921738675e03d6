/*
 * Carries text from a QTextStream to a file descriptor and keeps the first system error met on the
 * way. Text waits in the stream until a flush, which WriteRecord does for each record and
 * FinishOutput does once before closing.
 */
#include "Output.h"

#include <unistd.h>

#include <cerrno>

namespace skorvalin::cli {

DescriptorOutput::DescriptorOutput(int descriptor) : Descriptor(descriptor)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorOutput::readData(char*, qint64) { return -1; }

qint64 DescriptorOutput::writeData(const char* data, qint64 size)
{
    // After one failure nothing more is written, so no later text can follow a gap.
    if (FirstError)
        return -1;
    qint64 written = 0;
    // write may take only part: if 4 of 10 bytes go out, the next call starts at offset 4 with 6
    // left.
    while (written < size) {
        const ssize_t result = ::write(Descriptor, data + written, std::size_t(size - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            FirstError = StatusCode(errno);
            return -1;
        }
        written += result;
    }
    return written;
}

StatusCode DescriptorOutput::CloseDescriptor()
{
    if (Descriptor < 0)
        return FirstError;
    // Once close returns, even with EINTR, the descriptor is gone on Linux, so it is never retried.
    if (::close(Descriptor) != 0 && !FirstError && errno != EINTR)
        FirstError = StatusCode(errno);
    Descriptor = -1;
    return FirstError;
}

StatusCode FinishOutput(QTextStream& out, DescriptorOutput& device)
{
    // Flush before closing, or the text still held would meet a closed descriptor.
    out.flush();
    return device.CloseDescriptor();
}

bool WriteRecord(QTextStream& out, QTextStream& err, const QString& record, QStringView context)
{
    out << record;
    out.flush();
    if (out.status() == QTextStream::Ok)
        return true;
    // Data, not an echo of a file: never cut short.
    err << "skorvalin-cli: " << context << "this record could not be written: " << record;
    err.flush();
    return false;
}

}  // namespace skorvalin::cli
