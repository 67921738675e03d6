/*
 * Checks how skorvalin-cli understands its command line and what it prints when it refuses one.
 * Accepted lines and help requests are compared as the value ParseArguments returns. Refused lines
 * go through RunProgram with a factory that notes whether the device library was asked for, so
 * that status, both output streams and the usage text are checked together. The last tests hold
 * the command table, usage texts and help texts against one another, so a command or option
 * changed in one place has to be changed in the others.
 */
#include "Arguments.h"
#include "CommandTable.h"
#include "ExitStatus.h"
#include "Program.h"
#include "support/CaseName.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace skorvalin::cli;

namespace {

// Reports a name that is not in the table and then returns null. EXPECT is used because ASSERT
// returns without a value and so cannot stand in a function that returns one.
const CommandRow* Row(const char* name)
{
    const CommandRow* row = FindCommand(QString::fromLatin1(name));
    EXPECT_TRUE(row) << name;
    return row;
}

// Starts from a default Invocation with only the command filled in, so that a row states just the
// fields its arguments are to change.
Invocation Make(const char* command, auto&& change)
{
    Invocation invocation;
    invocation.Command = Row(command);
    change(invocation);
    return invocation;
}

struct ParseCase {
    const char* What;
    QStringList Arguments;
    Invocation Expected;
};

// The table holds only lines that must be accepted; help and version requests have their own in
// Help.
class Understood : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Understood, AsTheInvocationMeant)
{
    const ParsedArguments parsed = ParseArguments(GetParam().Arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    // The message reads error only when the assertion fails, and it fails exactly when error is
    // not null.
    ASSERT_FALSE(error) << error->Reason.toStdString();
    // No usage error does not yet mean an invocation: a help or version request is also possible,
    // and std::get would throw on it.
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
    EXPECT_TRUE(std::get<Invocation>(parsed) == GetParam().Expected);
}

// Has each hexadecimal digit once, so a digit lost or swapped in parsing changes the value.
constexpr std::uint64_t kSerial = 0x0123456789ABCDEF;

// Rows that differ only in spelling share an expectation: a serial number in lower case, in groups
// of four as list prints it, or joined to --serial by an equals sign gives kSerial each time.
// Options may stand before, between or after the other words, so the command is not always the
// first argument. The mode words become the byte to write, full 0x80 and normal 0x00.
INSTANTIATE_TEST_SUITE_P(Commands, Understood, ::testing::Values(
    ParseCase{"list", {"list"}, Make("list", [](Invocation&) {})},
    ParseCase{"list json speed", {"list", "--speed", "--json"}, Make("list", [](Invocation& i) { i.Json = i.Speed = true; })},
    ParseCase{"get by index", {"get-speed", "31"}, Make("get-speed", [](Invocation& i) { i.Device.Index = 31; })},
    ParseCase{"get by serial", {"get-speed", "--serial", "0123456789abcdef", "--json"},
              Make("get-speed", [](Invocation& i) { i.Device.Serial = kSerial; i.Json = true; })},
    ParseCase{"set by index normal", {"set-speed", "0", "normal"},
              Make("set-speed", [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x00; })},
    ParseCase{"set by serial as listed", {"set-speed", "--serial", "0123 4567 89AB CDEF", "full"},
              Make("set-speed", [](Invocation& i) { i.Device.Serial = kSerial; i.SpeedMode = 0x80; })},
    ParseCase{"set serial with equals", {"set-speed", "--serial=0123456789ABCDEF", "full"},
              Make("set-speed", [](Invocation& i) { i.Device.Serial = kSerial; i.SpeedMode = 0x80; })},
    ParseCase{"set all json", {"set-speed", "--all", "full", "--json"},
              Make("set-speed", [](Invocation& i) { i.Device.All = true; i.SpeedMode = 0x80; i.Json = true; })},
    ParseCase{"option between the positional arguments", {"set-speed", "0", "--json", "full"},
              Make("set-speed", [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x80; i.Json = true; })},
    // "--" ends the options, wherever it stands; what follows is positional.
    ParseCase{"leading double dash", {"--", "set-speed", "0", "full"},
              Make("set-speed", [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x80; })},
    ParseCase{"double dash after options", {"--json", "set-speed", "--", "0", "normal"},
              Make("set-speed", [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x00; i.Json = true; })},
    ParseCase{"watch", {"watch", "--set", "full"}, Make("watch", [](Invocation& i) { i.SpeedMode = 0x80; })},
    ParseCase{"watch all options", {"watch", "--json", "--new-only", "--count=3", "--set=normal", "--journal"},
              Make("watch", [](Invocation& i) {
                  i.Json = i.NewOnly = i.Journal = true;
                  // Given as --count=3, while a later row gives --count 2 as two arguments; both
                  // forms have to yield a number.
                  i.Count = 3;
                  i.SpeedMode = 0x00;
              })},
    ParseCase{"options before the command", {"--json", "list"}, Make("list", [](Invocation& i) { i.Json = true; })},
    ParseCase{"valued options before the command", {"--set", "full", "--count", "2", "watch"},
              Make("watch", [](Invocation& i) { i.SpeedMode = 0x80; i.Count = 2; })},
    ParseCase{"serial before the command", {"--serial", "0123456789abcdef", "get-speed"},
              Make("get-speed", [](Invocation& i) { i.Device.Serial = kSerial; })},
    ParseCase{"doctor", {"doctor"}, Make("doctor", [](Invocation&) {})},
    ParseCase{"doctor json", {"doctor", "--json"}, Make("doctor", [](Invocation& i) { i.Json = true; })},
    ParseCase{"setup-access", {"setup-access"}, Make("setup-access", [](Invocation&) {})},
    ParseCase{"report of the local journal", {"report"}, Make("report", [](Invocation&) {})},
    ParseCase{"report of a folder in a time", {"report", "--directory", "/r", "--since", "2025-03-04 08:00 UTC",
                                               "--until=@1741093200", "--json"},
              Make("report", [](Invocation& i) {
                  i.Report.Source.Directory = "/r";
                  // Times are kept in microseconds since the epoch: the --since time is 1741075200
                  // seconds, here with six more zeros. The @ form of --until gives the seconds
                  // directly, 1741093200, which is 18,000 seconds or five hours later.
                  i.Report.Scope.Since = 1741075200000000;
                  i.Report.Scope.Until = 1741093200000000;
                  i.Json = true;
              })},
    // As a shell gives a pattern: the files after --file.
    ParseCase{"report of files and stations", {"report", "--station", "s1", "--file", "a.journal", "b.journal",
                                               "--station=s2", "--file", "c.journal", "--csv"},
              Make("report", [](Invocation& i) {
                  // Each --file takes one value, so b.journal is a loose word. The option values
                  // come first in their order, a and c, and the loose words are added behind them,
                  // which puts b last although it was typed second.
                  i.Report.Source.Files = QStringList{"a.journal", "c.journal", "b.journal"};
                  i.Report.Scope.Stations = QStringList{"s1", "s2"};
                  i.Report.Csv = true;
              })}),
    skorvalin::test::CaseName());

struct RefusedCase {
    const char* What;
    QStringList Arguments;
    const char* Reason;   // a part of the message's first line, naming what is wrong
    const char* Command;  // the command whose usage follows; none: every command's
};

// Unlike Understood, this runs the whole program, because the message and the exit status are made
// after parsing.
class Refused : public ::testing::TestWithParam<RefusedCase> {};

// A refused command line does nothing: status 2 before the device library
// is opened, nothing on standard output, and on standard error one line
// naming what is wrong, then the usage of the command meant as the table
// gives it (every command's when none is meant), and where to read more.
TEST_P(Refused, WithStatusTwoTheReasonAndTheUsageOfTheCommandMeant)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    bool opened = false;
    // A refused line must not get as far as calling this, so the empty pointer it returns is not
    // expected to be used.
    const int status = RunProgram(GetParam().Arguments, out, err, [&](skorvalin::DiagnosticSink) {
        opened = true;
        return std::unique_ptr<skorvalin::DeviceLibrary>();
    });
    out.flush();
    err.flush();
    EXPECT_EQ(status, kRefused);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(outText.isEmpty()) << outText.toStdString();
    // The first line without its line feed; the last check below counts on that when it skips
    // size() + 1 characters.
    const QString reason = errText.section(u'\n', 0, 0);
    EXPECT_TRUE(reason.startsWith(QLatin1String("skorvalin-cli: "))) << errText.toStdString();
    EXPECT_TRUE(reason.contains(QLatin1String(GetParam().Reason))) << errText.toStdString();
    // Stays null when the row names no command, and UsageText then gives the usage of every
    // command.
    const CommandRow* meant = GetParam().Command ? Row(GetParam().Command) : nullptr;
    const QString usage = UsageText(meant);
    // The usage of every command begins with that of list, hence the fallback word.
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Usage: skorvalin-cli %1").arg(GetParam().Command ? GetParam().Command : "list")))
        << usage.toStdString();
    // The hint depends on the command too: help set-speed for a mistake in set-speed, --help when
    // no command is known.
    const QString more = meant ? QStringLiteral("help ") + QLatin1String(meant->Name) : QStringLiteral("--help");
    // The rest of the output is compared as a whole, so one more line, or a second reason, fails
    // the test.
    EXPECT_EQ(errText.mid(reason.size() + 1), usage + "Try 'skorvalin-cli " + more + "' for more.\n");
}

