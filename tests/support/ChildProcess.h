#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace skorvalin::test {

// Who a child process runs as. Root may write any file whatever its mode, so
// a test of permissions run as root (as in CI) lets a child drop to the user
// "nobody" first; run as anyone else, the child stays that user.
enum class ChildUser { Same, Unprivileged };

struct UserIds {
    uid_t Uid;
    gid_t Gid;
};

// The user that ChildUser::Unprivileged runs as.
UserIds UnprivilegedUser();

// Runs `job` in a forked child and gives back what it returned; none when the
// child could not be started, could not become the user, or did not end normally.
std::optional<std::string> RunInChildProcess(const std::function<std::string()>& job,
                                             ChildUser user = ChildUser::Same);

}  // namespace skorvalin::test
