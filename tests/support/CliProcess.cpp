/*
 * Runs a private copy of the command-line program beside a test's catalogue, under a controlled
 * environment, and gathers what it writes. Run makes a process, passes it through Start and
 * StartAs, and hands it to Finish. A test that must watch the program while it runs calls Start
 * itself, reads with NextLine and closes with Finish. Each wait is bounded by the same patience,
 * so a program that hangs gives a failed result instead of blocking the test run.
 */
#include "CliProcess.h"

#include "catalogue/Catalogue.h"
#include "ExecutableDirectory.h"

#include <QDeadlineTimer>

#include <sys/prctl.h>

#include <csignal>

namespace skorvalin::test {

namespace {

constexpr int kPatienceMs = 30000;

// An exported TVRDEV_SIMULATE would move a test meant for the USB onto the
// simulated bus, and JOURNAL_STREAM could send watch's events to the journal.
constexpr const char* kChoosingVariables[] = {"TVRDEV_SIMULATE", "JOURNAL_STREAM"};

}  // namespace

CliCopy::CliCopy(std::string_view catalogue, const std::filesystem::path& parent) : Files(parent)
{
    std::filesystem::copy_file(ExecutableDirectory() / "skorvalin-cli", Executable());
    Files.Write(kCatalogueFileName, catalogue);
}

void CliCopy::Start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& extra,
                    std::optional<UserIds> user) const
{
    StartAs(Executable(), process, arguments, extra, user);
}

void CliCopy::StartAs(const std::filesystem::path& program, QProcess& process, const QStringList& arguments,
                      const QProcessEnvironment& extra, std::optional<UserIds> user) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : kChoosingVariables)
        environment.remove(QLatin1String(variable));
    environment.insert("LC_ALL", "C");
    // Goes in after the removals and LC_ALL, so a test can still set any of these variables on
    // purpose.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    // Runs in the child between fork and exec; the setting survives the exec of an ordinary
    // program.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const QString path = QString::fromStdString(program.string());
    if (user)
        // The new user keeps the signal that the change of user would clear.
        process.start("setpriv", QStringList{"--reuid", QString::number(user->Uid), "--regid", QString::number(user->Gid),
                                             "--clear-groups", "--pdeathsig", "keep", path}
                                     + arguments);
    else
        process.start(path, arguments);
    process.waitForStarted(kPatienceMs);
}

CliResult CliCopy::Run(const QStringList& arguments, const QProcessEnvironment& extra,
                       std::optional<UserIds> user) const
{
    QProcess process;
    Start(process, arguments, extra, user);
    return Finish(process);
}

std::optional<std::string> NextLine(QProcess& process, QProcess::ProcessChannel channel)
{
    process.setReadChannel(channel);
    const QDeadlineTimer deadline(kPatienceMs);
    while (!process.canReadLine()) {
        // The second canReadLine keeps a line that arrived just as the wait failed. Text without a
        // line break at the program's end gives none.
        if (process.state() != QProcess::Running || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            if (!process.canReadLine())
                return std::nullopt;
        }
    }
    QByteArray line = process.readLine();
    line.chop(1);
    return line.toStdString();
}

CliResult Finish(QProcess& process)
{
    const bool ended = process.waitForFinished(kPatienceMs);
    CliResult result;
    // A timeout and a crash both give -1, since exitCode means something only after a normal exit.
    result.Exit = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput().toStdString();
    result.Err = process.readAllStandardError().toStdString();
    return result;
}

}  // namespace skorvalin::test
