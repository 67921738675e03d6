#include "Arguments.h"

#include "Number.h"
#include "ReportTime.h"
#include "SpeedModeProtocol.h"
#include "TVRDEV.h"
#include "Text.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace skorvalin::cli {

namespace {

// What the command line holds besides the command's name, sorted by kind.
struct Words {
    QStringList Positional;
    std::map<QString, QString> Values;  // options with a value, by name
    std::map<QString, QStringList> Lists;  // options that may be given more than once, by name
    std::set<QString> Flags;

    bool Has(const char* name) const
    {
        return Flags.contains(QLatin1String(name)) || Values.contains(QLatin1String(name))
               || Lists.contains(QLatin1String(name));
    }
    QString Value(const char* name) const { return Values.at(QLatin1String(name)); }
};

using Interpreter = std::optional<QString> (*)(const Words& words, Invocation& invocation);

struct OptionRow {
    const char* Name;   // "--serial"
    const char* Value;  // "SN" for an option with a value; null for one without
    const char* Help;
    bool Repeatable = false;  // each value is kept
};

// One row per command: adding a command is adding a row.
struct CommandRow {
    const char* Name;
    CommandName Command;
    const char* Usage;        // after the program's name
    const char* Summary;      // what it does, for both helps
    std::vector<OptionRow> Options;
    const char* ExitStatus;   // the statuses it ends with, one per line
    const char* Example;
    Interpreter Interpret;
};

constexpr char kDeviceRange[] = "DEVICE must be a device number from 0 to 31, not '%1'";

std::optional<int> DeviceIndexArgument(const QString& text)
{
    const bool digitsOnly = !text.isEmpty() && text.size() <= 2
                            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digitsOnly || text.toInt() >= kMaxDevices)
        return std::nullopt;
    return text.toInt();
}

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
    const bool all = allowAll && words.Has("--all");
    if (serial && all)
        return QStringLiteral("give DEVICE, --serial or --all, not two of them");
    used = 0;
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
    choice.Index = DeviceIndexArgument(words.Positional.first());
    if (!choice.Index)
        return QString::fromLatin1(kDeviceRange).arg(words.Positional.first());
    return std::nullopt;
}

std::optional<QString> NoPositional(const Words& words, const char* command)
{
    if (words.Positional.isEmpty())
        return std::nullopt;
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
    if (words.Positional.size() != used)
        return QStringLiteral("get-speed takes one DEVICE or --serial SN");
    return std::nullopt;
}

std::optional<QString> InterpretSetSpeed(const Words& words, Invocation& invocation)
{
    qsizetype used = 0;
    if (auto reason = ChooseDevice(words, true, invocation.Device, used))
        return reason;
    if (words.Positional.size() != used + 1)
        return QStringLiteral("set-speed takes DEVICE, --serial SN or --all, then full or normal");
    return SpeedModeArgument(words.Positional.last(), invocation.SpeedMode);
}

