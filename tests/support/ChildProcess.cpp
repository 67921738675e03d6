/*
 * Runs a job in a forked child, without root's rights if asked, and brings its text back through a
 * pipe. The child reports success by its exit status; the parent drains the pipe, reaps the child
 * and returns the text only if that status is 0.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace skorvalin::test {

namespace {

constexpr int kChildFailed = 2;

bool BecomeUnprivileged()
{
    const UserIds user = UnprivilegedUser();
    // The user ID goes last: once root is given up, the process may no longer change its groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.Gid) == 0 && ::setuid(user.Uid) == 0 && ::geteuid() != 0;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

}  // namespace

UserIds UnprivilegedUser()
{
    if (::geteuid() != 0)
        return {::getuid(), ::getgid()};
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? UserIds{nobody->pw_uid, nobody->pw_gid} : UserIds{65534, 65534};
}

std::optional<std::string> RunInChildProcess(const std::function<std::string()>& job, ChildUser user)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // no job outlives its test
        ::close(pipe[0]);
        if (user == ChildUser::Unprivileged && ::geteuid() == 0 && !BecomeUnprivileged())
            ::_exit(kChildFailed);
        // _exit: the parent's objects are the parent's to destroy.
        ::_exit(WriteAll(pipe[1], job()) ? 0 : kChildFailed);
    }
    ::close(pipe[1]);
    // Read to the end before waiting: a child whose text overfills the pipe blocks in write until
    // it is read, so waiting first would hang both.
    std::string messages;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        messages.append(buffer, std::size_t(got));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return std::nullopt;
    // A child that was killed or failed yields nothing, even if part of its text arrived; a job
    // that returned no text yields an empty string.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return messages;
}

}  // namespace skorvalin::test
