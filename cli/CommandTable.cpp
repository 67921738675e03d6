/*
 * Turns the words of a command line into an Invocation and runs the command, from one table that
 * ties each command's name and help to an interpret function and a run function. FindCommand gives
 * the row for a name; its Interpret fills the Invocation or returns the reason for a refusal, and
 * Run may follow only when no reason came back. The interpreters open no library, so a refused
 * command line has no effect on a device. The device commands first build an OpenedDevices, which
 * keeps the library, the printer of its messages and the product list together for the whole run.
 */
#include "CommandTable.h"

#include "Arguments.h"
#include "catalogue/Catalogue.h"
#include "Commands.h"
#include "DiagnosticPrinter.h"
#include "Doctor.h"
#include "ExitStatus.h"
#include "Journal.h"
#include "Number.h"
#include "Report.h"
#include "ReportTime.h"
#include "SetupAccess.h"
#include "SpeedModeProtocol.h"
#include "StopSignals.h"
#include "TVRDEV.h"
#include "Text.h"
#include "Watch.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace skorvalin::cli {

namespace {

// The 31 is written out here, while DeviceIndexArgument checks against kMaxDevices - 1, so the two
// have to change together.
constexpr char kDeviceRange[] = "DEVICE must be a device number from 0 to 31, not '%1'";

// Two digits at most: the list never shows "007", and a long run of digits is no device.
std::optional<int> DeviceIndexArgument(const QString& text)
{
    if (text.size() > 2)
        return std::nullopt;
    const auto index = ReadNumber(text.toStdString(), NumberForm::Decimal, 0, kMaxDevices - 1);
    return index ? std::optional<int>(int(*index)) : std::nullopt;
}

// Returns the reason for a refusal, or nothing when the word was taken. The match is exact, so
// "Full" is refused, and speedMode is written only in the two accepted cases.
std::optional<QString> SpeedModeArgument(const QString& text, std::uint8_t& speedMode)
{
    if (text == u"full")
        speedMode = kFullSpeedOnly;
    else if (text == u"normal")
        speedMode = kNormalOperation;
    else
        return QStringLiteral("the speed mode must be full or normal, not '%1'").arg(text);
    return std::nullopt;
}

// DEVICE, --serial SN or, where `allowAll`, --all: exactly one of them,
// taken from the front of the positional arguments.
std::optional<QString> ChooseDevice(const Words& words, bool allowAll, DeviceChoice& choice, qsizetype& used)
{
    const bool serial = words.Has("--serial");
    // Where allowAll is false, --all is not looked at, so get-speed can never end up with
    // choice.All set here.
    const bool all = allowAll && words.Has("--all");
    if (serial && all)
        return QStringLiteral("give DEVICE, --serial or --all, not two of them");
    // Tells the caller how many positional arguments the device took up. "set-speed 3 full" ends
    // with used at 1, "set-speed --all full" with 0, and in both cases one word is left for the
    // mode.
    used = 0;
    // A DEVICE given beside --serial or --all is not noticed in this function. As used stays 0, it
    // turns up as a surplus word in the caller's count and is refused there.
    if (serial) {
        choice.Serial = SerialArgument(words.Value("--serial"));
        if (!choice.Serial)
            return QStringLiteral("the serial number must be 16 hexadecimal digits, not '%1'").arg(words.Value("--serial"));
        return std::nullopt;
    }
    if (all) {
        choice.All = true;
        return std::nullopt;
    }
    if (words.Positional.isEmpty())
        return allowAll ? QStringLiteral("give DEVICE, --serial SN or --all") : QStringLiteral("give DEVICE or --serial SN");
    used = 1;
    // The first word is taken as DEVICE whatever it looks like, so "set-speed full" is answered
    // with the range of device numbers and 'full', not with the usage of set-speed.
    choice.Index = DeviceIndexArgument(words.Positional.first());
    if (!choice.Index)
        return QString::fromLatin1(kDeviceRange).arg(words.Positional.first());
    return std::nullopt;
}

std::optional<QString> NoPositional(const Words& words, const char* command)
{
    if (words.Positional.isEmpty())
        return std::nullopt;
    // Both texts go in with a single arg call, so a "%1" or "%2" typed by the user is printed as
    // it is and not taken for a placeholder.
    return QStringLiteral("%1 takes no argument '%2'").arg(QLatin1String(command), words.Positional.first());
}

std::optional<QString> InterpretList(const Words& words, Invocation& invocation)
{
    invocation.Speed = words.Has("--speed");
    return NoPositional(words, "list");
}

std::optional<QString> InterpretGetSpeed(const Words& words, Invocation& invocation)
{
    qsizetype used = 0;
    if (auto reason = ChooseDevice(words, false, invocation.Device, used))
        return reason;
    // With used at 1 after DEVICE and 0 after --serial, both "get-speed 3 4" (2 words against 1)
    // and "get-speed --serial SN 3" (1 against 0) end here.
    if (words.Positional.size() != used)
        return QStringLiteral("get-speed takes one DEVICE or --serial SN");
    return std::nullopt;
}

std::optional<QString> InterpretSetSpeed(const Words& words, Invocation& invocation)
{
    qsizetype used = 0;
    if (auto reason = ChooseDevice(words, true, invocation.Device, used))
        return reason;
    // Exactly one word must follow what ChooseDevice took. "set-speed 3" fails with 1 word against
    // 2, "set-speed --all 3 full" with 2 against 1. Only after this check is last() sure to exist
    // and to be the mode rather than DEVICE.
    if (words.Positional.size() != used + 1)
        return QStringLiteral("set-speed takes DEVICE, --serial SN or --all, then full or normal");
    return SpeedModeArgument(words.Positional.last(), invocation.SpeedMode);
}

std::optional<QString> InterpretWatch(const Words& words, Invocation& invocation)
{
    if (!words.Positional.isEmpty())
        return QStringLiteral("watch takes no device; it acts on each device plugged in");
    // Value reads its map with at(), which throws for an absent name, so Has has to come first,
    // here as in the other interpreters.
    if (!words.Has("--set"))
        return QStringLiteral("watch needs --set full or --set normal");
    if (auto reason = SpeedModeArgument(words.Value("--set"), invocation.SpeedMode))
        return reason;
    if (words.Has("--count")) {
        const QString text = words.Value("--count");
        // The upper bound INT_MAX lets the cast to int below keep the value, and the lower bound
        // refuses 0. Without --count, invocation.Count keeps the value it came with.
        const auto count = ReadNumber(text.toStdString(), NumberForm::Decimal, 1, INT_MAX);
        if (!count)
            return QStringLiteral("--count must be a number of devices from 1 on, not '%1'").arg(text);
        invocation.Count = int(*count);
    }
    invocation.NewOnly = words.Has("--new-only");
    invocation.Journal = words.Has("--journal");
    return std::nullopt;
}

std::optional<QString> InterpretDoctor(const Words& words, Invocation&) { return NoPositional(words, "doctor"); }

std::optional<QString> InterpretSetupAccess(const Words& words, Invocation&)
{
    return NoPositional(words, "setup-access");
}

// Leaves time as it was when the option is absent, which is no error. A text that cannot be parsed
// leaves time empty and gives the reason, so an empty time with no reason means that no bound was
// asked for.
std::optional<QString> TimeArgument(const Words& words, const char* name, std::optional<JournalTime>& time)
{
    if (!words.Has(name))
        return std::nullopt;
    time = ParseTimestamp(words.Value(name));
    if (!time)
        return QStringLiteral("%1 takes a time as journalctl does, such as \"2025-03-04 08:00\", today or -1h, not '%2'")
            .arg(QLatin1String(name), Echo(words.Value(name)));
    return std::nullopt;
}

std::optional<QString> InterpretReport(const Words& words, Invocation& invocation)
{
    // A reference into the invocation: fields filled before a later refusal stay filled, so the
    // invocation is of use only when no reason is returned.
    ReportChoice& report = invocation.Report;
    // For "report --file a b c" the list holds a and the positional arguments are b and c, so
    // Files becomes a, b, c. Lists.at throws for a name that is not kept there, so the rows of
    // --file and --station in the table must stay marked as repeatable.
    if (words.Has("--file")) {
        // A shell pattern after --file gives the files one after the other.
        report.Source.Files = words.Lists.at(QStringLiteral("--file")) + words.Positional;
    } else if (!words.Positional.isEmpty()) {
        return QStringLiteral("report takes no argument '%1'; journal files follow --file").arg(words.Positional.first());
    }
    if (words.Has("--directory")) {
        if (words.Has("--file"))
            return QStringLiteral("give --directory or --file, not both");
        report.Source.Directory = words.Value("--directory");
    }
    if (words.Has("--station"))
        report.Scope.Stations = words.Lists.at(QStringLiteral("--station"));
    // QString() compares equal to an empty string, so one empty name among several is enough for a
    // refusal. Without --station this says nothing about the scope.
    if (report.Scope.Stations.contains(QString()))
        return QStringLiteral("--station takes a station's host name, not nothing");
    report.Csv = words.Has("--csv");
    // Json is read here but not set, so the caller has to fill it in before it calls this
    // interpreter.
    if (report.Csv && invocation.Json)
        return QStringLiteral("give --json or --csv, not both");
    if (auto reason = TimeArgument(words, "--since", report.Scope.Since))
        return reason;
    if (auto reason = TimeArgument(words, "--until", report.Scope.Until))
        return reason;
    // The order matters only when both bounds are given; two equal times pass.
    if (report.Scope.Since && report.Scope.Until && *report.Scope.Since > *report.Scope.Until)
        return QStringLiteral("--since must not be after --until");
    return std::nullopt;
}

// The device library, opened only once the command line was understood,
// with the printer of its messages, and the catalogue's products.
struct OpenedDevices {
    // Members are built in the order of their declaration, whatever the order of this list:
    // Diagnostics has to stand before Library, whose opener is given its sink. Destruction runs
    // the other way, so the library can still report while it is taken down. The sink holds the
    // address of Diagnostics, so an OpenedDevices must stay where it was built.
    explicit OpenedDevices(CommandContext& context)
        : Diagnostics(context.Err), Library(context.OpenLibrary(Diagnostics.Sink()))
    {
        const std::filesystem::path catalogue = CataloguePath();
        LoadedCatalogue loaded = LoadCatalogue(catalogue);
        // Every product would otherwise be unknown without a word.
        if (const auto messages = CatalogueDiagnostic(loaded, catalogue))
            Diagnostics.Sink()(*messages);
        // Comes last because CatalogueDiagnostic above still has to read loaded in full.
        Known = std::move(loaded.Products);
    }

