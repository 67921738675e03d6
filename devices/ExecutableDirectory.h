#pragma once

#include <filesystem>

namespace skorvalin {

// The folder of the running executable, with symbolic links resolved, so that
// a link to the program finds the files beside the program itself.
std::filesystem::path ExecutableDirectory();

}  // namespace skorvalin
