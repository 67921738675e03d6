/*
 * Turns the program's arguments into a checked invocation, a help or version request, or a usage
 * error, and builds the help texts. Parsing takes two passes: SplitArguments sorts the words
 * without knowing the command, then SortWords checks the options against the row of the command
 * found. The row's own Interpret comes last and fills in the rest of the Invocation. Parsing and
 * help both draw on CommandTable, and results point to its rows instead of copying them.
 */
#include "Arguments.h"

#include "CommandTable.h"
#include "Number.h"

#include <algorithm>
#include <vector>

namespace skorvalin::cli {

namespace {

// Gives the row's entry for an option, or null. Entries whose name does not begin with "--" are
// printed by HelpText but do not count as options here.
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
    // The command may not be known yet, so one answer has to serve all commands. An option name
    // should therefore take a value in every command that has it or in none: otherwise the flag
    // would swallow the next word, and SortWords would then refuse it.
    for (const CommandRow& row : CommandTable())
        if (const OptionRow* option = OptionOf(row, name); option && option->Value)
            return true;
    return false;
}

// Whether any command takes an option of that name.
bool IsOption(const QString& name)
{
    const auto& commands = CommandTable();
    return std::any_of(commands.begin(), commands.end(), [&](const CommandRow& row) { return OptionOf(row, name); });
}

struct Option {
    // The part before any "=": for "--x=5" the name is "--x" and Written is the whole word.
    QString Name;
    // "--x=" gives an empty string here, which is not the same as no value.
    std::optional<QString> Value;
    QString Written;  // as given, for messages
};

// The command line split into options and positional words; the reason when it cannot be.
struct Split {
    std::vector<Option> Options;
    QStringList Positional;
    bool Help = false;
    bool Version = false;
    std::optional<QString> Refusal;  // why the words cannot be split; the command may still be named
};

// Goes through the words once, from left to right. Unknown options are kept and not refused here,
// since only the command's row can tell which ones fit.
Split SplitArguments(const QStringList& arguments)
{
    Split split;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded) {
            split.Positional.append(argument);
        } else if (argument == u"--") {
            // Only the first "--" is dropped; a second one is caught by the branch above and
            // becomes a positional word.
            optionsEnded = true;
        } else if (argument == u"--help" || argument == u"-h") {
            split.Help = true;
        } else if (argument == u"--version") {
            split.Version = true;
        } else if (argument.startsWith(u"--")) {
            // Only the first "=" divides the word, so "--x=a=b" has the value "a=b".
            const qsizetype equals = argument.indexOf(u'=');
            Option option{equals < 0 ? argument : argument.left(equals), std::nullopt, argument};
            if (equals >= 0)
                option.Value = argument.mid(equals + 1);
            else if (TakesValue(option.Name) && i + 1 < arguments.size())
                option.Value = arguments[++i];
            else if (TakesValue(option.Name))
                split.Refusal = QStringLiteral("%1 needs a value").arg(option.Name);
            split.Options.push_back(std::move(option));
        } else {
            // Words with a single dash other than -h land here too, so "-1" is positional.
            split.Positional.append(argument);
        }
    }
    return split;
}

// Gives the words sorted by kind, or the reason for refusing them. The caller must have dealt with
// split.Refusal first: that is what ensures that an option that takes a value has one when it is
// dereferenced below.
std::variant<Words, QString> SortWords(const CommandRow& row, const Split& split)
{
    Words words;
    // The first positional word is the command itself.
    words.Positional = split.Positional.mid(1);
    for (const Option& option : split.Options) {
        const OptionRow* known = OptionOf(row, option.Name);
        // Refuses an option that the command lacks as well as a flag given a value, such as
        // "--json=1" where --json is a flag.
        if (!known || (!known->Value && option.Value))
            return QStringLiteral("%1 takes no option '%2'").arg(QLatin1String(row.Name), option.Written);
        // Repeated values are gathered in order and skip the check for doubles below. A repeatable
        // option must be one that takes a value, since the value is read here without a test.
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
    // The caller has seen that word 0 is "help", so the topic is word 1.
    const QString& topic = split.Positional[1];
    const CommandRow* row = FindCommand(topic);
    if (!row && topic != u"help")
        return UsageError{QStringLiteral("there is no command '%1' to help with").arg(topic)};
    if (split.Positional.size() > 2)
        return UsageError{QStringLiteral("help takes one command, not '%1'").arg(split.Positional[2]), row};
    // Without a row the topic can only be "help" here, as any other unknown word was refused
    // above; "help help" thus asks for the help command's own text.
    return HelpRequest{row, !row};
}

// Puts `width` blanks before each line and a line break after it: "a\nb" with 2 gives "  a\n
// b\n". A text that itself ends in a line break would gain a line of blanks, and the text is read
// as Latin-1.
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
    // Sixteen digits and three blanks make 19 characters, with the blanks at 4, 9 and 14. A
    // further blank elsewhere is removed too, which leaves fewer than 16 characters for
    // ReadHexDigits.
    if (text.size() == 19) {
        for (const int blank : {4, 9, 14})
            if (text[blank] != u' ')
                return std::nullopt;
        digits.remove(u' ');
    }
    return ReadHexDigits(digits.toStdString(), 16);
}

