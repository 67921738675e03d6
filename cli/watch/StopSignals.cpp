/*
 * Turns SIGINT and SIGTERM into a byte on a pipe that a poll loop can wait on. The pipe is opened
 * before the handler is installed, and the default action is restored before the pipe is closed,
 * because the handler writes to the shared WriteEnd.
 */
#include "StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace skorvalin::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

// At file scope because a handler receives nothing but the signal number.
volatile sig_atomic_t WriteEnd = -1;

extern "C" void Stop(int)
{
    // The signal may land between a failed call and the reading of its errno, which the write
    // could overwrite.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already says "stop", so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(WriteEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals()
{
    int ends[2];
    // Non-blocking, so that a full pipe cannot hang the handler.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ReadEnd = ends[0];
    WriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = Stop;
    sigemptyset(&action.sa_mask);
    // Even with SA_RESTART, poll returns EINTR, so a waiting loop has to expect it.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals()
{
    if (ReadEnd < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
    ::close(WriteEnd);
    WriteEnd = -1;
    ::close(ReadEnd);
}

}  // namespace skorvalin::cli