    DiagnosticPrinter Diagnostics;
    std::unique_ptr<DeviceLibrary> Library;
    std::vector<TKnownPIDData> Known;
};

int RunList(const Invocation& invocation, CommandContext& context)
{
    // Declared before commands and so destroyed after it, since commands works with the library
    // that opened owns. The other device commands keep the same order.
    OpenedDevices opened(context);
    Commands commands(*opened.Library, opened.Known, opened.Diagnostics, context.Out, context.Err);
    return commands.List(invocation.Json, invocation.Speed);
}

int RunGetSpeed(const Invocation& invocation, CommandContext& context)
{
    OpenedDevices opened(context);
    Commands commands(*opened.Library, opened.Known, opened.Diagnostics, context.Out, context.Err);
    return commands.GetSpeed(invocation.Device, invocation.Json);
}

int RunSetSpeed(const Invocation& invocation, CommandContext& context)
{
    OpenedDevices opened(context);
    Commands commands(*opened.Library, opened.Known, opened.Diagnostics, context.Out, context.Err);
    return commands.SetSpeed(invocation.Device, invocation.SpeedMode, invocation.Json);
}

int RunWatch(const Invocation& invocation, CommandContext& context)
{
    OpenedDevices opened(context);
    // Caught before the first device is touched, so that no device is left
    // half done by Ctrl+C.
    const StopSignals stop;
    // Without a watcher the command ends before Watch is built, so none of its settings has
    // reached a device by then.
    const auto changes = WatchDeviceChanges(*opened.Library, opened.Diagnostics.Sink());
    if (!changes)
        return kCannotWatch;
    // These values go in by position and must follow the order of the fields in WatchOptions.
    // Journal and Lines are set afterwards, as they depend on where the two streams lead.
    WatchOptions options{invocation.SpeedMode, invocation.Count, invocation.NewOnly, invocation.Json};
    // Under a service, systemd connects the output to the journal; there each
    // event is one structured entry, and a plain line beside it would say it twice.
    options.Journal = invocation.Journal || StreamIsJournal(STDERR_FILENO);
    // Lines are dropped only when events go to the journal and standard output ends there too.
    // With --journal in a terminal, Journal is true but standard output is no journal, so the
    // lines are still printed; in a service with both streams connected to the journal, only the
    // entries remain.
    options.Lines = !(options.Journal && StreamIsJournal(STDOUT_FILENO));
    // The product list is moved out, so opened.Known is not to be used from here on. As the last
    // one declared, watch is destroyed first, while the library, changes and stop are still there.
    Watch watch(*opened.Library, *changes, std::move(opened.Known), opened.Diagnostics, context.Out, context.Err, options);
    return watch.Run(stop.Descriptor());
}

// The set-up commands look at the settings and the devices in their own way.
int RunDoctor(const Invocation& invocation, CommandContext& context)
{
    return Doctor(invocation.Json, context.Out, context.Err);
}

int RunSetupAccess(const Invocation&, CommandContext& context) { return SetupAccess(context.Out, context.Err); }

// The journal holds what the stations did; no device is touched.
int RunReport(const Invocation& invocation, CommandContext& context)
{
    return Report(invocation.Report, invocation.Json, context.Out, context.Err);
}

// The rows that several commands share stand here once, so that the help says the same of them
// everywhere.
constexpr OptionRow kJson{"--json", nullptr, "print JSON instead of lines of text; the schema is in\n"
                                             "/usr/share/skorvalin/schema/"};
// A name without leading dashes is a positional argument: the row is there for the help, and
// ChooseDevice finds the word by its place.
constexpr OptionRow kDevice{"DEVICE", nullptr, "the number after \"Device #\" in the list: the device's place in the\n"
                                               "list now, which changes when devices come and go"};
constexpr OptionRow kSerial{"--serial", "SN", "the device with this serial number, 16 hexadecimal digits, with or\n"
                                              "without the list's spaces; what scripts should use"};

}  // namespace

