#include "ReportTime.h"

#include "Number.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

extern char** environ;

namespace skorvalin::cli {

namespace {

// The whole output of `systemd-analyze timestamp -- TEXT`, its errors
// dropped; none when it fails. "--" keeps "-8h" from being taken for an option.
std::optional<std::string> AnalyzeTimestamp(const std::string& text)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::array<char*, 5> arguments{const_cast<char*>("systemd-analyze"), const_cast<char*>("timestamp"),
                                   const_cast<char*>("--"), const_cast<char*>(text.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(pipe[0], buffer, sizeof buffer)) > 0 || (length < 0 && errno == EINTR))
            output.append(buffer, std::size_t(std::max<ssize_t>(length, 0)));
    }
    ::close(pipe[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

}  // namespace

std::optional<JournalTime> ParseTimestamp(const QString& text)
{
    const std::optional<std::string> output = AnalyzeTimestamp(text.toStdString());
    constexpr std::string_view kLabel = "UNIX seconds: @";
    const std::size_t label = output ? output->find(kLabel) : std::string::npos;
    if (label == std::string::npos)
        return std::nullopt;
    // "@1741076400" or "@1741076400.556816", to the microsecond.
    std::string_view value(*output);
    value = value.substr(label + kLabel.size());
    value = value.substr(0, value.find('\n'));
    const std::size_t point = value.find('.');
    const std::string_view fraction = point == std::string_view::npos ? "0" : value.substr(point + 1);
    const auto seconds = ReadNumber(value.substr(0, point), NumberForm::Decimal, 0, UINT64_MAX / 1000000 - 1);
    const auto micro = fraction.size() <= 6 ? ReadNumber(fraction, NumberForm::Decimal) : std::nullopt;
    if (!seconds || !micro)
        return std::nullopt;
    std::uint64_t scale = 1;
    for (std::size_t digits = fraction.size(); digits < 6; ++digits)
        scale *= 10;
    return *seconds * 1000000 + *micro * scale;
}

}  // namespace skorvalin::cli
