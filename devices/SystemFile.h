#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace skorvalin {

// Both return 0 or the errno value of the first failing system call, so that
// callers can report a failure with the system's own text.

int ReadSystemFile(const std::filesystem::path& path, std::string& bytes);

// Writes a temporary file beside the target and renames it over the target,
// so that readers see either the old or the new content, never a mixture.
// A symbolic link is followed, and the target keeps its permissions.
int ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace skorvalin
