#pragma once

namespace skorvalin::cli {

// 1 covers every device that failed or could not be reached, and output that could not be written.
enum ExitStatus { kSucceeded = 0, kDeviceFailed = 1, kBadArguments = 2 };

}  // namespace skorvalin::cli
