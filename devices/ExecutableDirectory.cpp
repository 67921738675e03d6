/*
 * Reads Linux's /proc/self/exe link to locate the program, falling back to the current directory
 * when that fails.
 */
#include "ExecutableDirectory.h"

namespace skorvalin {

std::filesystem::path ExecutableDirectory()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : executable.parent_path();
}

}  // namespace skorvalin
