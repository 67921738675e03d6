#pragma once

namespace skorvalin::cli {

// Ctrl+C (SIGINT) and SIGTERM, turned into a descriptor that becomes readable,
// so that a waiting loop ends cleanly instead of the process dying. The
// handler only writes one byte; the loop does the rest. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // -1 when the signals could not be caught; they then end the process as usual.
    int Descriptor() const { return ReadEnd; }

private:
    int ReadEnd = -1;
};

}  // namespace skorvalin::cli
