#pragma once

namespace skorvalin::cli {

// What the programs' exit status says, for every command alike.
enum ExitStatus {
    kSucceeded = 0,  // everything asked for was done
    kFailed = 1,     // something asked for was not done: a device, a doctor check, the set-up, the output
    kRefused = 2,    // nothing was tried: bad arguments, or setup-access without root
    kCannotWatch = 3,  // watch cannot tell when devices arrive or leave, so it cannot do its job at all
    kCannotRead = 3,   // report can read no journal, so it has nothing to count
    kIncomplete = 4,   // report could not read some journal files; a device not set (1) says more
};

}  // namespace skorvalin::cli
