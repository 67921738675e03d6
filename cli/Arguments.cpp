#include "Arguments.h"

#include "HexDigits.h"
#include "SpeedModeProtocol.h"
#include "TVRDEV.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace skorvalin::cli {

namespace {

// What the command line holds after the command's name, sorted by kind.
struct Words {
    QStringList Positional;
    std::map<QString, QString> Values;  // options with a value, by name
    std::set<QString> Flags;

    bool Has(const char* name) const { return Flags.contains(QLatin1String(name)) || Values.contains(QLatin1String(name)); }
    QString Value(const char* name) const { return Values.at(QLatin1String(name)); }
};

using Interpreter = std::optional<QString> (*)(const Words& words, Invocation& invocation);

// One row per command: adding a command is adding a row.
struct CommandRow {
    const char* Name;
    CommandName Command;
    const char* Usage;        // after the program's name
    const char* Description;  // for --help, lines indented by the help text
    std::vector<const char*> Flags;   // options without a value
    std::vector<const char*> Valued;  // options with a value, as "--serial SN" or "--serial=SN"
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

std::optional<QString> InterpretList(const Words& words, Invocation& invocation)
{
    if (!words.Positional.isEmpty())
        return QStringLiteral("list takes no device");
    invocation.Speed = words.Has("--speed");
    return std::nullopt;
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
    return std::nullopt;
}

std::optional<QString> InterpretNoDevice(const Words& words, Invocation&)
{
    if (!words.Positional.isEmpty())
        return QStringLiteral("this command takes no device");
    return std::nullopt;
}

const std::vector<CommandRow>& Commands()
{
    static const std::vector<CommandRow> commands{
        {"list", CommandName::List, "list [--json] [--speed]",
         "print the device list, one line per device, as the window shows it;\n"
         "--speed reads each device's speed mode too",
         {"--json", "--speed"}, {}, InterpretList},
        {"get-speed", CommandName::GetSpeed, "get-speed DEVICE|--serial SN [--json]",
         "print the device's speed-mode byte and its meaning",
         {"--json"}, {"--serial"}, InterpretGetSpeed},
        {"set-speed", CommandName::SetSpeed, "set-speed DEVICE|--serial SN|--all full|normal [--json]",
         "write 0x80 (full speed only) or 0x00 (normal operation), then read it back;\n"
         "--all: every listed device, going on past failures",
         {"--json", "--all"}, {"--serial"}, InterpretSetSpeed},
        {"watch", CommandName::Watch, "watch --set full|normal [--count N] [--new-only] [--json]",
         "set each device as it is plugged in, and print one line for each;\n"
         "ends after N devices, or at Ctrl+C; --new-only leaves the devices\n"
         "attached at start alone",
         {"--json", "--new-only"}, {"--set", "--count"}, InterpretWatch},
        {"doctor", CommandName::Doctor, "doctor [--json]",
         "check the set-up step by step, one line per check, with what to do\n"
         "about each failure",
         {"--json"}, {}, InterpretNoDevice},
        {"setup-access", CommandName::SetupAccess, "setup-access",
         "as root: write the udev rule that gives the user at the machine\n"
         "access to the devices with the vendor IDs of TVRDEV.ini, then apply it",
         {}, {}, InterpretNoDevice},
    };
    return commands;
}

bool Contains(const std::vector<const char*>& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* each) { return name == QLatin1String(each); });
}

std::variant<Words, QString> SortWords(const CommandRow& row, const QStringList& arguments)
{
    Words words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(u"--")) {
            words.Positional.append(argument);
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (words.Flags.contains(name) || words.Values.contains(name))
            return QStringLiteral("%1 is given twice").arg(name);
        if (Contains(row.Flags, name) && equals < 0) {
            words.Flags.insert(name);
        } else if (Contains(row.Valued, name)) {
            if (equals >= 0)
                words.Values[name] = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                words.Values[name] = arguments[++i];
            else
                return QStringLiteral("%1 needs a value").arg(name);
        } else {
            return QStringLiteral("%1 takes no option '%2'").arg(QLatin1String(row.Name), argument);
        }
    }
    return words;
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
    return ParseHexDigits(digits.toStdString(), 16);
}

ParsedArguments ParseArguments(const QStringList& arguments)
{
    if (arguments.contains(u"--help") || arguments.contains(u"-h"))
        return HelpRequest{};
    if (arguments.contains(u"--version"))
        return VersionRequest{};
    if (arguments.isEmpty())
        return UsageError{QStringLiteral("no command given")};
    const auto& commands = Commands();
    const auto row = std::find_if(commands.begin(), commands.end(),
                                   [&](const CommandRow& each) { return arguments.first() == QLatin1String(each.Name); });
    if (row == commands.end() && arguments.first().startsWith(u'-'))
        return UsageError{QStringLiteral("unknown option '%1'; the command comes first").arg(arguments.first())};
    if (row == commands.end())
        return UsageError{QStringLiteral("unknown command '%1'").arg(arguments.first())};
    const auto sorted = SortWords(*row, arguments.mid(1));
    if (const auto* reason = std::get_if<QString>(&sorted))
        return UsageError{*reason};
    const Words& words = std::get<Words>(sorted);
    Invocation invocation;
    invocation.Command = row->Command;
    invocation.Json = words.Has("--json");
    if (auto reason = row->Interpret(words, invocation))
        return UsageError{*reason};
    return invocation;
}

QString UsageText()
{
    QString text;
    for (const CommandRow& row : Commands())
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       "))
                + QStringLiteral("skorvalin-cli %1\n").arg(QLatin1String(row.Usage));
    return text;
}

QString HelpText()
{
    QString text = UsageText()
                   + QStringLiteral("       skorvalin-cli --help | --version\n\n"
                                    "Lists the maker's devices and reads or sets their speed mode.\n\n");
    for (const CommandRow& row : Commands()) {
        text += QStringLiteral("  %1\n").arg(QLatin1String(row.Usage));
        for (const QString& line : QString::fromLatin1(row.Description).split(u'\n'))
            text += QStringLiteral("      %1\n").arg(line);
    }
    text += QStringLiteral(
        "\n"
        "DEVICE is the number after \"Device #\" in the list. It is the device's place\n"
        "in the list at that moment, and changes when devices come and go; scripts\n"
        "should name a device by its serial number, SN, as 16 hexadecimal digits,\n"
        "with or without the list's spaces. --json prints JSON: one document, or for\n"
        "watch one object per line.\n\n"
        "Exit status: 0 success, 1 a device failed or could not be reached, a doctor\n"
        "check failed, or the output could not be written, 2 bad arguments (no device\n"
        "is touched) or setup-access without root.\n");
    return text;
}

}  // namespace skorvalin::cli
