#include "AccessRule.h"
#include "SetupAccess.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace skorvalin;
using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

// setup-access runs here as root, with the rule file and udevadm of a test
// folder: should it ever reach past them, for the system's rule folder or
// udev's control socket, it finds empty file systems of this process's own
// mount namespace. Without root it may touch neither anyway.
class AwayFromUdev : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (::geteuid() != 0)
            return;
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        for (const char* folder : {"/etc/udev", "/run/udev"}) {
            if (std::filesystem::is_directory(folder)) {
                ASSERT_EQ(::mount("skorvalin-test", folder, "tmpfs", 0, "mode=0755"), 0)
                    << folder << ": " << std::strerror(errno);
            }
        }
    }
};

[[maybe_unused]] ::testing::Environment* const kAwayFromUdev = ::testing::AddGlobalTestEnvironment(new AwayFromUdev);

// One rule line for a vendor ID, as setup-access writes it, for rules edited by hand.
std::string RuleLine(const char* vendorId)
{
    return std::string("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"") + vendorId
           + "\", TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0660\"\n";
}

// A rule file as udev reads it: every line that is neither blank nor a
// comment is one rule, a list of KEY{attribute}, operator and quoted value,
// separated by commas. Each rule maps its keys to operator and value; a line
// that udev would not read fails the test.
using UdevRule = std::map<std::string, std::string>;  // "ATTR{idVendor}" -> "==abcd"

std::vector<UdevRule> ReadUdevRules(const std::string& text)
{
    static const std::regex kPair(R"re(\s*([A-Z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<UdevRule> rules;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        UdevRule rule;
        auto at = line.cbegin();
        for (std::smatch pair; at != line.cend() && std::regex_search(at, line.cend(), pair, kPair,
                                                                      std::regex_constants::match_continuous);
             at = pair[0].second) {
            const bool repeated = !rule.emplace(pair[1].str(), pair[2].str() + pair[3].str()).second;
            EXPECT_FALSE(repeated) << pair[1].str() << " twice in: " << line;
        }
        EXPECT_TRUE(at == line.cend()) << "udev would not read: " << line;
        rules.push_back(rule);
    }
    return rules;
}

// What the rules give access to: the vendor ID of each rule that matches USB
// devices by their vendor ID alone and gives them to the user at the machine
// and to the access group, read and write, and does nothing else.
std::vector<std::string> GrantedVendorIds(const std::string& text)
{
    std::vector<std::string> granted;
    for (UdevRule rule : ReadUdevRules(text)) {
        const std::string vendorId = rule["ATTR{idVendor}"];
        rule.erase("ATTR{idVendor}");
        EXPECT_TRUE(std::regex_match(vendorId, std::regex("==[0-9a-f]{4}")))
            << "sysfs gives idVendor as four lower-case digits, and udev compares it as text: " << vendorId;
        EXPECT_EQ(rule, (UdevRule{{"SUBSYSTEM", "==usb"}, {"ENV{DEVTYPE}", "==usb_device"}, {"TAG", "+=uaccess"},
                                  {"GROUP", "=skorvalin"}, {"MODE", "=0660"}}));
        granted.push_back(vendorId.substr(2));
    }
    return granted;
}

// setup-access with its files in a test folder, and a udevadm that notes its
// arguments and fails when asked to.
class SetupAccessTest : public ::testing::Test {
public:  // the table of refusals changes the set-up from outside
    SetupAccessTest()
    {
        std::filesystem::create_directory(Folder.Path("rules.d"));
        const auto udevadm = Folder.Write("udevadm", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/udevadm.log\"\n"
                                                     "[ ! -e \"$(dirname \"$0\")/udevadm.fails\" ] || { echo broken; exit 3; }\n");
        std::filesystem::permissions(udevadm, std::filesystem::perms(0755));
        Setup = {Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd, 12EF\n"), Folder.Path("rules.d/70-skorvalin.rules"),
                 true, udevadm};
    }

    int Run()
    {
        Out.clear();
        Err.clear();
        QTextStream out(&Out), err(&Err);
        return SetupAccess(Setup, out, err);
    }

    bool RuleWritten() const { return std::filesystem::exists(Setup.RuleFile); }
    std::string Rule() const { return Folder.Read("rules.d/70-skorvalin.rules"); }
    std::string UdevadmCalls() const
    {
        return std::filesystem::exists(Folder.Path("udevadm.log")) ? Folder.Read("udevadm.log") : std::string();
    }

    TestFolder Folder{ProgramsFolder()};  // udevadm runs from it
    AccessSetup Setup;
    QString Out;
    QString Err;
};

// The vendor IDs of the settings, and what setup-access writes and runs for them.
struct GrantCase {
    const char* What;
    const char* VendorIds;                // VendorIDs in TVRDEV.ini
    std::vector<std::string> Granted;     // by the rule, in the settings' order
    const char* Ignored;                  // part of what it says of a value it leaves out; empty when none
};

class SetupAccessGrants : public SetupAccessTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(SetupAccessGrants, ExactlyTheSetIdsToTheUserAtTheMachineAndTheGroupThenAppliesThem)
{
    Folder.Write("TVRDEV.ini", std::string("[USB]\nVendorIDs=") + GetParam().VendorIds + "\n");
    ASSERT_EQ(Run(), 0) << Err.toStdString();

    EXPECT_EQ(GrantedVendorIds(Rule()), GetParam().Granted) << Rule();
    EXPECT_EQ(std::filesystem::status(Setup.RuleFile).permissions(), std::filesystem::perms(0644));
    std::string calls = "control --reload\n";
    for (const std::string& id : GetParam().Granted)
        calls += "trigger --action=change --subsystem-match=usb --attr-match=idVendor=" + id + "\n";
    EXPECT_EQ(UdevadmCalls(), calls);
    // doctor finds the rule as it should be for these settings.
    std::vector<std::uint16_t> ids;
    for (const std::string& id : GetParam().Granted)
        ids.push_back(std::uint16_t(std::stoul(id, nullptr, 16)));
    EXPECT_TRUE(CompareAccessRule(Rule(), ids).None()) << Rule();
    if (*GetParam().Ignored)
        EXPECT_TRUE(Err.contains(GetParam().Ignored)) << Err.toStdString();
    else
        EXPECT_TRUE(Err.isEmpty()) << Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Settings, SetupAccessGrants, ::testing::Values(
    GrantCase{"one ID", "abcd", {"abcd"}, ""},
    GrantCase{"two IDs, upper-case and with 0x", "ABCD, 0x12EF", {"abcd", "12ef"}, ""},
    GrantCase{"leading zeros", "0001", {"0001"}, ""},
    GrantCase{"an ID twice", "abcd, abcd", {"abcd"}, ""},
    // Only IDs read as four hexadecimal digits reach the rule; udev syntax in the value is left out and named.
    GrantCase{"udev syntax in the value", "abcd\", RUN+=\"/bin/sh -c id\", 12ef, abcd\", MODE=\"0666", {"12ef"},
              "not a vendor ID: abcd\""}), CaseName());

TEST_F(SetupAccessTest, ARerunReplacesTheRuleAfterAnEditOfTheSettings)
{
    ASSERT_EQ(Run(), 0);
    Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=beef\n");
    ASSERT_EQ(Run(), 0);

    EXPECT_EQ(GrantedVendorIds(Rule()), std::vector<std::string>{"beef"}) << Rule();
    // udev reads every file there; nothing but the rule may stay behind.
    const auto entries = std::distance(std::filesystem::directory_iterator(Folder.Path("rules.d")),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
}

// Each way in which setup-access cannot, or may not, do all of its work.
struct RefusalCase {
    const char* What;
    std::function<void(SetupAccessTest&)> Spoil;
    int Status;
    bool RuleWritten;
    const char* Udevadm;  // the calls made
    bool OnOutput;        // where it says so: standard output, or standard error
    const char* Says;     // part of what it says
};

class SetupAccessRefusal : public SetupAccessTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SetupAccessRefusal, SaysWhyAndDoesNoMoreThanItCan)
{
    GetParam().Spoil(*this);
    EXPECT_EQ(Run(), GetParam().Status);
    EXPECT_EQ(RuleWritten(), GetParam().RuleWritten);
    EXPECT_EQ(UdevadmCalls(), GetParam().Udevadm);
    const QString& messages = GetParam().OnOutput ? Out : Err;
    EXPECT_TRUE(messages.contains(QString::fromUtf8(GetParam().Says))) << messages.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupAccessRefusal, ::testing::Values(
    RefusalCase{"without root", [](SetupAccessTest& t) { t.Setup.Root = false; }, 2, false, "", false,
                "sudo skorvalin-cli setup-access"},
    RefusalCase{"without vendor IDs", [](SetupAccessTest& t) { t.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=\n"); }, 1,
                false, "", false, "set the maker's vendor IDs as VendorIDs in the [USB] section"},
    // A timeout that cannot be used is no vendor ID that cannot be.
    RefusalCase{"without vendor IDs beside an unusable timeout",
                [](SetupAccessTest& t) { t.Folder.Write("TVRDEV.ini", "[USB]\nTimeoutMs=0\n"); }, 1, false, "", false,
                "setup-access: no vendor ID is set, so there is nothing to give access to"},
    RefusalCase{"without usable vendor IDs", [](SetupAccessTest& t) { t.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=xyz1\n"); },
                1, false, "", false, "setup-access: no usable vendor ID is set, so there is nothing to give access to"},
    RefusalCase{"without udev running", [](SetupAccessTest& t) { t.Setup.Udevadm.clear(); }, 0, true, "", true,
                "udev does not run here"},
    RefusalCase{"without udev installed", [](SetupAccessTest& t) { std::filesystem::remove(t.Folder.Path("rules.d")); },
                1, false, "", false, "udev is not installed"},
    RefusalCase{"udevadm failing", [](SetupAccessTest& t) { t.Folder.Write("udevadm.fails", ""); }, 1, true,
                "control --reload\n"
                "trigger --action=change --subsystem-match=usb --attr-match=idVendor=abcd\n"
                "trigger --action=change --subsystem-match=usb --attr-match=idVendor=12ef\n",
                false, "udevadm control --reload failed: broken"}), CaseName());

TEST_F(SetupAccessTest, WithoutRootShowsTheRuleItWritesAsRoot)
{
    Setup.Root = false;
    EXPECT_EQ(Run(), 2);
    EXPECT_FALSE(RuleWritten());
    const QString shown = Out;
    Setup.Root = true;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(shown.contains(QString::fromStdString(Rule()))) << shown.toStdString();
}

// The udevadm that setup-access runs is the system's, never one that the
// caller's PATH puts first.
TEST(SystemUdevadm, IsTakenFromTheSystemsFoldersAlone)
{
    const TestFolder folder(ProgramsFolder());
    for (const char* place : {"system/udevadm", "caller/udevadm"}) {
        std::filesystem::create_directories(folder.Path(place).parent_path());
        std::filesystem::permissions(folder.Write(place, "#!/bin/sh\n"), std::filesystem::perms(0755));
    }
    const auto control = folder.Write("control", "");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(folder.Path("caller").string()) + ':' + path);
    const QStringList system{QString::fromStdString(folder.Path("system").string())};
    EXPECT_EQ(SystemUdevadm(system, control), folder.Path("system/udevadm"));
    EXPECT_EQ(SystemUdevadm({QString::fromStdString(folder.Path("elsewhere").string())}, control), std::filesystem::path());
    // Without udev's control socket udev does not run, and nothing is run.
    EXPECT_EQ(SystemUdevadm(system, folder.Path("no-control")), std::filesystem::path());
    qputenv("PATH", path);
}

// doctor's view of an installed rule: compared with what setup-access writes
// for the settings' vendor IDs, abcd and 12ef here.
struct RuleCase {
    const char* What;
    std::string Rules;
    RuleDifference Expected;
};

class RuleComparison : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleComparison, SaysWhatDiffersFromTheRuleSetupAccessWrites)
{
    const RuleDifference found = CompareAccessRule(GetParam().Rules, {0xABCD, 0x12EF});
    const RuleDifference& expected = GetParam().Expected;
    EXPECT_EQ(found.Granted, expected.Granted);
    EXPECT_EQ(found.Missing, expected.Missing);
    EXPECT_EQ(found.NoLongerNamed, expected.NoLongerNamed);
    EXPECT_EQ(found.OtherAccess, expected.OtherAccess);
    EXPECT_EQ(found.OtherLines, expected.OtherLines);
    EXPECT_EQ(found.None(), expected.Missing.empty() && expected.NoLongerNamed.empty() && expected.OtherAccess.empty()
                                && expected.OtherLines.empty());
}

const std::string kWritten = AccessRuleText({0xABCD, 0x12EF});
// As setup-access wrote it before the group existed.
const std::string kWithoutGroup = "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"12ef\", TAG+=\"uaccess\"\n";

INSTANTIATE_TEST_SUITE_P(Rules, RuleComparison, ::testing::Values(
    RuleCase{"as written", kWritten, {{0xABCD, 0x12EF}, {}, {}, {}, {}}},
    RuleCase{"other comments, blank lines and line ends",
             "# edited\n\n" + RuleLine("12ef") + "  " + RuleLine("abcd").replace(RuleLine("abcd").size() - 1, 1, "\r\n"),
             {{0x12EF, 0xABCD}, {}, {}, {}, {}}},
    RuleCase{"upper-case digits", RuleLine("ABCD") + RuleLine("12EF"), {{0xABCD, 0x12EF}, {}, {}, {}, {}}},
    RuleCase{"empty", "", {{}, {0xABCD, 0x12EF}, {}, {}, {}}},
    RuleCase{"an ID missing", AccessRuleText({0xABCD}), {{0xABCD}, {0x12EF}, {}, {}, {}}},
    RuleCase{"an ID no longer named", kWritten + RuleLine("1111"), {{0xABCD, 0x12EF, 0x1111}, {}, {0x1111}, {}, {}}},
    RuleCase{"without the group", RuleLine("abcd") + kWithoutGroup, {{0xABCD}, {}, {}, {0x12EF}, {}}},
    RuleCase{"the group may only read",
             RuleLine("abcd") + "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"12ef\", "
                                "TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0640\"\n",
             {{0xABCD}, {}, {}, {0x12EF}, {}}},
    RuleCase{"another group, for an ID no longer named",
             kWritten + "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"1111\", "
                        "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n",
             {{0xABCD, 0x12EF}, {}, {0x1111}, {0x1111}, {}}},
    RuleCase{"five digits", RuleLine("abcd") + RuleLine("12ef") + RuleLine("abcde"), {{0xABCD, 0x12EF}, {}, {}, {}, {3}}},
    RuleCase{"a line written by hand", "ATTR{idVendor}==\"abcd\", MODE=\"0666\"\n" + RuleLine("12ef"),
             {{0x12EF}, {0xABCD}, {}, {}, {1}}}), CaseName());

}  // namespace
