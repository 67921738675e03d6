#include "CliProcess.h"

#include "catalogue/Catalogue.h"
#include "ExecutableDirectory.h"

#include <QDeadlineTimer>

namespace skorvalin::test {

namespace {

constexpr int kPatienceMs = 30000;

}  // namespace

CliCopy::CliCopy(std::string_view catalogue)
{
    std::filesystem::copy_file(ExecutableDirectory() / "skorvalin-cli", Files.Path("skorvalin-cli"));
    Files.Write(kCatalogueFileName, catalogue);
}

void CliCopy::Start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& extra,
                    std::optional<UserIds> user) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    const QString program = QString::fromStdString(Files.Path("skorvalin-cli").string());
    if (user)
        process.start("setpriv", QStringList{"--reuid", QString::number(user->Uid), "--regid", QString::number(user->Gid),
                                             "--clear-groups", program}
                                     + arguments);
    else
        process.start(program, arguments);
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
    result.Exit = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput().toStdString();
    result.Err = process.readAllStandardError().toStdString();
    return result;
}

}  // namespace skorvalin::test
