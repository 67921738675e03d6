#include "SystemErrorText.h"

#include "SystemFile.h"
#include "Text.h"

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

QString ErrorText(std::uint32_t code)
{
    // Characters of code 32 and below go from both ends.
    static constexpr char kControlsAndSpace[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                                "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20";
    const std::string text = SystemErrorText(code).toStdString();
    const std::string_view trimmed = Trim(text, std::string_view(kControlsAndSpace, sizeof kControlsAndSpace));
    return QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
}

QString FailureText(std::uint32_t code) { return FailureText(code, ErrorText(code)); }

QString FailureText(std::uint32_t code, const QString& text)
{
    return QStringLiteral("ERROR ") + QString::number(code) + QStringLiteral(": ") + text;
}

std::string FileErrorText(int error, std::uint64_t maxSize)
{
    if (error == kNotARegularFile)
        return "Not a regular file";
    if (error == kFileTooLarge)
        return "Larger than the limit of "
               + (maxSize % kMebibyte == 0 ? std::to_string(maxSize / kMebibyte) + " MiB"
                                           : std::to_string(maxSize) + " bytes");
    if (error == kEncodingNotRead)
        return "Encoded as UTF-16BE, which is not read";
    return ErrorText(std::uint32_t(error)).toStdString();
}

}  // namespace skorvalin
