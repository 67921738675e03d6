#pragma once

#include "ReportChoice.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

namespace skorvalin::cli {

struct CommandRow;

// Which devices a command acts on: exactly one of the three.
struct DeviceChoice {
    std::optional<int> Index;           // the number after "Device #" in the list
    std::optional<std::uint64_t> Serial;
    bool All = false;

    bool operator==(const DeviceChoice&) const = default;
};

// A command line that was understood, ready to run.
struct Invocation {
    const CommandRow* Command = nullptr;  // the table's row
    bool Json = false;
    bool Speed = false;           // list: read each device's speed mode too
    DeviceChoice Device;
    std::uint8_t SpeedMode = 0;   // the byte that set-speed and watch write
    std::optional<int> Count;     // watch: end after this many devices
    bool NewOnly = false;         // watch: leave the devices attached at start alone
    bool Journal = false;         // watch: one journal entry per event
    ReportChoice Report;          // report: the journal to read and the records to count

    bool operator==(const Invocation&) const = default;
};

// Help for the program as a whole, for one command, or for `help` itself.
struct HelpRequest {
    const CommandRow* Command = nullptr;  // none: the program's
    bool OfHelp = false;  // "help help": the help command's own usage

    bool operator==(const HelpRequest&) const = default;
};
struct VersionRequest {};
struct UsageError {
    QString Reason;
    const CommandRow* Command = nullptr;  // the command whose usage to show
};

using ParsedArguments = std::variant<Invocation, HelpRequest, VersionRequest, UsageError>;

// The arguments after the program's name. Options may stand before or after
// the command; an argument "--" ends them, so that every argument after it is
// the command or one of its arguments. Everything is checked here, before any
// device is touched.
ParsedArguments ParseArguments(const QStringList& arguments);

// "Usage: skorvalin-cli list [--json] [--speed]", one line per command, or
// the one command's line.
QString UsageText(const CommandRow* command = nullptr);

// The program's help, or one command's: usage, options, exit statuses and an example.
QString HelpText(const CommandRow* command = nullptr);

// The help command's own: its usage and the commands it knows.
QString HelpCommandText();

// A serial number as 16 hexadecimal digits, or as the list line shows it, in
// four groups of four separated by single spaces.
std::optional<std::uint64_t> SerialArgument(const QString& text);

}  // namespace skorvalin::cli