// The message belongs to the command even if the mistake comes first: --jsn list is refused as
// list's. An option takes the next argument whatever it is, so --serial -- 0 has the serial number
// '--'. With --all or --serial the device is already chosen, so in --all 0 full the 0 is a word
// too many and the reason speaks of full or normal. A device is a plain number from 0 to 31: 32,
// +0 and 007 are refused alike.
INSTANTIATE_TEST_SUITE_P(Arguments, Refused, ::testing::Values(
    RefusedCase{"no command", {}, "no command", nullptr},
    RefusedCase{"unknown command", {"flash"}, "unknown command 'flash'", nullptr},
    RefusedCase{"option without a command", {"--json"}, "no command given for '--json'", nullptr},
    RefusedCase{"help all", {"--help-all"}, "unknown option '--help-all'", nullptr},
    RefusedCase{"misspelt version", {"--verison"}, "unknown option '--verison'", nullptr},
    RefusedCase{"misspelt option before a command", {"--jsn", "list"}, "list takes no option '--jsn'", "list"},
    RefusedCase{"bad speed mode", {"set-speed", "0", "fast"}, "the speed mode must be full or normal, not 'fast'", "set-speed"},
    RefusedCase{"short serial number", {"get-speed", "--serial", "12"},
                "the serial number must be 16 hexadecimal digits, not '12'", "get-speed"},
    RefusedCase{"list with a word", {"list", "now"}, "list takes no argument 'now'", "list"},
    RefusedCase{"unknown option", {"list", "--fast"}, "--fast", "list"},
    RefusedCase{"list with a device", {"list", "0"}, "takes no argument '0'", "list"},
    RefusedCase{"json twice", {"list", "--json", "--json"}, "twice", "list"},
    RefusedCase{"speed with get-speed", {"get-speed", "0", "--speed"}, "--speed", "get-speed"},
    RefusedCase{"get-speed without device", {"get-speed"}, "DEVICE", "get-speed"},
    RefusedCase{"get-speed with all", {"get-speed", "--all"}, "--all", "get-speed"},
    RefusedCase{"get-speed two devices", {"get-speed", "0", "1"}, "one DEVICE", "get-speed"},
    RefusedCase{"device not a number", {"set-speed", "zero", "full"}, "'zero'", "set-speed"},
    RefusedCase{"negative device", {"set-speed", "-1", "full"}, "'-1'", "set-speed"},
    RefusedCase{"device beyond 31", {"set-speed", "32", "full"}, "'32'", "set-speed"},
    RefusedCase{"device with a sign", {"set-speed", "+0", "full"}, "'+0'", "set-speed"},
    RefusedCase{"device with zeros", {"set-speed", "007", "full"}, "'007'", "set-speed"},
    RefusedCase{"unknown mode", {"set-speed", "0", "fast"}, "'fast'", "set-speed"},
    RefusedCase{"missing mode", {"set-speed", "0"}, "full or normal", "set-speed"},
    RefusedCase{"device and all", {"set-speed", "--all", "0", "full"}, "full or normal", "set-speed"},
    RefusedCase{"serial and all", {"set-speed", "--all", "--serial", "0123456789ABCDEF", "full"}, "not two", "set-speed"},
    RefusedCase{"serial and device", {"set-speed", "--serial", "0123456789ABCDEF", "0", "full"}, "full or normal", "set-speed"},
    RefusedCase{"serial without value", {"set-speed", "full", "--serial"}, "needs a value", "set-speed"},
    RefusedCase{"serial of fifteen digits", {"get-speed", "--serial", "0123456789ABCDE"}, "16 hexadecimal", "get-speed"},
    RefusedCase{"serial not hexadecimal", {"get-speed", "--serial", "0123456789ABCDEG"}, "16 hexadecimal", "get-speed"},
    RefusedCase{"serial badly spaced", {"get-speed", "--serial", "01234 567 89AB CDEF"}, "16 hexadecimal", "get-speed"},
    RefusedCase{"extra argument", {"set-speed", "0", "full", "now"}, "full or normal", "set-speed"},
    RefusedCase{"watch without mode", {"watch"}, "--set", "watch"},
    RefusedCase{"watch with a device", {"watch", "0", "--set", "full"}, "no device", "watch"},
    RefusedCase{"watch count zero", {"watch", "--set", "full", "--count", "0"}, "'0'", "watch"},
    RefusedCase{"watch count negative", {"watch", "--set", "full", "--count=-2"}, "'-2'", "watch"},
    RefusedCase{"watch count not a number", {"watch", "--set", "full", "--count", "many"}, "'many'", "watch"},
    RefusedCase{"watch all", {"watch", "--set", "full", "--all"}, "--all", "watch"},
    RefusedCase{"doctor with a device", {"doctor", "0"}, "takes no argument '0'", "doctor"},
    RefusedCase{"setup-access with an extra argument", {"setup-access", "now"}, "setup-access takes no argument 'now'", "setup-access"},
    RefusedCase{"setup-access with json", {"setup-access", "--json"}, "'--json'", "setup-access"},
    RefusedCase{"only a double dash", {"--"}, "no command given", nullptr},
    RefusedCase{"option after a double dash", {"list", "--", "--json"}, "list takes no argument '--json'", "list"},
    RefusedCase{"help after a double dash", {"list", "--", "--help"}, "list takes no argument '--help'", "list"},
    RefusedCase{"double dash as a value", {"get-speed", "--serial", "--", "0"}, "16 hexadecimal digits, not '--'", "get-speed"},
    RefusedCase{"journal with list", {"list", "--journal"}, "'--journal'", "list"},
    RefusedCase{"version with more", {"--version", "extra"}, "--version takes no other argument", nullptr},
    RefusedCase{"help for no command", {"help", "flash"}, "no command 'flash'", nullptr},
    RefusedCase{"help for two commands", {"help", "list", "watch"}, "'watch'", "list"},
    RefusedCase{"help of help and more", {"help", "help", "list"}, "help takes one command, not 'list'", nullptr},
    RefusedCase{"flag with a value", {"list", "--json=yes"}, "'--json=yes'", "list"},
    RefusedCase{"report with an argument", {"report", "x.journal"}, "journal files follow --file", "report"},
    RefusedCase{"report of a folder and files", {"report", "--directory", "/r", "--file", "a.journal"}, "not both", "report"},
    RefusedCase{"report in JSON and CSV", {"report", "--json", "--csv"}, "not both", "report"},
    RefusedCase{"report since no time", {"report", "--since", "the start of the shift"}, "'the start of the shift'", "report"},
    RefusedCase{"report until a time in another form", {"report", "--until", "2025-03-04T12:00:00"}, "journalctl", "report"},
    RefusedCase{"report since after until", {"report", "--since", "today", "--until", "yesterday"}, "after --until", "report"},
    RefusedCase{"report of no station", {"report", "--station="}, "--station", "report"},
    RefusedCase{"report directory twice", {"report", "--directory", "/a", "--directory", "/b"}, "twice", "report"},
    RefusedCase{"station with list", {"list", "--station", "s1"}, "'--station'", "list"}), skorvalin::test::CaseName());

