#pragma once

#include <QString>

#include <cstdint>

namespace skorvalin {

// The system's own text for a status code (an errno value); empty when the
// system has none. The one place where an error code becomes words.
QString SystemErrorText(std::uint32_t code);

}  // namespace skorvalin
