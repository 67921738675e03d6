/*
 * Sorts the parsed arguments into a usage error, a help or version text, or a command to run, and
 * returns the exit status. Only a command receives the library opener, so the other outcomes never
 * touch a device.
 */
#include "Program.h"

#include "Arguments.h"
#include "ExitStatus.h"

#include <QCoreApplication>

namespace skorvalin::cli {

int RunProgram(const QStringList& arguments, QTextStream& out, QTextStream& err, const LibraryOpener& openLibrary)
{
    const ParsedArguments parsed = ParseArguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        err << "skorvalin-cli: " << error->Reason << '\n' << UsageText(error->Command) << "Try 'skorvalin-cli "
            << (error->Command ? QStringLiteral("help ") + QLatin1String(error->Command->Name) : QStringLiteral("--help"))
            << "' for more.\n";
        return kRefused;
    }
    if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
        out << (help->OfHelp ? HelpCommandText() : HelpText(help->Command));
        return kSucceeded;
    }
    if (std::holds_alternative<VersionRequest>(parsed)) {
        out << "skorvalin-cli " << QCoreApplication::applicationVersion() << '\n';
        return kSucceeded;
    }
    // The branches above have handled the other outcomes; std::get throws if a new one is added
    // without its own branch. The reference points into `parsed`, which lives until Run returns.
    const Invocation& invocation = std::get<Invocation>(parsed);
    CommandContext context{out, err, openLibrary};
    return invocation.Command->Run(invocation, context);
}

}  // namespace skorvalin::cli
