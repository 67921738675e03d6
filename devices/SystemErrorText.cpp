#include "SystemErrorText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#include <limits>
#endif

namespace skorvalin {

QString SystemErrorText(std::uint32_t code)
{
#ifdef _WIN32
    // Insert sequences such as %1 are kept as they stand: there is nothing to fill them with.
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    if (length == 0)
        return {};
    const QString text = QString::fromLocal8Bit(buffer, qsizetype(length));
    LocalFree(buffer);
    return text;
#else
    if (code > std::uint32_t(std::numeric_limits<int>::max()))
        return {};
    const int error = int(code);
    // glibc answers "Unknown error N" for codes it has no text for; only a
    // code with a name has a text of its own.
    if (!strerrorname_np(error))
        return {};
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
#endif
}

}  // namespace skorvalin
