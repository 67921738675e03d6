// skorvalin-cli: the device list and the speed mode from the command line.

#include "ExitStatus.h"
#include "Output.h"
#include "Program.h"
#include "SystemErrorText.h"

#include <QCoreApplication>

#include <unistd.h>

#include <csignal>
#include <cstdio>

using namespace skorvalin::cli;

int main(int argc, char** argv)
{
    // A reader that goes away must not end the program mid-command: the write
    // then fails with EPIPE, and the command says so and keeps its records.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("skorvalin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKORVALIN_VERSION));
    DescriptorOutput standardOutput(STDOUT_FILENO);
    QTextStream out(&standardOutput);
    QTextStream err(stderr);

    int status = RunProgram(QCoreApplication::arguments().mid(1), out, err);
    if (const skorvalin::StatusCode error = FinishOutput(out, standardOutput)) {
        err << "skorvalin-cli: cannot write the output: " << skorvalin::ErrorText(error) << '\n';
        status = kFailed;
    }
    return status;
}
