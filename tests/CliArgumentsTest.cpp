#include "Arguments.h"
#include "ExitStatus.h"
#include "Program.h"
#include "support/CaseName.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace skorvalin::cli;

namespace {

Invocation Make(CommandName command, auto&& change)
{
    Invocation invocation;
    invocation.Command = command;
    change(invocation);
    return invocation;
}

struct ParseCase {
    const char* What;
    QStringList Arguments;
    Invocation Expected;
};

class Understood : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Understood, AsTheInvocationMeant)
{
    const ParsedArguments parsed = ParseArguments(GetParam().Arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_FALSE(error) << error->Reason.toStdString();
    ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
    EXPECT_TRUE(std::get<Invocation>(parsed) == GetParam().Expected);
}

constexpr std::uint64_t kSerial = 0x0123456789ABCDEF;

INSTANTIATE_TEST_SUITE_P(Commands, Understood, ::testing::Values(
    ParseCase{"list", {"list"}, Make(CommandName::List, [](Invocation&) {})},
    ParseCase{"list json speed", {"list", "--speed", "--json"}, Make(CommandName::List, [](Invocation& i) { i.Json = i.Speed = true; })},
    ParseCase{"get by index", {"get-speed", "31"}, Make(CommandName::GetSpeed, [](Invocation& i) { i.Device.Index = 31; })},
    ParseCase{"get by serial", {"get-speed", "--serial", "0123456789abcdef", "--json"},
              Make(CommandName::GetSpeed, [](Invocation& i) { i.Device.Serial = kSerial; i.Json = true; })},
    ParseCase{"set by index normal", {"set-speed", "0", "normal"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x00; })},
    ParseCase{"set by serial as listed", {"set-speed", "--serial", "0123 4567 89AB CDEF", "full"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.Serial = kSerial; i.SpeedMode = 0x80; })},
    ParseCase{"set serial with equals", {"set-speed", "--serial=0123456789ABCDEF", "full"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.Serial = kSerial; i.SpeedMode = 0x80; })},
    ParseCase{"set all json", {"set-speed", "--all", "full", "--json"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.All = true; i.SpeedMode = 0x80; i.Json = true; })},
    ParseCase{"option between the positional arguments", {"set-speed", "0", "--json", "full"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x80; i.Json = true; })},
    // "--" ends the options, wherever it stands; what follows is positional.
    ParseCase{"leading double dash", {"--", "set-speed", "0", "full"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x80; })},
    ParseCase{"double dash after options", {"--json", "set-speed", "--", "0", "normal"},
              Make(CommandName::SetSpeed, [](Invocation& i) { i.Device.Index = 0; i.SpeedMode = 0x00; i.Json = true; })},
    ParseCase{"watch", {"watch", "--set", "full"}, Make(CommandName::Watch, [](Invocation& i) { i.SpeedMode = 0x80; })},
    ParseCase{"watch all options", {"watch", "--json", "--new-only", "--count=3", "--set=normal", "--journal"},
              Make(CommandName::Watch, [](Invocation& i) {
                  i.Json = i.NewOnly = i.Journal = true;
                  i.Count = 3;
                  i.SpeedMode = 0x00;
              })},
    ParseCase{"options before the command", {"--json", "list"}, Make(CommandName::List, [](Invocation& i) { i.Json = true; })},
    ParseCase{"valued options before the command", {"--set", "full", "--count", "2", "watch"},
              Make(CommandName::Watch, [](Invocation& i) { i.SpeedMode = 0x80; i.Count = 2; })},
    ParseCase{"serial before the command", {"--serial", "0123456789abcdef", "get-speed"},
              Make(CommandName::GetSpeed, [](Invocation& i) { i.Device.Serial = kSerial; })},
    ParseCase{"doctor", {"doctor"}, Make(CommandName::Doctor, [](Invocation&) {})},
    ParseCase{"doctor json", {"doctor", "--json"}, Make(CommandName::Doctor, [](Invocation& i) { i.Json = true; })},
    ParseCase{"setup-access", {"setup-access"}, Make(CommandName::SetupAccess, [](Invocation&) {})},
    ParseCase{"report of the local journal", {"report"}, Make(CommandName::Report, [](Invocation&) {})},
    ParseCase{"report of a folder in a time", {"report", "--directory", "/r", "--since", "2025-03-04 08:00 UTC",
                                               "--until=@1741093200", "--json"},
              Make(CommandName::Report, [](Invocation& i) {
                  i.Report.Source.Directory = "/r";
                  i.Report.Scope.Since = 1741075200000000;
                  i.Report.Scope.Until = 1741093200000000;
                  i.Json = true;
              })},
    // As a shell gives a pattern: the files after --file.
    ParseCase{"report of files and stations", {"report", "--station", "s1", "--file", "a.journal", "b.journal",
                                               "--station=s2", "--file", "c.journal", "--csv"},
              Make(CommandName::Report, [](Invocation& i) {
                  i.Report.Source.Files = QStringList{"a.journal", "c.journal", "b.journal"};
                  i.Report.Scope.Stations = QStringList{"s1", "s2"};
                  i.Report.Csv = true;
              })}),
    skorvalin::test::CaseName());