std::optional<QString> InterpretWatch(const Words& words, Invocation& invocation)
{
    if (!words.Positional.isEmpty())
        return QStringLiteral("watch takes no device; it acts on each device plugged in");
    if (!words.Has("--set"))
        return QStringLiteral("watch needs --set full or --set normal");
    if (auto reason = SpeedModeArgument(words.Value("--set"), invocation.SpeedMode))
        return reason;
    if (words.Has("--count")) {
        const QString text = words.Value("--count");
        bool ok = false;
        const int count = text.toInt(&ok);
        if (!ok || count < 1 || !text.front().isDigit())
            return QStringLiteral("--count must be a number of devices from 1 on, not '%1'").arg(text);
        invocation.Count = count;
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
    ReportChoice& report = invocation.Report;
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
    if (report.Scope.Stations.contains(QString()))
        return QStringLiteral("--station takes a station's host name, not nothing");
    report.Csv = words.Has("--csv");
    if (report.Csv && invocation.Json)
        return QStringLiteral("give --json or --csv, not both");
    if (auto reason = TimeArgument(words, "--since", report.Scope.Since))
        return reason;
    if (auto reason = TimeArgument(words, "--until", report.Scope.Until))
        return reason;
    if (report.Scope.Since && report.Scope.Until && *report.Scope.Since > *report.Scope.Until)
        return QStringLiteral("--since must not be after --until");
    return std::nullopt;
}

constexpr OptionRow kJson{"--json", nullptr, "print JSON instead of lines of text; the schema is in\n"
                                             "/usr/share/skorvalin/schema/"};
constexpr OptionRow kDevice{"DEVICE", nullptr, "the number after \"Device #\" in the list: the device's place in the\n"
                                               "list now, which changes when devices come and go"};
constexpr OptionRow kSerial{"--serial", "SN", "the device with this serial number, 16 hexadecimal digits, with or\n"
                                              "without the list's spaces; what scripts should use"};

const std::vector<CommandRow>& Commands()
{
    static const std::vector<CommandRow> commands{
        {"list", CommandName::List, "list [--json] [--speed]",
         "Prints the device list, one line per device as get-speed and set-speed\n"
         "name it, with its serial number wherever it was read.",
         {kJson, {"--speed", nullptr, "read each device's speed mode too"}},
         "0  the list was printed, and with --speed every device was read\n"
         "1  the set-up is broken (no vendor ID, settings or device file unreadable),\n"
         "   a speed mode could not be read, or the output could not be written\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli list --json --speed", InterpretList},
        {"get-speed", CommandName::GetSpeed, "get-speed DEVICE|--serial SN [--json]",
         "Prints the device's speed-mode byte and its meaning.",
         {kDevice, kSerial, kJson},
         "0  the speed mode was read\n"
         "1  the device is not listed, two devices have the serial number, or the\n"
         "   read failed\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli get-speed --serial 0000001A2B3C4D5E", InterpretGetSpeed},
        {"set-speed", CommandName::SetSpeed, "set-speed DEVICE|--serial SN|--all full|normal [--json]",
         "Writes 0x80 (full: full speed only) or 0x00 (normal: normal\n"
         "operation) to the device, then reads it back: a device that reads\n"
         "back another byte has failed.",
         {kDevice, kSerial, {"--all", nullptr, "every listed device, going on past failures"}, kJson},
         "0  every chosen device was set and read back\n"
         "1  a device failed or is not listed, or with --all not every attached device\n"
         "   could be reached (more than 32 of the maker's devices)\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli set-speed --serial \"0000 001A 2B3C 4D5E\" full", InterpretSetSpeed},
        {"watch", CommandName::Watch, "watch --set full|normal [--count N] [--new-only] [--json] [--journal]",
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
         "skorvalin-cli watch --set full --json >> speed-mode.log", InterpretWatch},
        {"doctor", CommandName::Doctor, "doctor [--json]",
         "Checks the set-up step by step, one line per check: passed, FAILED\n"
         "with what to do, or skipped.",
         {kJson},
         "0  every check passed\n"
         "1  a check failed\n"
         "2  bad arguments: nothing was done",
         "skorvalin-cli doctor", InterpretDoctor},
        {"setup-access", CommandName::SetupAccess, "setup-access",
         "As root: writes the udev rule that gives the user at the machine and\n"
         "the group skorvalin access to the devices with the vendor IDs of\n"
         "TVRDEV.ini, then reloads udev and applies it.",
         {},
         "0  the rule was written and applied\n"
         "1  no vendor ID is set, or the rule could not be written or applied\n"
         "2  bad arguments, or not run as root: it prints the rule it would\n"
         "   write and writes nothing",
         "sudo skorvalin-cli setup-access", InterpretSetupAccess},
        {"report", CommandName::Report,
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
         "skorvalin-cli report --directory /var/log/journal/remote --since today", InterpretReport},
    };
    return commands;
}

const CommandRow& RowOf(CommandName command)
{
    const auto& commands = Commands();
    return *std::find_if(commands.begin(), commands.end(), [command](const CommandRow& row) { return row.Command == command; });
}

const CommandRow* RowNamed(const QString& name)
{
    const auto& commands = Commands();
    const auto row = std::find_if(commands.begin(), commands.end(),
                                  [&](const CommandRow& each) { return name == QLatin1String(each.Name); });
    return row == commands.end() ? nullptr : &*row;
}

const OptionRow* OptionOf(const CommandRow& row, const QString& name)
{
    const auto option = std::find_if(row.Options.begin(), row.Options.end(),
                                     [&](const OptionRow& each) { return name == QLatin1String(each.Name); });
    return option == row.Options.end() || !QLatin1String(option->Name).startsWith(u"--") ? nullptr : &*option;
}

// Whether any command's option of that name takes a value, so that an option
// before the command takes its value too.
bool TakesValue(const QString& name)
{
    for (const CommandRow& row : Commands())
        if (const OptionRow* option = OptionOf(row, name); option && option->Value)
            return true;
    return false;
}

struct Option {
    QString Name;
    std::optional<QString> Value;
    QString Written;  // as given, for messages
};

// The command line split into options and positional words; the reason when it cannot be.
struct Split {
    std::vector<Option> Options;
    QStringList Positional;
    bool Help = false;
    bool Version = false;
};

std::variant<Split, QString> SplitArguments(const QStringList& arguments)
{
    Split split;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded) {
            split.Positional.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            split.Help = true;
        } else if (argument == u"--version") {
            split.Version = true;
        } else if (argument.startsWith(u"--")) {
            const qsizetype equals = argument.indexOf(u'=');
            Option option{equals < 0 ? argument : argument.left(equals), std::nullopt, argument};
            if (equals >= 0)
                option.Value = argument.mid(equals + 1);
            else if (TakesValue(option.Name) && i + 1 < arguments.size())
                option.Value = arguments[++i];
            else if (TakesValue(option.Name))
                return QStringLiteral("%1 needs a value").arg(option.Name);
            split.Options.push_back(std::move(option));
        } else {
            split.Positional.append(argument);
        }
    }
    return split;
}

