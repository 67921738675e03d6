#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace skorvalin {

// The system's own text for a status code (an errno value); empty when the
// system has none. The one place where an error code becomes words.
QString SystemErrorText(std::uint32_t code);

// The system's text without the blanks and control characters around it (a
// message table's text may end in a line break), as every message shows it.
QString ErrorText(std::uint32_t code);

// "ERROR 13: Permission denied": a failure as the activity log and the
// command line word it, with the code as an unsigned number.
QString FailureText(std::uint32_t code);
// The same with the text another machine gave for the code, as a journal
// record keeps it.
QString FailureText(std::uint32_t code, const QString& text);

// Why a file could not be read or written (an errno of SystemFile.h), as
// every message gives it: the system's text, or this program's words for
// the refusals of its own, with the size limit for a file too large.
std::string FileErrorText(int error, std::uint64_t maxSize);

}  // namespace skorvalin
