#pragma once

#include <cstdio>
#include <cstdlib>

namespace skorvalin::fuzz {

// A broken promise of the code under test: stops the run, so that the fuzzer
// keeps the input and the replay test fails on it.
inline void Check(bool holds, const char* promise)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

}  // namespace skorvalin::fuzz