std::variant<Words, QString> SortWords(const CommandRow& row, const Split& split)
{
    Words words;
    words.Positional = split.Positional.mid(1);
    for (const Option& option : split.Options) {
        const OptionRow* known = OptionOf(row, option.Name);
        if (!known || (!known->Value && option.Value))
            return QStringLiteral("%1 takes no option '%2'").arg(QLatin1String(row.Name), option.Written);
        if (known->Repeatable) {
            words.Lists[option.Name].append(*option.Value);
            continue;
        }
        if (words.Has(option.Name.toLatin1().constData()))
            return QStringLiteral("%1 is given twice").arg(option.Name);
        if (known->Value)
            words.Values[option.Name] = *option.Value;
        else
            words.Flags.insert(option.Name);
    }
    return words;
}

// "help" and "help COMMAND".
ParsedArguments ParseHelpCommand(const Split& split)
{
    if (!split.Options.empty())
        return UsageError{QStringLiteral("help takes no option '%1'").arg(split.Options.front().Written)};
    if (split.Positional.size() == 1)
        return HelpRequest{};
    const QString& topic = split.Positional[1];
    const CommandRow* row = RowNamed(topic);
    if (!row && topic != u"help")
        return UsageError{QStringLiteral("there is no command '%1' to help with").arg(topic)};
    const std::optional<CommandName> command = row ? std::optional(row->Command) : std::nullopt;
    if (split.Positional.size() > 2)
        return UsageError{QStringLiteral("help takes one command, not '%1'").arg(split.Positional[2]), command};
    return HelpRequest{command, !row};
}

QString Indented(const char* text, int width)
{
    QString indented;
    for (const QString& line : QString::fromLatin1(text).split(u'\n'))
        indented += QString(width, u' ') + line + u'\n';
    return indented;
}

}  // namespace

std::optional<std::uint64_t> SerialArgument(const QString& text)
{
    QString digits = text;
    if (text.size() == 19) {
        for (const int blank : {4, 9, 14})
            if (text[blank] != u' ')
                return std::nullopt;
        digits.remove(u' ');
    }
    return ReadHexDigits(digits.toStdString(), 16);
}