// The order of the checks decides which answer wins: a missing option value comes before --help,
// --help before --version, and both before any complaint about the command or its options.
ParsedArguments ParseArguments(const QStringList& arguments)
{
    const Split split = SplitArguments(arguments);
    // An empty string when there is no positional word, so the comparisons with "help" below need
    // no check of their own.
    const QString first = split.Positional.value(0);
    const CommandRow* row = split.Positional.isEmpty() ? nullptr : FindCommand(first);
    if (split.Refusal)
        return UsageError{*split.Refusal, row};
    // "list --help" gives that command's help and "help --help" the help command's own; with no
    // command or an unknown one it is the program's help.
    if (split.Help)
        return HelpRequest{row, !row && first == u"help"};
    if (split.Version) {
        // Counts the raw arguments, so even a second --version or a "--" is refused.
        if (arguments.size() > 1)
            return UsageError{QStringLiteral("--version takes no other argument")};
        return VersionRequest{};
    }
    if (first == u"help")
        return ParseHelpCommand(split);
    // Without a command there is no row to check against, so an option that no command has is
    // reported as unknown, and a known one as lacking its command.
    if (split.Positional.isEmpty() && !split.Options.empty() && !IsOption(split.Options.front().Name))
        return UsageError{QStringLiteral("unknown option '%1'").arg(split.Options.front().Written)};
    if (split.Positional.isEmpty())
        return UsageError{split.Options.empty() ? QStringLiteral("no command given")
                                                : QStringLiteral("no command given for '%1'").arg(split.Options.front().Written)};
    if (!row)
        return UsageError{QStringLiteral("unknown command '%1'").arg(first)};
    const auto sorted = SortWords(*row, split);
    if (const auto* reason = std::get_if<QString>(&sorted))
        return UsageError{*reason, row};
    const Words& words = std::get<Words>(sorted);
    Invocation invocation;
    invocation.Command = row;
    invocation.Json = words.Has("--json");
    // Runs last, on words already checked against the row. It fills in the invocation in place and
    // returns a reason only when it refuses the words.
    if (auto reason = row->Interpret(words, invocation))
        return UsageError{*reason, row};
    return invocation;
}

QString UsageText(const CommandRow* command)
{
    QString text;
    for (const CommandRow& row : CommandTable())
        if (!command || &row == command)
            text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("       "))
                    + QStringLiteral("skorvalin-cli %1\n").arg(QLatin1String(row.Usage));
    return text;
}

QString HelpText(const CommandRow* command)
{
    if (command) {
        const CommandRow& row = *command;
        QString text = UsageText(command) + u'\n' + QString::fromLatin1(row.Summary) + QStringLiteral("\n\nOptions:\n");
        for (const OptionRow& option : row.Options) {
            const QString name = QLatin1String(option.Name) + (option.Value ? u' ' + QLatin1String(option.Value) : QString());
            text += QStringLiteral("  %1\n").arg(name) + Indented(option.Help, 6);
        }
        // --help is added by hand because SplitArguments takes it before any row's options are
        // looked at.
        text += QStringLiteral("  --help\n      show this help\n\nExit status:\n") + Indented(row.ExitStatus, 2)
                + QStringLiteral("\nExample:\n")
                + Indented(row.Example, 2);
        return text;
    }
    // The help command has its own line here, as it is handled apart from the table; its seven
    // blanks line it up with the usage lines above.
    QString text = UsageText()
                   + QStringLiteral("       skorvalin-cli help [COMMAND] | COMMAND --help | --version\n\n"
                                    "Lists the maker's devices and reads or sets their speed mode; sums up\n"
                                    "what the stations of a line set.\n\n");
    for (const CommandRow& row : CommandTable())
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

// Lists the names from the table, so a new command shows up here without a change to this text.
QString HelpCommandText()
{
    QStringList commands;
    for (const CommandRow& row : CommandTable())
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
