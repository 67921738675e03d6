#pragma once

#include <QString>

#include <cstdint>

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

}  // namespace skorvalin