struct HelpCase {
    const char* What;
    QStringList Arguments;
    // The whole variant, so that a row can expect a version request as well as help.
    ParsedArguments Expected;
};

class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, IsForTheCommandNamed)
{
    const ParsedArguments parsed = ParseArguments(GetParam().Arguments);
    // Both sides must hold the same alternative before std::get is used on Expected. For a version
    // request this is the entire check, as there is nothing more in it to compare.
    ASSERT_EQ(parsed.index(), GetParam().Expected.index());
    if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
        // Compares addresses, so the parser has to return the row of the command table itself and
        // not a copy.
        EXPECT_EQ(help->Command, std::get<HelpRequest>(GetParam().Expected).Command);
        EXPECT_EQ(help->OfHelp, std::get<HelpRequest>(GetParam().Expected).OfHelp);
    }
}

// A HelpRequest without a command asks for the program's help. Help about help has no command
// either and is told apart by the flag alone.
INSTANTIATE_TEST_SUITE_P(Requests, Help, ::testing::Values(
    HelpCase{"program", {"--help"}, HelpRequest{}},
    HelpCase{"program by command", {"help"}, HelpRequest{}},
    HelpCase{"command", {"set-speed", "-h"}, HelpRequest{Row("set-speed")}},
    HelpCase{"command with its arguments", {"set-speed", "0", "--help"}, HelpRequest{Row("set-speed")}},
    HelpCase{"help first", {"--help", "doctor"}, HelpRequest{Row("doctor")}},
    HelpCase{"help command", {"help", "setup-access"}, HelpRequest{Row("setup-access")}},
    HelpCase{"help of help", {"help", "help"}, HelpRequest{nullptr, true}},
    HelpCase{"help option of help", {"help", "--help"}, HelpRequest{nullptr, true}},
    HelpCase{"help command after a double dash", {"--", "help", "list"}, HelpRequest{Row("list")}},
    HelpCase{"version", {"--version"}, VersionRequest{}}), skorvalin::test::CaseName());

