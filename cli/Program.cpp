#include "Program.h"

#include "Arguments.h"
#include "catalogue/Catalogue.h"
#include "Commands.h"
#include "DiagnosticPrinter.h"
#include "Doctor.h"
#include "Journal.h"
#include "Report.h"
#include "SetupAccess.h"
#include "StopSignals.h"
#include "Watch.h"

#include <QCoreApplication>

#include <unistd.h>

namespace skorvalin::cli {

namespace {

int RunWatch(const Invocation& invocation, DeviceLibrary& library, DiagnosticPrinter& diagnostics,
             std::vector<TKnownPIDData> known, QTextStream& out, QTextStream& err)
{
    // Caught before the first device is touched, so that no device is left
    // half done by Ctrl+C.
    const StopSignals stop;
    const auto changes = WatchDeviceChanges(library, diagnostics.Sink());
    if (!changes)
        return kCannotWatch;
    WatchOptions options{invocation.SpeedMode, invocation.Count, invocation.NewOnly, invocation.Json};
    // Under a service, systemd connects the output to the journal; there each
    // event is one structured entry, and a plain line beside it would say it twice.
    options.Journal = invocation.Journal || StreamIsJournal(STDERR_FILENO);
    options.Lines = !(options.Journal && StreamIsJournal(STDOUT_FILENO));
    Watch watch(library, *changes, std::move(known), diagnostics, out, err, options);
    return watch.Run(stop.Descriptor());
}

}  // namespace

int RunProgram(const QStringList& arguments, QTextStream& out, QTextStream& err, const LibraryOpener& openLibrary)
{
    const ParsedArguments parsed = ParseArguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        err << "skorvalin-cli: " << error->Reason << '\n' << UsageText(error->Command) << "Try 'skorvalin-cli "
            << (error->Command ? QStringLiteral("help ") + CommandWord(*error->Command) : QStringLiteral("--help")) << "' for more.\n";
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
    const Invocation& invocation = std::get<Invocation>(parsed);
    // The set-up commands look at the settings and the devices in their own way.
    if (invocation.Command == CommandName::Doctor)
        return Doctor(invocation.Json, out, err);
    if (invocation.Command == CommandName::SetupAccess)
        return SetupAccess(out, err);
    // The journal holds what the stations did; no device is touched.
    if (invocation.Command == CommandName::Report)
        return Report(invocation.Report, invocation.Json, out, err);

    // Only now, with the arguments checked, is any device touched.
    DiagnosticPrinter diagnostics(err);
    const auto library = openLibrary(diagnostics.Sink());
    const std::filesystem::path catalogue = CataloguePath();
    LoadedCatalogue loaded = LoadCatalogue(catalogue);
    // Every product would otherwise be unknown without a word.
    if (const auto said = CatalogueDiagnostic(loaded, catalogue))
        diagnostics.Sink()(*said);
    if (invocation.Command == CommandName::Watch)
        return RunWatch(invocation, *library, diagnostics, std::move(loaded.Products), out, err);
    Commands commands(*library, loaded.Products, diagnostics, out, err);
    switch (invocation.Command) {
    case CommandName::List:
        return commands.List(invocation.Json, invocation.Speed);
    case CommandName::GetSpeed:
        return commands.GetSpeed(invocation.Device, invocation.Json);
    case CommandName::SetSpeed:
        return commands.SetSpeed(invocation.Device, invocation.SpeedMode, invocation.Json);
    case CommandName::Watch:
    case CommandName::Doctor:
    case CommandName::SetupAccess:
    case CommandName::Report:
        break;
    }
    return kSucceeded;
}

}  // namespace skorvalin::cli