ParsedArguments ParseArguments(const QStringList& arguments)
{
    const auto splitOrReason = SplitArguments(arguments);
    if (const auto* reason = std::get_if<QString>(&splitOrReason))
        return UsageError{*reason};
    const Split& split = std::get<Split>(splitOrReason);
    const QString first = split.Positional.value(0);
    const CommandRow* row = split.Positional.isEmpty() ? nullptr : RowNamed(first);
    if (split.Help)
        return row ? HelpRequest{row->Command} : HelpRequest{std::nullopt, first == u"help"};
    if (split.Version) {
        if (arguments.size() > 1)
            return UsageError{QStringLiteral("--version takes no other argument")};
        return VersionRequest{};
    }
    if (first == u"help")
        return ParseHelpCommand(split);
    if (split.Positional.isEmpty())
        return UsageError{split.Options.empty() ? QStringLiteral("no command given")
                                                : QStringLiteral("no command given for '%1'").arg(split.Options.front().Written)};
    if (!row)
        return UsageError{QStringLiteral("unknown command '%1'").arg(first)};
    const auto sorted = SortWords(*row, split);
    if (const auto* reason = std::get_if<QString>(&sorted))
        return UsageError{*reason, row->Command};
    const Words& words = std::get<Words>(sorted);
    Invocation invocation;
    invocation.Command = row->Command;
    invocation.Json = words.Has("--json");
    if (auto reason = row->Interpret(words, invocation))
        return UsageError{*reason, row->Command};
    return invocation;
}

QString CommandWord(CommandName command) { return QLatin1String(RowOf(command).Name); }

QString UsageText(std::optional<CommandName> command)
{
    QString text;
    for (const CommandRow& row : Commands())
        if (!command || row.Command == *command)
            text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       "))
                    + QStringLiteral("skorvalin-cli %1\n").arg(QLatin1String(row.Usage));
    return text;
}

QString HelpText(std::optional<CommandName> command)
{
    if (command) {
        const CommandRow& row = RowOf(*command);
        QString text = UsageText(command) + u'\n' + QString::fromLatin1(row.Summary) + QStringLiteral("\n\nOptions:\n");
        for (const OptionRow& option : row.Options) {
            const QString name = QLatin1String(option.Name) + (option.Value ? u' ' + QLatin1String(option.Value) : QString());
            text += QStringLiteral("  %1\n").arg(name) + Indented(option.Help, 6);
        }
        text += QStringLiteral("  --help\n      show this help\n\nExit status:\n") + Indented(row.ExitStatus, 2)
                + QStringLiteral("\nExample:\n")
                + Indented(row.Example, 2);
        return text;
    }
    QString text = UsageText()
                   + QStringLiteral("       skorvalin-cli help [COMMAND] | COMMAND --help | --version\n\n"
                                    "Lists the maker's devices and reads or sets their speed mode; sums up\n"
                                    "what the stations of a line set.\n\n");
    for (const CommandRow& row : Commands())
        text += QStringLiteral("  %1\n").arg(QLatin1String(row.Name)) + Indented(row.Summary, 6);
    text += QStringLiteral(
        "\n"
        "Options may come before or after the command; after --, every argument is\n"
        "the command or one of its arguments. DEVICE is the number after \"Device #\"\n"
        "in the list. It is the device's place in the list at that moment, and\n"
        "changes when devices come and go; scripts should name a device by its\n"
        "serial number, SN, as 16 hexadecimal digits, with or without the list's\n"
        "spaces. --json prints JSON: one document, or for watch one object per line.\n\n"
        "Exit status:\n"
        "  0  everything asked for was done\n"
        "  1  something asked for was not done: a device failed or could not be\n"
        "     reached, the set-up is broken, a doctor check did not pass, report\n"
        "     found a device not set, or the output could not be written\n"
        "  2  nothing was done: bad arguments, or setup-access without root\n"
        "  3  watch cannot watch devices arriving and leaving, or report can read no\n"
        "     journal\n"
        "  4  report could not read a journal file, and found no device not set in\n"
        "     the others\n\n"
        "Try 'skorvalin-cli help COMMAND' for a command's options and an example.\n");
    return text;
}

QString HelpCommandText()
{
    QStringList commands;
    for (const CommandRow& row : Commands())
        commands << QLatin1String(row.Name);
    return QStringLiteral("Usage: skorvalin-cli help [COMMAND]\n\n"
                          "Prints the program's help, or with COMMAND that command's usage, options,\n"
                          "exit statuses and an example, as 'skorvalin-cli COMMAND --help' does.\n\n"
                          "Commands:\n"
                          "  %1\n\n"
                          "Exit status:\n"
                          "  0  the help was printed\n"
                          "  2  bad arguments: no such command, or more than one\n")
        .arg(commands.join(QStringLiteral(", ")));
}

}  // namespace skorvalin::cli