// Every row of the table is in the program's help, with its usage and summary.
TEST(HelpText, NamesEveryCommandAndOnlyOptionsThatWork)
{
    const QString help = HelpText();
    for (const CommandRow& row : CommandTable()) {
        // The line feed in the pattern ties the usage to the end of its line, so a usage that
        // continues with something else does not match.
        EXPECT_TRUE(help.contains(QStringLiteral("skorvalin-cli %1\n").arg(QLatin1String(row.Usage)))) << row.Name;
        // The name has to stand alone on a line, indented by two spaces. Its appearance within a
        // usage or an example does not count.
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1\n").arg(QLatin1String(row.Name)))) << row.Name;
    }
    // Refused above as an unknown option, so the help must not offer it.
    EXPECT_FALSE(help.contains(QLatin1String("--help-all")));
    EXPECT_TRUE(UsageText().startsWith(QLatin1String("Usage: skorvalin-cli list")));
}

TEST(HelpText, OfEachCommandGivesItsUsageOptionsExitStatusAndAnExample)
{
    for (const CommandRow& row : CommandTable()) {
        // Passing a row gives that command's own help; without one, HelpText gives the program's.
        const QString help = HelpText(&row);
        const QString word = QLatin1String(row.Name);
        EXPECT_TRUE(help.startsWith("Usage: skorvalin-cli " + word)) << help.toStdString();
        // The exit status part must explain at least 0 and 2, success and a refused command line.
        for (const char* part : {"\nOptions:\n", "\nExit status:\n  0  ", "\n  2  ", "\nExample:\n  "})
            EXPECT_TRUE(help.contains(QLatin1String(part))) << word.toStdString() << ": " << part;
        // Looks only behind the word Example:, since the usage line at the top already contains
        // the command and would satisfy the search by itself.
        EXPECT_TRUE(help.section("Example:", 1).contains("skorvalin-cli " + word)) << help.toStdString();
        // Every option the command takes is explained, and every option explained is in its usage, as spelled there.
        for (const QString& option : UsageText(&row).split(QRegularExpression("[ |\\[\\]]+")))
            if (option.startsWith("--")) {
                // The split cuts the usage at spaces, bars and brackets, so [--json] yields
                // --json. The line feed and indent then require the option to begin a line of the
                // help.
                EXPECT_TRUE(help.contains("\n  " + option)) << word.toStdString() << ": " << option.toStdString();
            }
        // The opposite direction: from the options of the row back to the usage.
        for (const OptionRow& option : row.Options) {
            // An option with a value is spelled with the value's placeholder after a space, and
            // the usage must show the same placeholder.
            const QString spelled = QLatin1String(option.Name) + (option.Value ? u' ' + QLatin1String(option.Value) : QString());
            // An entry whose name has no leading dash is not looked for in the usage.
            if (spelled.startsWith(u'-')) {
                EXPECT_TRUE(QLatin1String(row.Usage).contains(spelled)) << word.toStdString() << ": " << spelled.toStdString();
            }
        }
    }
}

TEST(HelpOfHelp, GivesItsOwnUsageAndSucceeds)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // Gives no device library, so the help has to succeed without one.
    const int status = RunProgram({"help", "help"}, out, err, [](skorvalin::DiagnosticSink) {
        return std::unique_ptr<skorvalin::DeviceLibrary>();
    });
    out.flush();
    err.flush();
    EXPECT_EQ(status, kSucceeded) << errText.toStdString();
    EXPECT_TRUE(outText.startsWith(QLatin1String("Usage: skorvalin-cli help [COMMAND]\n"))) << outText.toStdString();
    // The name of a command shows that the text says what can follow help.
    EXPECT_TRUE(outText.contains(QLatin1String("setup-access"))) << outText.toStdString();
    EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
}

}  // namespace
