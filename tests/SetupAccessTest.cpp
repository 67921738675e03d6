#include "AccessRule.h"
#include "SetupAccess.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace skorvalin;
using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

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

TEST_F(SetupAccessTest, WritesTheRuleForExactlyTheSetIdsThenReloadsAndTriggersOnlyThose)
{
    ASSERT_EQ(Run(), 0) << Err.toStdString();

    EXPECT_EQ(GrantedVendorIds(Rule()), (std::vector<std::uint16_t>{0xABCD, 0x12EF}));
    EXPECT_EQ(GroupGrantedVendorIds(Rule(), "skorvalin"), (std::vector<std::uint16_t>{0xABCD, 0x12EF}));
    EXPECT_NE(Rule().find("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"12ef\", TAG+=\"uaccess\", "
                          "GROUP=\"skorvalin\", MODE=\"0660\"\n"),
              std::string::npos) << Rule();
    EXPECT_EQ(std::filesystem::status(Setup.RuleFile).permissions(), std::filesystem::perms(0644));
    EXPECT_EQ(UdevadmCalls(), "control --reload\n"
                              "trigger --action=change --subsystem-match=usb --attr-match=idVendor=abcd\n"
                              "trigger --action=change --subsystem-match=usb --attr-match=idVendor=12ef\n");
    EXPECT_TRUE(Out.contains("abcd, 12ef")) << Out.toStdString();
}