struct RefusedCase {
    const char* What;
    QStringList Arguments;
    const char* Reason;  // a part of the message
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithAReason)
{
    const ParsedArguments parsed = ParseArguments(GetParam().Arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->Reason.contains(QLatin1String(GetParam().Reason))) << error->Reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arguments, Refused, ::testing::Values(
    RefusedCase{"no command", {}, "no command"},
    RefusedCase{"unknown command", {"flash"}, "unknown command 'flash'"},
    RefusedCase{"option without a command", {"--json"}, "no command given for '--json'"},
    RefusedCase{"help all", {"--help-all"}, "'--help-all'"},
    RefusedCase{"unknown option", {"list", "--fast"}, "--fast"},
    RefusedCase{"list with a device", {"list", "0"}, "takes no argument '0'"},
    RefusedCase{"json twice", {"list", "--json", "--json"}, "twice"},
    RefusedCase{"speed with get-speed", {"get-speed", "0", "--speed"}, "--speed"},
    RefusedCase{"get-speed without device", {"get-speed"}, "DEVICE"},
    RefusedCase{"get-speed with all", {"get-speed", "--all"}, "--all"},
    RefusedCase{"get-speed two devices", {"get-speed", "0", "1"}, "one DEVICE"},
    RefusedCase{"device not a number", {"set-speed", "zero", "full"}, "'zero'"},
    RefusedCase{"negative device", {"set-speed", "-1", "full"}, "'-1'"},
    RefusedCase{"device beyond 31", {"set-speed", "32", "full"}, "'32'"},
    RefusedCase{"device with a sign", {"set-speed", "+0", "full"}, "'+0'"},
    RefusedCase{"device with zeros", {"set-speed", "007", "full"}, "'007'"},
    RefusedCase{"unknown mode", {"set-speed", "0", "fast"}, "'fast'"},
    RefusedCase{"missing mode", {"set-speed", "0"}, "full or normal"},
    RefusedCase{"device and all", {"set-speed", "--all", "0", "full"}, "full or normal"},
    RefusedCase{"serial and all", {"set-speed", "--all", "--serial", "0123456789ABCDEF", "full"}, "not two"},
    RefusedCase{"serial and device", {"set-speed", "--serial", "0123456789ABCDEF", "0", "full"}, "full or normal"},
    RefusedCase{"serial without value", {"set-speed", "full", "--serial"}, "needs a value"},
    RefusedCase{"serial of fifteen digits", {"get-speed", "--serial", "0123456789ABCDE"}, "16 hexadecimal"},
    RefusedCase{"serial not hexadecimal", {"get-speed", "--serial", "0123456789ABCDEG"}, "16 hexadecimal"},
    RefusedCase{"serial badly spaced", {"get-speed", "--serial", "01234 567 89AB CDEF"}, "16 hexadecimal"},
    RefusedCase{"extra argument", {"set-speed", "0", "full", "now"}, "full or normal"},
    RefusedCase{"watch without mode", {"watch"}, "--set"},
    RefusedCase{"watch with a device", {"watch", "0", "--set", "full"}, "no device"},
    RefusedCase{"watch count zero", {"watch", "--set", "full", "--count", "0"}, "'0'"},
    RefusedCase{"watch count negative", {"watch", "--set", "full", "--count=-2"}, "'-2'"},
    RefusedCase{"watch count not a number", {"watch", "--set", "full", "--count", "many"}, "'many'"},
    RefusedCase{"watch all", {"watch", "--set", "full", "--all"}, "--all"},
    RefusedCase{"doctor with a device", {"doctor", "0"}, "takes no argument '0'"},
    RefusedCase{"setup-access with an extra argument", {"setup-access", "now"}, "setup-access takes no argument 'now'"},
    RefusedCase{"setup-access with json", {"setup-access", "--json"}, "'--json'"},
    RefusedCase{"only a double dash", {"--"}, "no command given"},
    RefusedCase{"option after a double dash", {"list", "--", "--json"}, "list takes no argument '--json'"},
    RefusedCase{"help after a double dash", {"list", "--", "--help"}, "list takes no argument '--help'"},
    RefusedCase{"double dash as a value", {"get-speed", "--serial", "--", "0"}, "16 hexadecimal digits, not '--'"},
    RefusedCase{"journal with list", {"list", "--journal"}, "'--journal'"},
    RefusedCase{"version with more", {"--version", "extra"}, "--version takes no other argument"},
    RefusedCase{"help for no command", {"help", "flash"}, "no command 'flash'"},
    RefusedCase{"help for two commands", {"help", "list", "watch"}, "'watch'"},
    RefusedCase{"help of help and more", {"help", "help", "list"}, "help takes one command, not 'list'"},
    RefusedCase{"flag with a value", {"list", "--json=yes"}, "'--json=yes'"},
    RefusedCase{"report with an argument", {"report", "x.journal"}, "journal files follow --file"},
    RefusedCase{"report of a folder and files", {"report", "--directory", "/r", "--file", "a.journal"}, "not both"},
    RefusedCase{"report in JSON and CSV", {"report", "--json", "--csv"}, "not both"},
    RefusedCase{"report since no time", {"report", "--since", "the start of the shift"}, "'the start of the shift'"},
    RefusedCase{"report until a time in another form", {"report", "--until", "2025-03-04T12:00:00"}, "journalctl"},
    RefusedCase{"report since after until", {"report", "--since", "today", "--until", "yesterday"}, "after --until"},
    RefusedCase{"report of no station", {"report", "--station="}, "--station"},
    RefusedCase{"report directory twice", {"report", "--directory", "/a", "--directory", "/b"}, "twice"},
    RefusedCase{"station with list", {"list", "--station", "s1"}, "'--station'"}), skorvalin::test::CaseName());

