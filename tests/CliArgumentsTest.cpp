#include "Arguments.h"
#include "support/CaseName.h"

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
    ParseCase{"watch", {"watch", "--set", "full"}, Make(CommandName::Watch, [](Invocation& i) { i.SpeedMode = 0x80; })},
    ParseCase{"watch all options", {"watch", "--json", "--new-only", "--count=3", "--set=normal"},
              Make(CommandName::Watch, [](Invocation& i) { i.Json = i.NewOnly = true; i.Count = 3; i.SpeedMode = 0x00; })}),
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
    RefusedCase{"watch all", {"watch", "--set", "full", "--all"}, "--all"}), skorvalin::test::CaseName());

TEST(HelpAndVersion, AreAskedAnywhere)
{
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(ParseArguments({"--help"})));
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(ParseArguments({"set-speed", "-h"})));
    EXPECT_TRUE(std::holds_alternative<VersionRequest>(ParseArguments({"--version"})));
}

TEST(HelpAndVersion, HelpNamesEveryCommandAndOnlyOptionsThatWork)
{
    const QString help = HelpText();
    for (const char* usage : {"list [--json] [--speed]", "get-speed DEVICE|--serial SN [--json]",
                              "set-speed DEVICE|--serial SN|--all full|normal [--json]",
                              "watch --set full|normal [--count N] [--new-only] [--json]"})
        EXPECT_TRUE(help.contains(QLatin1String(usage))) << usage;
    EXPECT_FALSE(help.contains(QLatin1String("--help-all")));
    EXPECT_TRUE(UsageText().startsWith(QLatin1String("Usage: skorvalin-cli list")));
}

}  // namespace