TEST_F(SetupAccessTest, ReplacesTheRuleAfterAnEditOfTheSettings)
{
    ASSERT_EQ(Run(), 0);
    Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=beef\n");
    ASSERT_EQ(Run(), 0);

    EXPECT_EQ(GrantedVendorIds(Rule()), std::vector<std::uint16_t>{0xBEEF});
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
    const QString& said = GetParam().OnOutput ? Out : Err;
    EXPECT_TRUE(said.contains(QString::fromUtf8(GetParam().Says))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupAccessRefusal, ::testing::Values(
    RefusalCase{"without root", [](SetupAccessTest& t) { t.Setup.Root = false; }, 2, false, "", false,
                "sudo skorvalin-cli setup-access"},
    RefusalCase{"without vendor IDs", [](SetupAccessTest& t) { t.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=\n"); }, 1,
                false, "", false, "set the maker's vendor IDs as VendorIDs in the [USB] section"},
    RefusalCase{"without udev running", [](SetupAccessTest& t) { t.Setup.Udevadm.clear(); }, 0, true, "", true,
                "udev does not run here"},
    RefusalCase{"without udev installed", [](SetupAccessTest& t) { std::filesystem::remove(t.Folder.Path("rules.d")); },
                1, false, "", false, "udev is not installed"},
    RefusalCase{"udevadm failing", [](SetupAccessTest& t) { t.Folder.Write("udevadm.fails", ""); }, 1, true,
                "control --reload\n"
                "trigger --action=change --subsystem-match=usb --attr-match=idVendor=abcd\n"
                "trigger --action=change --subsystem-match=usb --attr-match=idVendor=12ef\n",
                false, "udevadm control --reload failed: broken"}), CaseName());

TEST_F(SetupAccessTest, WithoutRootShowsTheRuleItWouldWrite)
{
    Setup.Root = false;
    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(Out.contains(QString::fromStdString(AccessRuleText({0xABCD, 0x12EF})))) << Out.toStdString();
}

// Only IDs parsed as four hexadecimal digits reach the rule; anything else in
// the value, udev syntax included, is ignored and named.
TEST_F(SetupAccessTest, PutsNothingButParsedIdsIntoTheRule)
{
    Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\", RUN+=\"/bin/sh -c id\", 12ef, abcd\", MODE=\"0666\n");
    ASSERT_EQ(Run(), 0);

    EXPECT_EQ(GrantedVendorIds(Rule()), std::vector<std::uint16_t>{0x12EF});
    EXPECT_EQ(Rule(), AccessRuleText({0x12EF}));
    EXPECT_EQ(Rule().find("RUN"), std::string::npos) << Rule();
    EXPECT_EQ(Rule().find("0666"), std::string::npos) << Rule();
    EXPECT_TRUE(Err.contains("not a vendor ID: abcd\"")) << Err.toStdString();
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

struct RuleCase {
    const char* What;
    const char* Rules;
    std::vector<std::uint16_t> Granted;       // to the user at the machine, through uaccess
    std::vector<std::uint16_t> GroupGranted;  // read and write to group skorvalin
};

class GrantedIds : public ::testing::TestWithParam<RuleCase> {};

TEST_P(GrantedIds, AreTheVendorIdsOfUaccessLines)
{
    EXPECT_EQ(GrantedVendorIds(GetParam().Rules), GetParam().Granted);
}

TEST_P(GrantedIds, ToTheGroupAreThoseOfLinesWithTheGroupAndItsReadAndWrite)
{
    EXPECT_EQ(GroupGrantedVendorIds(GetParam().Rules, "skorvalin"), GetParam().GroupGranted);
    EXPECT_EQ(GrantsGroup(GetParam().Rules, "skorvalin"),
              !GetParam().Granted.empty() && GetParam().Granted == GetParam().GroupGranted);
}

INSTANTIATE_TEST_SUITE_P(Rules, GrantedIds, ::testing::Values(
    RuleCase{"empty file", "", {}, {}},
    RuleCase{"comment", "# ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\"\n", {}, {}},
    RuleCase{"without uaccess", "ATTR{idVendor}==\"abcd\", MODE=\"0666\"\n", {}, {}},
    RuleCase{"placeholder", "ATTR{idVendor}==\"xxxx\", TAG+=\"uaccess\"\n", {}, {}},
    RuleCase{"five digits", "ATTR{idVendor}==\"abcde\", TAG+=\"uaccess\"\n", {}, {}},
    RuleCase{"indented, no final newline", "  ATTR{idVendor}==\"ABCD\", TAG+=\"uaccess\"", {0xABCD}, {}},
    RuleCase{"two lines", "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\"\n\nATTR{idVendor}==\"0001\", TAG+=\"uaccess\"\n",
             {0xABCD, 0x0001}, {}},
    // As setup-access writes it now; the lines above are those of a rule written before the group.
    RuleCase{"with the group", "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0660\"\n",
             {0xABCD}, {0xABCD}},
    RuleCase{"group, blanks around the operators",
             "ATTR{idVendor} == \"abcd\" ,TAG += \"uaccess\",GROUP=\"skorvalin\",  MODE := \"0664\"", {0xABCD}, {0xABCD}},
    RuleCase{"group on one of two lines",
             "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0660\"\n"
             "ATTR{idVendor}==\"0001\", TAG+=\"uaccess\"\n", {0xABCD, 0x0001}, {0xABCD}},
    RuleCase{"group alone, without uaccess", "ATTR{idVendor}==\"abcd\", GROUP=\"skorvalin\", MODE=\"0660\"\n",
             {}, {0xABCD}},
    RuleCase{"another group", "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n",
             {0xABCD}, {}},
    RuleCase{"group name as a prefix", "ATTR{idVendor}==\"abcd\", GROUP=\"skorvalin2\", MODE=\"0660\"\n", {}, {}},
    RuleCase{"group matched, not assigned", "ATTR{idVendor}==\"abcd\", GROUP==\"skorvalin\", MODE=\"0660\"\n", {}, {}},
    RuleCase{"group without a mode", "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\", GROUP=\"skorvalin\"\n", {0xABCD}, {}},
    RuleCase{"group may read only", "ATTR{idVendor}==\"abcd\", GROUP=\"skorvalin\", MODE=\"0640\"\n", {}, {}},
    RuleCase{"mode not octal", "ATTR{idVendor}==\"abcd\", GROUP=\"skorvalin\", MODE=\"0690\"\n", {}, {}},
    // The last assignment is the one udev applies.
    RuleCase{"group assigned again", "ATTR{idVendor}==\"abcd\", GROUP=\"skorvalin\", MODE=\"0660\", GROUP=\"root\"\n",
             {}, {}},
    RuleCase{"vendor ID not matched", "ATTR{idVendor}!=\"abcd\", TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0660\"\n",
             {}, {}},
    RuleCase{"two vendor IDs at once",
             "ATTR{idVendor}==\"abcd\", ATTR{idVendor}==\"0001\", TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0660\"\n",
             {}, {}},
    // A line that udev would not read as written grants nothing.
    RuleCase{"unterminated value", "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\", GROUP=\"skorvalin, MODE=\"0660\"\n", {}, {}},
    RuleCase{"key without a value", "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\", GROUP, MODE=\"0660\"\n", {}, {}},
    // udev reads a missing comma as if it were there.
    RuleCase{"no comma between keys", "ATTR{idVendor}==\"abcd\" TAG+=\"uaccess\" GROUP=\"skorvalin\" MODE=\"0660\"\n",
             {0xABCD}, {0xABCD}}), CaseName());

TEST(AccessRule, RoundTrips)
{
    const std::vector<std::uint16_t> ids{0x0001, 0xABCD, 0xFFFF};
    EXPECT_EQ(GrantedVendorIds(AccessRuleText(ids)), ids);
    EXPECT_EQ(GroupGrantedVendorIds(AccessRuleText(ids), AccessGroup()), ids);
    EXPECT_TRUE(GrantsGroup(AccessRuleText(ids), "skorvalin"));
}

}  // namespace