struct HelpCase {
    const char* What;
    QStringList Arguments;
    ParsedArguments Expected;
};

class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, IsForTheCommandNamed)
{
    const ParsedArguments parsed = ParseArguments(GetParam().Arguments);
    ASSERT_EQ(parsed.index(), GetParam().Expected.index());
    if (const auto* help = std::get_if<HelpRequest>(&parsed)) {
        EXPECT_EQ(help->Command, std::get<HelpRequest>(GetParam().Expected).Command);
        EXPECT_EQ(help->OfHelp, std::get<HelpRequest>(GetParam().Expected).OfHelp);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, Help, ::testing::Values(
    HelpCase{"program", {"--help"}, HelpRequest{}},
    HelpCase{"program by command", {"help"}, HelpRequest{}},
    HelpCase{"command", {"set-speed", "-h"}, HelpRequest{CommandName::SetSpeed}},
    HelpCase{"command with its arguments", {"set-speed", "0", "--help"}, HelpRequest{CommandName::SetSpeed}},
    HelpCase{"help first", {"--help", "doctor"}, HelpRequest{CommandName::Doctor}},
    HelpCase{"help command", {"help", "setup-access"}, HelpRequest{CommandName::SetupAccess}},
    HelpCase{"help of help", {"help", "help"}, HelpRequest{std::nullopt, true}},
    HelpCase{"help option of help", {"help", "--help"}, HelpRequest{std::nullopt, true}},
    HelpCase{"help command after a double dash", {"--", "help", "list"}, HelpRequest{CommandName::List}},
    HelpCase{"version", {"--version"}, VersionRequest{}}), skorvalin::test::CaseName());

TEST(HelpText, NamesEveryCommandAndOnlyOptionsThatWork)
{
    const QString help = HelpText();
    for (const char* usage : {"list [--json] [--speed]", "get-speed DEVICE|--serial SN [--json]",
                              "set-speed DEVICE|--serial SN|--all full|normal [--json]",
                              "watch --set full|normal [--count N] [--new-only] [--json] [--journal]",
                              "doctor [--json]", "setup-access"})
        EXPECT_TRUE(help.contains(QLatin1String(usage))) << usage;
    EXPECT_FALSE(help.contains(QLatin1String("--help-all")));
    EXPECT_TRUE(UsageText().startsWith(QLatin1String("Usage: skorvalin-cli list")));
}

TEST(HelpText, OfEachCommandGivesItsUsageOptionsExitStatusAndAnExample)
{
    for (const CommandName command : {CommandName::List, CommandName::GetSpeed, CommandName::SetSpeed, CommandName::Watch,
                                      CommandName::Doctor, CommandName::SetupAccess, CommandName::Report}) {
        const QString help = HelpText(command);
        const QString word = CommandWord(command);
        EXPECT_TRUE(help.startsWith("Usage: skorvalin-cli " + word)) << help.toStdString();
        for (const char* part : {"\nOptions:\n", "\nExit status:\n  0  ", "\n  2  ", "\nExample:\n  "})
            EXPECT_TRUE(help.contains(QLatin1String(part))) << word.toStdString() << ": " << part;
        EXPECT_TRUE(help.section("Example:", 1).contains("skorvalin-cli " + word)) << help.toStdString();
        // Every option the command takes is explained.
        for (const QString& option : UsageText(command).split(QRegularExpression("[ |\\[\\]]+")))
            if (option.startsWith("--")) {
                EXPECT_TRUE(help.contains("\n  " + option)) << word.toStdString() << ": " << option.toStdString();
            }
    }
}

TEST(HelpOfHelp, GivesItsOwnUsageAndSucceeds)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int status = RunProgram({"help", "help"}, out, err, [](skorvalin::DiagnosticSink) {
        return std::unique_ptr<skorvalin::DeviceLibrary>();
    });
    out.flush();
    err.flush();
    EXPECT_EQ(status, kSucceeded) << errText.toStdString();
    EXPECT_TRUE(outText.startsWith(QLatin1String("Usage: skorvalin-cli help [COMMAND]\n"))) << outText.toStdString();
    EXPECT_TRUE(outText.contains(CommandWord(CommandName::SetupAccess))) << outText.toStdString();
    EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
}

