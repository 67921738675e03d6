#include "FileReadError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace skorvalin {

int ExistingFileReadError(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return error && error.value() != ENOENT ? error.value() : 0;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    // Opening is not enough: a folder opens, and only reading it fails.
    char byte = 0;
    const int readError = ::read(descriptor, &byte, 1) < 0 ? errno : 0;
    ::close(descriptor);
    return readError;
}

}  // namespace skorvalin
