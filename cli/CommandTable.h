#pragma once

#include "Backend.h"
#include "Diagnostics.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace skorvalin::cli {

struct Invocation;

using LibraryOpener = std::function<std::unique_ptr<DeviceLibrary>(DiagnosticSink)>;

// What the command line holds besides the command's name, sorted by kind.
struct Words {
    QStringList Positional;
    std::map<QString, QString> Values;     // options with a value, by name
    std::map<QString, QStringList> Lists;  // options that may be given more than once, by name
    std::set<QString> Flags;

    bool Has(const char* name) const
    {
        return Flags.contains(QLatin1String(name)) || Values.contains(QLatin1String(name))
               || Lists.contains(QLatin1String(name));
    }
    QString Value(const char* name) const { return Values.at(QLatin1String(name)); }
};

// What a command runs with: its streams, and the device library, opened only
// by the commands that touch devices.
struct CommandContext {
    QTextStream& Out;
    QTextStream& Err;
    const LibraryOpener& OpenLibrary;
};

struct OptionRow {
    const char* Name;   // "--serial", or "DEVICE" for an argument that help explains
    const char* Value;  // "SN" for an option with a value; null for one without
    const char* Help;
    bool Repeatable = false;  // each value is kept
};

// One row per command, and the only list of them: the parser, both helps,
// the usage lines and the program's dispatch all read it, and the man page's
// synopsis and the completions are checked against it.
struct CommandRow {
    const char* Name;
    const char* Usage;        // after the program's name
    const char* Summary;      // what it does, for both helps
    std::vector<OptionRow> Options;
    const char* ExitStatus;   // the statuses it ends with, one per line
    const char* Example;
    // Fills the invocation from the words; the reason when they are refused.
    std::optional<QString> (*Interpret)(const Words& words, Invocation& invocation);
    // Runs the command, once the whole command line was understood; its exit status.
    int (*Run)(const Invocation& invocation, CommandContext& context);
};

const std::vector<CommandRow>& CommandTable();

// The command of that name; null when there is none.
const CommandRow* FindCommand(const QString& name);

}  // namespace skorvalin::cli