// Built on the first call and kept until the program ends, so references and row pointers taken
// from it stay valid. Each row is filled by position, in the order of CommandRow's fields. A new
// option has to be added to the usage text and the option rows and be read in the interpret
// function, since none of these is derived from another here.
const std::vector<CommandRow>& CommandTable()
{
    static const std::vector<CommandRow> commands{
        {"list", "list [--json] [--speed]",
         "Prints the device list, one line per device as get-speed and set-speed\n"
         "name it, with its serial number wherever it was read.",
         {kJson, {"--speed", nullptr, "read each device's speed mode too"}},
         "0  the list was printed, and with --speed every device was read\n"
         "1  the set-up is broken (no vendor ID, settings or device file unreadable),\n"
         "   a speed mode could not be read, or the output could not be written\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli list --json --speed", InterpretList, RunList},
        {"get-speed", "get-speed DEVICE|--serial SN [--json]",
         "Prints the device's speed-mode byte and its meaning.",
         {kDevice, kSerial, kJson},
         "0  the speed mode was read\n"
         "1  the device is not listed, two devices have the serial number, or the\n"
         "   read failed\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli get-speed --serial 0000001A2B3C4D5E", InterpretGetSpeed, RunGetSpeed},
        {"set-speed", "set-speed DEVICE|--serial SN|--all full|normal [--json]",
         "Writes 0x80 (full: full speed only) or 0x00 (normal: normal\n"
         "operation) to the device, then reads it back: a device that reads\n"
         "back another byte has failed.",
         {kDevice, kSerial, {"--all", nullptr, "every listed device, going on past failures"}, kJson},
         "0  every chosen device was set and read back\n"
         "1  a device failed or is not listed, or with --all not every attached device\n"
         "   could be reached (more than 32 of the maker's devices)\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli set-speed --serial \"0000 001A 2B3C 4D5E\" full", InterpretSetSpeed, RunSetSpeed},
        {"watch", "watch --set full|normal [--count N] [--new-only] [--json] [--journal]",
         "Sets each device as it is plugged in, reads it back and prints one\n"
         "line for it; also a line when a device leaves, and a summary at the\n"
         "end. Ends after N devices, or at Ctrl+C or SIGTERM, or at once when a\n"
         "line cannot be written.",
         {{"--set", "full|normal", "the speed mode to set"},
          {"--count", "N", "end after N devices"},
          {"--new-only", nullptr, "leave the devices attached at the start alone"},
          kJson,
          {"--journal", nullptr, "send each event to the journal as one entry with SKORVALIN_* fields;\n"
                                 "the default when standard error is connected to the journal"}},
         "0  every device handled was set\n"
         "1  a device failed, or a line could not be written (watch then stops)\n"
         "2  bad arguments: nothing was done\n"
         "3  devices arriving and leaving cannot be watched (the USB cannot be used,\n"
         "   no vendor ID is set)",
         "skorvalin-cli watch --set full --json >> speed-mode.log", InterpretWatch, RunWatch},
        {"doctor", "doctor [--json]",
         "Checks the set-up step by step, one line per check: passed, FAILED\n"
         "with what to do, or skipped.",
         {kJson},
         "0  every check passed\n"
         "1  a check failed\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli doctor", InterpretDoctor, RunDoctor},
        {"setup-access", "setup-access",
         "As root: writes the udev rule that gives the user at the machine and\n"
         "the group skorvalin access to the devices with the vendor IDs of\n"
         "TVRDEV.ini, then reloads udev and applies it.",
         {},
         "0  the rule was written and applied\n"
         "1  no vendor ID is set, or the rule could not be written or applied\n"
         "2  bad arguments, or not run as root: it prints the rule it would\n"
         "   write and writes nothing",
         "sudo skorvalin-cli setup-access", InterpretSetupAccess, RunSetupAccess},
        {"report",
         "report [--directory DIR|--file FILE...] [--since TIME] [--until TIME] [--station NAME]... [--json|--csv]",
         "Sums up the records that watch wrote to the journal: for each\n"
         "station, each product and in all, the devices set, those not set by\n"
         "outcome, those unplugged, and each device whose last record is a\n"
         "failure.",
         {{"--directory", "DIR", "read the journal files in DIR, such as systemd-journal-remote's\n"
                                 "folder, instead of this machine's journal"},
          {"--file", "FILE...", "read these journal files; with it, every other argument that is no\n"
                                "option is a journal file too, as a shell pattern gives them", true},
          {"--since", "TIME", "only records from TIME on, in journalctl's forms: \"2025-03-04 08:00\",\n"
                              "today, yesterday, -1h, \"2 hours ago\""},
          {"--until", "TIME", "only records up to TIME"},
          {"--station", "NAME", "only records of the station with this host name; may be given again", true},
          kJson,
          {"--csv", nullptr, "print one line per device with its last record, for spreadsheets"}},
         "0  every device's last record is a success, and every journal file was read\n"
         "1  a device is not set: its last record is a failure (whatever was not read)\n"
         "2  bad arguments: nothing was read\n"
         "3  no journal can be read: there is none, this user may not read it, or\n"
         "   every file is damaged\n"
         "4  a journal file could not be read: the report, which names it, counts\n"
         "   the others, and none of their devices is not set",
         "skorvalin-cli report --directory /var/log/journal/remote --since today", InterpretReport, RunReport},
    };
    return commands;
}


const CommandRow* FindCommand(const QString& name)
{
    const auto& commands = CommandTable();
    // The whole name has to match, capitals included: "list" is found, "List" and "li" are not.
    const auto row = std::find_if(commands.begin(), commands.end(),
                                  [&](const CommandRow& each) { return name == QLatin1String(each.Name); });
    // The end iterator points at no row and must not be dereferenced, so it becomes null; any
    // other result points into the static table and is not the caller's to delete.
    return row == commands.end() ? nullptr : &*row;
}

}  // namespace skorvalin::cli
