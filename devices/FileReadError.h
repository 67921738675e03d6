#pragma once

#include <filesystem>

namespace skorvalin {

// The errno value that stops a file that is there from being read, such as
// EACCES or EISDIR; 0 when it can be read or is not there at all. Readers
// treat a missing file and an unreadable one alike, so that a caller that
// wants to tell the person why asks here.
int ExistingFileReadError(const std::filesystem::path& file);

}  // namespace skorvalin
