// skorvalin-cli: the device list and the speed mode from the command line.

#include "Commands.h"
#include "Doctor.h"
#include "SetupAccess.h"

#include "SpeedModeProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <variant>
#include <optional>

using namespace skorvalin;
using namespace skorvalin::cli;

namespace {

// Follows the reason on standard error when the arguments are bad; the longer kDescription is for
// --help.
constexpr char kUsage[] =
    "Usage: skorvalin-cli list [--json]\n"
    "       skorvalin-cli get-speed DEVICE\n"
    "       skorvalin-cli set-speed DEVICE|--all full|normal\n";

constexpr char kDescription[] =
    "Lists the maker's devices and reads or sets their speed mode.\n"
    "\n"
    "Commands:\n"
    "  list             print the device list, one line per device, as the window shows it\n"
    "  list --json      print the devices as a JSON array\n"
    "  get-speed DEVICE print the device's speed-mode byte and its meaning\n"
    "  set-speed DEVICE full|normal\n"
    "                   write 0x80 (full speed only) or 0x00 (normal operation),\n"
    "                   then read it back\n"
    "  set-speed --all full|normal\n"
    "                   the same for every listed device\n"
    "\n"
    "DEVICE is the device number shown after \"Device #\" in the list.\n"
    "Exit status: 0 success, 1 a device failed, 2 bad arguments.";

// A command line that has passed Interpret. With GetSpeed the DeviceIndex is always set; with
// SetSpeed an empty one means every listed device.
struct Invocation {
    enum class Command { List, GetSpeed, SetSpeed } What = Command::List;
    bool Json = false;
    std::optional<int> DeviceIndex;  // none with --all
    std::uint8_t SpeedMode = 0;
};

std::optional<int> DeviceIndexArgument(const QString& text)
{
    bool ok = false;
    const int index = text.toInt(&ok, 10);
    // toInt() also takes a sign and surrounding spaces, so "+5" would become 5; asking for digits
    // alone refuses it. That also rules out negative numbers, which is why only the upper bound is
    // tested below.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    // A number too large for an int clears ok, and one that fits but reaches kMaxDevices is
    // refused here.
    if (!ok || !digitsOnly || index >= kMaxDevices)
        return std::nullopt;
    return index;
}

// The invocation, or the reason it is not a valid one.
std::variant<Invocation, QString> Interpret(const QStringList& arguments, bool json, bool all)
{
    if (arguments.isEmpty())
        return QStringLiteral("no command given");
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    Invocation invocation;
    if (command == "list") {
        if (!rest.isEmpty() || all)
            return QStringLiteral("list takes no device");
        invocation.Json = json;
        return invocation;
    }
    // Stands after the list branch, so it holds for every other command, unknown ones included.
    if (json)
        return QStringLiteral("--json goes with list only");
    if (command == "get-speed") {
        if (all || rest.size() != 1)
            return QStringLiteral("get-speed takes one DEVICE");
        invocation.What = Invocation::Command::GetSpeed;
        invocation.DeviceIndex = DeviceIndexArgument(rest[0]);
        if (!invocation.DeviceIndex)
            return QStringLiteral("DEVICE must be a device number from 0 to 31, not '%1'").arg(rest[0]);
        return invocation;
    }
    if (command == "set-speed") {
        invocation.What = Invocation::Command::SetSpeed;
        // The parser has already taken --all out of the positional arguments: "set-speed --all
        // full" leaves one, "set-speed 3 full" leaves two.
        if (rest.size() != (all ? 1 : 2))
            return QStringLiteral("set-speed takes DEVICE or --all, then full or normal");
        if (!all) {
            invocation.DeviceIndex = DeviceIndexArgument(rest[0]);
            if (!invocation.DeviceIndex)
                return QStringLiteral("DEVICE must be a device number from 0 to 31, not '%1'").arg(rest[0]);
        }
        // The mode comes last in both forms, and the count checked above ensures that there is
        // one.
        const QString mode = rest.last();
        if (mode == "full")
            invocation.SpeedMode = kFullSpeedOnly;
        else if (mode == "normal")
            invocation.SpeedMode = kNormalOperation;
        else
            return QStringLiteral("the speed mode must be full or normal, not '%1'").arg(mode);
        return invocation;
    }
    return QStringLiteral("unknown command '%1'").arg(command);
}

}  // namespace

// Settles everything that needs no device first: parsing, help, version, the two commands handled
// apart and the check of the arguments. Only then is the library opened and the command run, and
// its status becomes the exit status.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("skorvalin-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKORVALIN_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list, get-speed or set-speed"),
                                 QStringLiteral("command [DEVICE|--all] [full|normal]"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("With list: print JSON."));
    const QCommandLineOption allOption(QStringLiteral("all"), QStringLiteral("With set-speed: every listed device."));
    parser.addOption(jsonOption);
    parser.addOption(allOption);
    // Since parse() is used below, these two options are only recorded, and the code has to act on
    // them itself.
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();

    // Each kind of bad argument ends here, so all of them print the usage to standard error and
    // give status 2.
    auto usageError = [&](const QString& reason) {
        err << "skorvalin-cli: " << reason << '\n' << kUsage << "Try 'skorvalin-cli --help' for more.\n";
        return int(kBadArguments);
    };
    // parse() returns on an error, where process() would print its own message and exit with 1,
    // which here means a failed device.
    if (!parser.parse(application.arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        out << parser.helpText();
        return kSucceeded;
    }
    if (parser.isSet(versionOption)) {
        out << "skorvalin-cli " << SKORVALIN_VERSION << '\n';
        return kSucceeded;
    }
    const QStringList positional = parser.positionalArguments();
    // The whole list is compared, so "doctor" with a further word or with --all falls through to
    // Interpret, which refuses it. --json is allowed and passed on.
    if (positional == QStringList{"doctor"} && !parser.isSet(allOption))
        return Doctor(parser.isSet(jsonOption), out, err);
    if (positional == QStringList{"setup-access"} && !parser.isSet(allOption) && !parser.isSet(jsonOption))
        return SetupAccess(out, err);
    const auto interpreted = Interpret(parser.positionalArguments(), parser.isSet(jsonOption), parser.isSet(allOption));
    if (const auto* reason = std::get_if<QString>(&interpreted))
        return usageError(*reason);
    // A reference into interpreted, which therefore has to live until the command has run.
    const Invocation& invocation = std::get<Invocation>(interpreted);

    // Arguments are checked before the library is opened, so a bad one reaches no device.
    const auto library = OpenDeviceLibrary([&err](const Diagnostic& diagnostic) {
        err << "skorvalin-cli: " << QString::fromStdString(diagnostic.Text) << '\n';
        // Flushed at once so that the line is seen before any wait on a device.
        err.flush();
    });
    // Commands only refers to the library and the streams. They are declared earlier and so are
    // destroyed after it.
    Commands commands(*library, LoadKnownPIDs(CataloguePath()), out, err);
    switch (invocation.What) {
    case Invocation::Command::List:
        return commands.List(invocation.Json);
    case Invocation::Command::GetSpeed:
        // Interpret yields GetSpeed only with a device index, so the optional holds one.
        return commands.GetSpeed(*invocation.DeviceIndex);
    case Invocation::Command::SetSpeed:
        // The optional goes on as it is, since SetSpeed reads an empty one as --all.
        return commands.SetSpeed(invocation.DeviceIndex, invocation.SpeedMode);
    }
    return kSucceeded;
}