struct RefusalCase {
    const char* What;
    QStringList Arguments;
    const char* Starts;  // how standard error starts
};

class ProgramRefuses : public ::testing::TestWithParam<RefusalCase> {};

// The program's own order: the arguments first, and only then the library.
TEST_P(ProgramRefuses, WithStatusTwoAndTheUsageBeforeOpeningTheLibrary)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    bool opened = false;
    const int status = RunProgram(GetParam().Arguments, out, err, [&](skorvalin::DiagnosticSink) {
        opened = true;
        return std::unique_ptr<skorvalin::DeviceLibrary>();
    });
    out.flush();
    err.flush();
    EXPECT_EQ(status, kRefused);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(outText.isEmpty()) << outText.toStdString();
    EXPECT_TRUE(errText.startsWith(QString::fromUtf8(GetParam().Starts))) << errText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arguments, ProgramRefuses, ::testing::Values(
    RefusalCase{"bad speed mode", {"set-speed", "0", "fast"},
                "skorvalin-cli: the speed mode must be full or normal, not 'fast'\n"
                "Usage: skorvalin-cli set-speed DEVICE|--serial SN|--all full|normal [--json]\n"
                "Try 'skorvalin-cli help set-speed' for more.\n"},
    RefusalCase{"short serial number", {"get-speed", "--serial", "12"},
                "skorvalin-cli: the serial number must be 16 hexadecimal digits, not '12'\nUsage: skorvalin-cli get-speed"},
    RefusalCase{"unknown option", {"--help-all"}, "skorvalin-cli: no command given for '--help-all'\nUsage: skorvalin-cli list"},
    RefusalCase{"extra argument", {"list", "now"}, "skorvalin-cli: list takes no argument 'now'\nUsage: skorvalin-cli list"}),
    skorvalin::test::CaseName());

}  // namespace
