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

// The rule as setup-access must write it, spelt out here rather than taken
// from the writer, so that a fault in the writer shows.
constexpr char kRuleHeader[] =
    "# Written by \"skorvalin-cli setup-access\" from VendorIDs in TVRDEV.ini: run it\n"
    "# again after changing them. Lets the user logged in at the machine, and the\n"
    "# members of group skorvalin, use the maker's USB devices; sorts before\n"
    "# 73-seat-late.rules, which grants the user's access.\n";

std::string RuleLine(const char* vendorId)
{
    return std::string("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"") + vendorId
           + "\", TAG+=\"uaccess\", GROUP=\"skorvalin\", MODE=\"0660\"\n";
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

TEST_F(SetupAccessTest, WritesTheRuleForExactlyTheSetIdsThenReloadsAndTriggersOnlyThose)
{
    ASSERT_EQ(Run(), 0) << Err.toStdString();

    EXPECT_EQ(Rule(), kRuleHeader + RuleLine("abcd") + RuleLine("12ef"));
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

    EXPECT_EQ(Rule(), kRuleHeader + RuleLine("beef"));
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
    EXPECT_TRUE(Out.contains(QString::fromStdString(kRuleHeader + RuleLine("abcd") + RuleLine("12ef"))))
        << Out.toStdString();
}

// Only IDs parsed as four hexadecimal digits reach the rule; anything else in
// the value, udev syntax included, is ignored and named.
TEST_F(SetupAccessTest, PutsNothingButParsedIdsIntoTheRule)
{
    Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd\", RUN+=\"/bin/sh -c id\", 12ef, abcd\", MODE=\"0666\n");
    ASSERT_EQ(Run(), 0);

    EXPECT_EQ(Rule(), kRuleHeader + RuleLine("12ef"));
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

const std::string kWritten = kRuleHeader + RuleLine("abcd") + RuleLine("12ef");
// As setup-access wrote it before the group existed.
const std::string kWithoutGroup = "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"12ef\", TAG+=\"uaccess\"\n";

INSTANTIATE_TEST_SUITE_P(Rules, RuleComparison, ::testing::Values(
    RuleCase{"as written", kWritten, {{0xABCD, 0x12EF}, {}, {}, {}, {}}},
    RuleCase{"other comments, blank lines and line ends",
             "# edited\n\n" + RuleLine("12ef") + "  " + RuleLine("abcd").replace(RuleLine("abcd").size() - 1, 1, "\r\n"),
             {{0x12EF, 0xABCD}, {}, {}, {}, {}}},
    RuleCase{"upper-case digits", RuleLine("ABCD") + RuleLine("12EF"), {{0xABCD, 0x12EF}, {}, {}, {}, {}}},
    RuleCase{"empty", "", {{}, {0xABCD, 0x12EF}, {}, {}, {}}},
    RuleCase{"an ID missing", kRuleHeader + RuleLine("abcd"), {{0xABCD}, {0x12EF}, {}, {}, {}}},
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
    RuleCase{"five digits", kWritten + RuleLine("abcde"), {{0xABCD, 0x12EF}, {}, {}, {}, {7}}},
    RuleCase{"a line written by hand", "ATTR{idVendor}==\"abcd\", MODE=\"0666\"\n" + RuleLine("12ef"),
             {{0x12EF}, {0xABCD}, {}, {}, {1}}}), CaseName());

}  // namespace
