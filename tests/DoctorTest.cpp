/*
 * Runs doctor's checks on set-ups built in a test folder, with devices on an emulated USB or a
 * simulated bus. DoctorBench::Prepare writes files with which the checks pass, lets the case spoil
 * something, then attaches the device and returns the places to examine. The tests give these to
 * RunChecks for the single results, or to Doctor for the text, the JSON and the exit status. The
 * order inside Prepare matters: a case changes the bench before the device is plugged in and the
 * service enabled, so both follow its changes.
 */
#include "AccessRule.h"
#include "Doctor.h"
#include "emulation/UsbTestbed.h"
#include "support/CaseName.h"
#include "support/JsonSchema.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

using namespace skorvalin;
using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

// The vendor ID has to agree with the one in Bench's device and in the access rule that Prepare
// writes; changing one alone makes checks fail in cases that expect them to pass.
constexpr char kSettings[] = "[USB]\nVendorIDs=abcd\n";
constexpr char kCatalogue[] = "[1234]\nNom=Bridge\nFirmDef=bridge.hex\n";
// Product, index and serial number match those of the emulated USB device, so both buses give the
// label "Bridge (Device #0/SN: 0000 0000 0000 00AB)". The closing line break is needed, as cases
// append further keys and sections to this text.
constexpr char kSimulatedDevice[] = "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n";

enum class Bus { Usb, Simulated };

// A set-up in which every check passes, on either bus; each case spoils one step of it.
struct Bench {
    // The values repeat those of the settings and the catalogue above, so an unspoiled device is
    // both found and known.
    Bench(TestFolder& folder, UsbTestbed& testbed) : Folder(folder), Testbed(testbed)
    {
        Device.VendorId = 0xABCD;
        Device.ProductId = 0x1234;
        // Sixteen hexadecimal digits, the form that the serial check accepts; a case that sets
        // "12" expects it to fail.
        Device.SerialNumber = "00000000000000AB";
    }

    // Changes to the folder and the testbed take effect at once, whereas the fields below are only
    // read after the case's Spoil has returned.
    TestFolder& Folder;
    UsbTestbed& Testbed;
    DeviceModel Device;  // the device plugged in on the USB
    std::string DeviceFile = kSimulatedDevice;
    // Only looked at for the USB. A case that plugs the device in by itself clears it, so that
    // Prepare does not plug in a second one.
    bool Plugged = true;
    // Root may use the emulated device node whatever its mode, so an enabled service passes its
    // check unless a case names another account.
    std::string ServiceUser = "root";
    bool ServiceEnabled = false;  // as systemctl enable skorvalin-watch@full leaves it
};

struct DoctorCase {
    const char* What;
    Bus On;
    // Runs after the working files are written, so it can overwrite or remove them; null leaves
    // the set-up as it is.
    std::function<void(Bench&)> Spoil;
    // Compared as a whole: a check that fails without being named here breaks the case just as a
    // named one that passes.
    std::set<std::string> Failed;  // the checks that fail
    // Not looked at when no check fails, which is why the passing cases leave it empty.
    const char* Says;              // part of what the first of them says, or of its remedy
};

// The address must be a single digit, since two zeros are put before it: 2 gives 002, the node of
// the first device plugged in. UMOCKDEV_DIR must be set when this is called, because its value
// goes straight into a string.
std::string TestbedNode(int address)
{
    return std::string(std::getenv("UMOCKDEV_DIR")) + "/dev/bus/usb/001/00" + std::to_string(address);
}

class DoctorBench : public ::testing::Test {
protected:
    // Builds the working set-up, applies the case's Spoil to it and returns the paths that doctor
    // is to examine. The Bench lives only during this call; what outlasts it is in the folder, the
    // testbed and the returned places.
    DoctorPlaces Prepare(const DoctorCase& test)
    {
        Folder.Write("TVRDEV.ini", kSettings);
        Folder.Write("Skorvalin PID.ini", kCatalogue);
        Folder.Write("70-skorvalin.rules", AccessRuleText({0xABCD}));
        Bench bench(Folder, Testbed);
        if (test.Spoil)
            test.Spoil(bench);
        // The device file stays unset at first, which selects the USB, and is filled in below for
        // the simulated bus. The systemd folder is named even if no service is enabled and the
        // folder does not exist.
        DoctorPlaces places{{std::nullopt, Folder.Path("TVRDEV.ini")}, Folder.Path("Skorvalin PID.ini"),
                            Folder.Path("70-skorvalin.rules"), Folder.Path("systemd"), bench.ServiceUser};
        // Systemd enables an instance of a template unit by a link in the target's wants folder,
        // named after the instance. The link alone is what counts here; creating it does not
        // require the unit file to be installed on the machine running the test.
        if (bench.ServiceEnabled) {
            std::filesystem::create_directories(Folder.Path("systemd/multi-user.target.wants"));
            std::filesystem::create_symlink("/usr/lib/systemd/system/skorvalin-watch@.service",
                                            Folder.Path("systemd/multi-user.target.wants/skorvalin-watch@full.service"));
        }
        // The device file is written only now because a case may have replaced or extended its
        // text. The emulated USB device is not plugged in on this path, whatever Plugged says.
        if (test.On == Bus::Simulated)
            places.Backend.DeviceFile = Folder.Write("devices.ini", bench.DeviceFile);
        else if (bench.Plugged)
            Testbed.Plug(bench.Device);
        return places;
    }

    // Members of the fixture rather than locals of Prepare, because the checks run after it has
    // returned and still need the files and the device.
    UsbTestbed Testbed;
    TestFolder Folder;
};

class DoctorTest : public DoctorBench, public ::testing::WithParamInterface<DoctorCase> {};

// Gives a set, so that a case need not know the order of the checks, and a check that fails for
// several devices counts once.
std::set<std::string> FailedChecks(const std::vector<CheckResult>& results)
{
    std::set<std::string> failed;
    for (const CheckResult& result : results)
        if (result.State == CheckState::Failed)
            failed.insert(result.Check.toStdString());
    return failed;
}

// Gives the failure that comes first in the order of the results, or null if there is none. The
// pointer leads into the vector passed in, so the vector must outlive it and stay unchanged.
const CheckResult* FirstFailure(const std::vector<CheckResult>& results)
{
    for (const CheckResult& result : results)
        if (result.State == CheckState::Failed)
            return &result;
    return nullptr;
}

// Compares the whole set of failed checks, then looks at the wording of the first failure only;
// later failures of the same case are checked by name alone.
TEST_P(DoctorTest, FailsExactlyTheSpoiledCheckAndSaysWhatToDo)
{
    const DoctorCase& test = GetParam();
    const std::vector<CheckResult> results = RunChecks(Prepare(test));

    EXPECT_EQ(FailedChecks(results), test.Failed);
    // Works both ways: a failed check without a remedy is an error, and so is a remedy on a check
    // that passed or was skipped.
    for (const CheckResult& result : results)
        EXPECT_EQ(result.Remedy.isEmpty(), result.State != CheckState::Failed) << result.Check.toStdString();
    if (const CheckResult* failure = FirstFailure(results)) {
        // Text and remedy are joined by a single space, so one expected string can run across
        // both, as "it has no line for 12ef run 'sudo skorvalin-cli setup-access'" does.
        EXPECT_TRUE((failure->Text + ' ' + failure->Remedy).contains(QString::fromUtf8(test.Says)))
            << (failure->Text + " / " + failure->Remedy).toStdString();
    }
    // Simulated devices leave the USB alone, and doctor says so instead of failing its checks.
    for (const CheckResult& result : results) {
        if (result.Check == "settings" || result.Check == "vendor-ids" || result.Check == "udev-rule") {
            // An equality and not a mere condition: on the simulated bus these three must be
            // skipped with this reason, and on the USB none of them may be.
            EXPECT_EQ(result.State == CheckState::Skipped && result.Text.contains("the devices are simulated from \""),
                      test.On == Bus::Simulated)
                << result.Check.toStdString() << ": " << result.Text.toStdString();
        }
    }
}

// Every check, failed or passed, with its remedy or without, as text and as JSON.
TEST_P(DoctorTest, ReportsEachCheckAsTextAndAsJson)
{
    const DoctorPlaces places = Prepare(GetParam());
    QString text, json, errors;
    QTextStream textOut(&text), jsonOut(&json), err(&errors);
    // The exit status is left unchecked here, since it differs from case to case; the DoctorReport
    // tests cover it.
    Doctor(places, false, textOut, err);
    Doctor(places, true, jsonOut, err);
    // QTextStream buffers its output, so the strings are complete only after a flush.
    textOut.flush();
    jsonOut.flush();
    // What the library says ends with a full stop of its own; the line adds no second one.
    EXPECT_FALSE(text.contains("..")) << text.toStdString();
    ExpectMatchesSchema(json.toUtf8(), "doctor");
}

// Shared by two cases. The one with an unreadable file then creates a folder of the same name,
// which works only once the file is out of the way.
void RemoveSettings(Bench& bench) { std::filesystem::remove(bench.Folder.Path("TVRDEV.ini")); }

// A case often breaks more than one thing but names only the checks that should notice. Where one
// fault would set off a second check that is not meant, Spoil also removes the cause of that one,
// as with the access rule where no vendor ID is set.
INSTANTIATE_TEST_SUITE_P(Checks, DoctorTest, ::testing::Values(
    DoctorCase{"simulated bus in use", Bus::Simulated, nullptr, {}, ""},
    DoctorCase{"simulated bus beside settings that would fail", Bus::Simulated,
               [](Bench& s) {
                   // On the USB, an empty vendor list would fail its check; here nothing may fail,
                   // since the USB checks are skipped.
                   s.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=\n");
                   std::filesystem::remove(s.Folder.Path("70-skorvalin.rules"));
               },
               {}, ""},
    // The rule written earlier still gives access to IDs that no setting names.
    DoctorCase{"settings file missing", Bus::Usb, RemoveSettings, {"settings", "vendor-ids", "udev-rule"}, "is missing"},
    DoctorCase{"settings file unreadable", Bus::Usb,
               [](Bench& s) { RemoveSettings(s); std::filesystem::create_directory(s.Folder.Path("TVRDEV.ini")); },
               {"settings", "vendor-ids", "udev-rule"}, "cannot be read: Not a regular file"},
    DoctorCase{"settings value unusable", Bus::Usb,
               [](Bench& s) { s.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd, zz\nTimeoutMs=0\n"); },
               {"settings"}, "not a vendor ID: zz; TimeoutMs=0 is not 1 to 60000 milliseconds"},
    DoctorCase{"no vendor ID, attached devices named", Bus::Usb,
               [](Bench& s) {
                   s.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=\n");
                   // With the rule left in place, the udev check would fail too, as a rule for IDs
                   // that the settings do not name; removing it leaves the missing vendor ID as
                   // the only failure.
                   std::filesystem::remove(s.Folder.Path("70-skorvalin.rules"));
               },
               {"vendor-ids"},
               "TVRDEV.ini\", four hexadecimal digits each, separated by commas; the USB devices attached now, as "
               "vendor:product: abcd:1234 (USB bus 1, port 1)"},
    DoctorCase{"no usable vendor ID and a rule for others", Bus::Usb,
               [](Bench& s) { s.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=xyz1\n"); },
               {"settings", "vendor-ids", "udev-rule"}, "not a vendor ID: xyz1"},
    DoctorCase{"vendor IDs out of order in settings and rule", Bus::Usb,
               [](Bench& s) {
                   // The settings name abcd first and the rule is built from 12EF first; the case
                   // expects no failure, so the two have to be compared without regard to order.
                   s.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd, 12ef\n");
                   s.Folder.Write("70-skorvalin.rules", AccessRuleText({0x12EF, 0xABCD}));
               },
               {}, ""},
    DoctorCase{"udev rule missing", Bus::Usb,
               [](Bench& s) { std::filesystem::remove(s.Folder.Path("70-skorvalin.rules")); },
               {"udev-rule"}, "sudo skorvalin-cli setup-access"},
    DoctorCase{"udev rule for an ID no longer named", Bus::Usb,
               [](Bench& s) { s.Folder.Write("70-skorvalin.rules", AccessRuleText({0xABCD, 0x1111})); },
               {"udev-rule"}, "is not the rule for VendorIDs abcd: it has a line for 1111, which the settings no longer name"},
    DoctorCase{"udev rule without the group", Bus::Usb,
               [](Bench& s) {
                   // The line matches the right vendor but grants access by the uaccess tag alone.
                   // Finding the vendor ID in the rule is therefore not enough for the check to
                   // pass.
                   s.Folder.Write("70-skorvalin.rules", "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", "
                                                        "ATTR{idVendor}==\"abcd\", TAG+=\"uaccess\"\n");
               },
               {"udev-rule"}, "it has a line for abcd without the group skorvalin and mode 0660 that setup-access gives"},
    DoctorCase{"service enabled without its account", Bus::Usb,
               [](Bench& s) {
                   s.ServiceEnabled = true;
                   // An account that no system is expected to have, so that looking it up fails
                   // before the question of access to a device arises.
                   s.ServiceUser = "skorvalin-test-no-such-account";
               },
               {"service"}, "skorvalin-watch@full.service is enabled, but its account"},
    DoctorCase{"service's account may not use the device", Bus::Usb,
               [](Bench& s) {
                   s.ServiceEnabled = true;
                   // This account does exist, so the check gets as far as the permissions of the
                   // device node, which leave it out.
                   s.ServiceUser = "nobody";
               },
               {"service"},
               "runs as nobody, who may not use Bridge (Device #0/SN: 0000 0000 0000 00AB) at USB bus 1, port 1 "
               "(/dev/bus/usb/001/002)"},
    DoctorCase{"udev rule missing an ID", Bus::Usb,
               [](Bench& s) { s.Folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=abcd, 12ef\n"); },
               {"udev-rule"}, "it has no line for 12ef run 'sudo skorvalin-cli setup-access'"},
    DoctorCase{"no device attached", Bus::Usb, [](Bench& s) { s.Plugged = false; }, {"devices"},
               "no USB device with vendor ID abcd"},
    DoctorCase{"device of another vendor", Bus::Usb, [](Bench& s) { s.Device.VendorId = 0x1111; }, {"devices"},
               "as vendor:product: 1111:1234"},
    DoctorCase{"no simulated device", Bus::Simulated, [](Bench& s) { s.DeviceFile = "; nothing\n"; }, {"devices"},
               "no device on the simulated bus"},
    DoctorCase{"mistyped fault switch", Bus::Simulated, [](Bench& s) { s.DeviceFile += "FailWrte=13\n"; }, {"device-file"},
               "ignored FailWrte=13 in [Device 0], which is no key of a device"},
    DoctorCase{"device left out for a value that is not a number", Bus::Simulated,
               [](Bench& s) { s.DeviceFile += "[Device 1]\nProductID=x\n"; }, {"device-file"},
               "(decimal, or hexadecimal after 0x)."},
    DoctorCase{"device node gone", Bus::Usb,
               [](Bench& s) {
                   // Prepare would plug the device in only after Spoil has returned, too late to
                   // remove its node. The case therefore does it itself and clears Plugged to keep
                   // the device single.
                   s.Plugged = false;
                   s.Testbed.Plug(s.Device);
                   // The device stays attached and is still found by the devices check; only
                   // opening it fails, with the error for a device that is not there.
                   std::filesystem::remove(TestbedNode(2));
               },
               {"open"}, "cannot be used: ERROR 19"},
    DoctorCase{"simulated device refuses access", Bus::Simulated,
               [](Bench& s) { s.DeviceFile += "FailRead=13\n"; }, {"open"},
               "ERROR 13: Permission denied the simulated device file"},
    // What the programs see: the device is listed as an unknown product but reads and writes.
    DoctorCase{"product ID query fails", Bus::Simulated,
               [](Bench& s) { s.DeviceFile += "FailQueryDeviceInfo=5\n"; }, {"product"},
               "cannot be queried: ERROR 5: Input/output error"},
    DoctorCase{"device without serial number", Bus::Usb, [](Bench& s) { s.Device.SerialNumber.reset(); },
               {"serial"}, "cannot be read: ERROR 61"},
    DoctorCase{"serial number malformed", Bus::Usb, [](Bench& s) { s.Device.SerialNumber = "12"; }, {"serial"},
               "ERROR 74"},
    DoctorCase{"simulated serial number fails", Bus::Simulated, [](Bench& s) { s.DeviceFile += "FailSerialNumber=5\n"; },
               {"serial"}, "ERROR 5"},
    DoctorCase{"catalogue missing", Bus::Usb,
               [](Bench& s) { std::filesystem::remove(s.Folder.Path("Skorvalin PID.ini")); }, {"catalogue"},
               "is missing"},
    DoctorCase{"catalogue in UTF-16BE", Bus::Simulated,
               [](Bench& s) { s.Folder.Write("Skorvalin PID.ini", Utf16BeFile("[1234]\r\nNom=Bridge\r\n")); },
               {"catalogue"}, "cannot be read: Encoded as UTF-16BE, which is not read save it as UTF-8 or UTF-16LE"},
    DoctorCase{"catalogue empty", Bus::Simulated, [](Bench& s) { s.Folder.Write("Skorvalin PID.ini", "[Other]\n"); },
               {"catalogue"}, "holds no product"},
    DoctorCase{"product not in the catalogue", Bus::Usb, [](Bench& s) { s.Device.ProductId = 0x9999; }, {"product"},
               "add a [9999] section"},
    DoctorCase{"simulated product not in the catalogue", Bus::Simulated,
               [](Bench& s) { s.DeviceFile = "[Device 3]\nProductID=0x2001\nSerialNumber=1\n"; }, {"product"},
               "Unknown PID [2001] (Device #3/SN: 0000 0000 0000 0001): the catalogue does not know product 2001"}),
    CaseName());

// Every device that doctor names is named by its label, as set-speed names it:
// with the serial number, or "<error>", whatever the catalogue knows of it.
struct LabelCase {
    const char* What;
    // The complete device file, section header included; it replaces the default text instead of
    // being appended to it.
    const char* DeviceFile;
    const char* Label;
};

class DoctorNames : public DoctorBench, public ::testing::WithParamInterface<LabelCase> {};

// Looks at each result that names a device and requires the label both in its Device field and
// within its text.
TEST_P(DoctorNames, EachDeviceByTheLabelSetSpeedGivesIt)
{
    const DoctorPlaces places =
        Prepare({"", Bus::Simulated, [](Bench& s) { s.DeviceFile = GetParam().DeviceFile; }, {}, ""});
    const QString label = QString::fromUtf8(GetParam().Label);
    std::set<std::string> named;
    for (const CheckResult& result : RunChecks(places)) {
        // Checks that concern the set-up as a whole name no device and have no label to compare.
        if (result.Device.isEmpty())
            continue;
        named.insert(result.Check.toStdString());
        EXPECT_EQ(result.Device, label) << result.Check.toStdString();
        EXPECT_TRUE(result.Text.contains(label)) << result.Check.toStdString() << ": " << result.Text.toStdString();
    }
    // Without this, the test would also pass if no result named a device, as the loop would then
    // compare nothing.
    EXPECT_EQ(named, (std::set<std::string>{"open", "serial", "product"}));
}

// The label does not depend on whether the check passed: the failed serial number shows as
// "<error>", and the failed product query gives 0000 beside a serial number that could be read.
INSTANTIATE_TEST_SUITE_P(Devices, DoctorNames, ::testing::Values(
    LabelCase{"product in the catalogue", "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n",
              "Bridge (Device #0/SN: 0000 0000 0000 00AB)"},
    LabelCase{"unknown product", "[Device 7]\nProductID=0x0777\nSerialNumber=0x1\n",
              "Unknown PID [0777] (Device #7/SN: 0000 0000 0000 0001)"},
    LabelCase{"unknown product without a serial number", "[Device 2]\nProductID=0x0777\nFailSerialNumber=5\n",
              "Unknown PID [0777] (Device #2/SN: <error>)"},
    LabelCase{"blank device", "[Device 1]\nProductID=0x8613\nSerialNumber=0x2\n",
              "Blank Device (Device #1/SN: 0000 0000 0000 0002)"},
    LabelCase{"product ID unknown", "[Device 4]\nProductID=0x1234\nSerialNumber=0x3\nFailQueryDeviceInfo=5\n",
              "Unknown PID [0000] (Device #4/SN: 0000 0000 0000 0003)"}), CaseName());

class DoctorReport : public DoctorBench {};

// Runs doctor twice on one set-up and requires both forms to agree check by check, in wording and
// in order.
TEST_F(DoctorReport, PassesOnAWorkingSetUpAndPrintsTheSameAsJson)
{
    // The service is enabled here, so that its check has an account and a device to judge; the
    // account is root, which may use the node.
    const DoctorPlaces places = Prepare({"working", Bus::Usb, [](Bench& s) { s.ServiceEnabled = true; }, {}, ""});
    QString text, json, errors;
    QTextStream textOut(&text), jsonOut(&json), err(&errors);

    EXPECT_EQ(Doctor(places, false, textOut, err), 0);
    EXPECT_EQ(Doctor(places, true, jsonOut, err), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

    textOut.flush();
    jsonOut.flush();
    // Each check takes one line of the text, so the number of lines can be compared with the
    // number of JSON entries. The empty piece after the last line break has to be dropped for
    // that.
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ExpectMatchesSchema(json.toUtf8(), "doctor");
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_TRUE(report["passed"].toBool());
    const QJsonArray checks = report["checks"].toArray();
    // Asserted because the loop below uses one index for both lists.
    ASSERT_EQ(checks.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject check = checks[i].toObject();
        EXPECT_EQ(check["state"].toString(), "passed");
        EXPECT_EQ(lines[i], "passed  " + check["check"].toString() + ": " + check["text"].toString());
    }
    EXPECT_TRUE(text.contains("passed  devices: 1 attached: Bridge (Device #0/SN: 0000 0000 0000 00AB) at USB bus 1, port 1\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Bridge (Device #0/SN: 0000 0000 0000 00AB) has serial number 0000 0000 0000 00AB"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("skorvalin-watch@full.service may use Bridge (Device #0/SN: 0000 0000 0000 00AB) at USB bus 1, "
                              "port 1 (/dev/bus/usb/001/002) as root"))
        << text.toStdString();
}

// Expects the remedy twice: after "To do:" on the failed line of the text, and as a field of its
// own in the JSON.
TEST_F(DoctorReport, FailsWithStatusOneAndGivesTheRemedyOnTheFailedLine)
{
    const DoctorPlaces places = Prepare({"no device", Bus::Usb, [](Bench& s) { s.Plugged = false; }, {}, ""});
    QString text, errors;
    QTextStream out(&text), err(&errors);

    EXPECT_EQ(Doctor(places, false, out, err), 1);
    out.flush();
    err.flush();
    EXPECT_TRUE(text.contains("FAILED  devices: no USB device with vendor ID abcd is attached. To do: plug a device in"))
        << text.toStdString();
    // Compared in full, and before the JSON run, because that run gets the same error stream and
    // what it writes would be appended.
    EXPECT_EQ(errors, "skorvalin-cli: doctor: 1 failed, 0 skipped, of 6 checks.\n");

    QString json;
    QTextStream jsonOut(&json);
    EXPECT_EQ(Doctor(places, true, jsonOut, err), 1);
    jsonOut.flush();
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_FALSE(report["passed"].toBool());
    EXPECT_EQ(report["failed"].toInt(), 1);
    EXPECT_EQ(report["skipped"].toInt(), 0);
    const auto checks = report["checks"].toArray();
    const auto failed = std::find_if(checks.begin(), checks.end(), [](const QJsonValue& check) {
        return check.toObject()["state"].toString() == "failed";
    });
    // Asserted, since the iterator is dereferenced next and must not be the end.
    ASSERT_NE(failed, checks.end()) << json.toStdString();
    EXPECT_EQ(failed->toObject()["check"].toString(), "devices");
    EXPECT_TRUE(failed->toObject()["remedy"].toString().startsWith("plug a device in")) << json.toStdString();
}

// On a simulated bus the three USB checks are skipped, and a device file that
// leaves a key out fails one: the two counts must not be taken for each other.
TEST_F(DoctorReport, CountsFailedAndSkippedChecksApart)
{
    const DoctorPlaces places =
        Prepare({"ignored key", Bus::Simulated, [](Bench& s) { s.DeviceFile += "Colour=red\n"; }, {}, ""});
    QString text, json, errors;
    QTextStream textOut(&text), jsonOut(&json), err(&errors);

    EXPECT_EQ(Doctor(places, false, textOut, err), 1);
    err.flush();
    EXPECT_EQ(Doctor(places, true, jsonOut, err), 1);
    jsonOut.flush();
    const QJsonObject report = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonArray checks = report["checks"].toArray();
    // Counts the states in the list of checks itself, so the totals in the report are compared
    // with something other than themselves.
    const auto count = [&checks](const char* state) {
        return std::count_if(checks.begin(), checks.end(),
                             [state](const QJsonValue& check) { return check.toObject()["state"].toString() == state; });
    };
    ASSERT_EQ(count("failed"), 1) << json.toStdString();
    ASSERT_EQ(count("skipped"), 3) << json.toStdString();
    EXPECT_EQ(report["failed"].toInt(), 1);
    EXPECT_EQ(report["skipped"].toInt(), 3);
    // The total is taken from the JSON instead of being written out, so a new check that passes
    // does not break this test. Only the start is compared, because the JSON run has been given
    // the same stream since.
    EXPECT_TRUE(errors.startsWith(QStringLiteral("skorvalin-cli: doctor: 1 failed, 3 skipped, of %1 checks.\n")
                                      .arg(checks.size())))
        << errors.toStdString();
}

// The watch service's account in production is not root: whether it may use
// a device is the kernel's rule for owner, group and others. Needs root to
// give the emulated node an owner and a group.
struct NodeCase {
    const char* What;
    // Together with ServiceGroup this decides which three bits of Mode apply: the owner's, the
    // group's or those for others.
    bool OwnedByService;  // the node's owner: the service's account, or root
    bool ServiceGroup;    // the node's group: the account's own, or root's
    mode_t Mode;
    // True only if the bits that apply allow both reading and writing.
    bool MayUse;
};

class ServiceAccess : public DoctorBench, public ::testing::WithParamInterface<NodeCase> {};

// Gives the emulated node the case's owner, group and mode, and expects the service check to pass
// or fail as those permissions say for the account nobody.
TEST_P(ServiceAccess, FollowsTheNodesOwnerGroupAndMode)
{
    // Giving a file to another account is reserved to root, so for other users the test is skipped
    // rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the device node an owner needs root";
    const NodeCase& node = GetParam();
    const DoctorPlaces places = Prepare({"service", Bus::Usb, [](Bench& s) {
                                             s.ServiceEnabled = true;
                                             s.ServiceUser = "nobody";
                                         }, {}, ""});
    // The account's numbers are looked up because they differ between systems. The entry belongs
    // to the C library and may be overwritten by a later lookup, so it is used right away.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string device = TestbedNode(2);
    // Has to come after Prepare, which plugs the device in and so creates the node, and before
    // RunChecks, which judges it.
    ASSERT_EQ(::chown(device.c_str(), node.OwnedByService ? nobody->pw_uid : 0, node.ServiceGroup ? nobody->pw_gid : 0), 0);
    ASSERT_EQ(::chmod(device.c_str(), node.Mode), 0);

    const std::vector<CheckResult> results = RunChecks(places);
    const auto service = std::find_if(results.begin(), results.end(),
                                      [](const CheckResult& result) { return result.Check == "service"; });
    ASSERT_NE(service, results.end());
    EXPECT_EQ(service->State, node.MayUse ? CheckState::Passed : CheckState::Failed) << service->Text.toStdString();
    EXPECT_TRUE(service->Text.contains(node.MayUse ? "may use Bridge (Device #0/SN: 0000 0000 0000 00AB) at USB bus 1, port 1"
                                                   : "runs as nobody, who may not use"))
        << service->Text.toStdString();
}

// With mode 0640 and the account's own group, the group digit 4 allows reading only, so access is
// refused. With 0660 and another group the digit for others applies, which is 0, while 0666 gives
// others 6 and lets the account in.
INSTANTIATE_TEST_SUITE_P(Nodes, ServiceAccess, ::testing::Values(
    NodeCase{"group may read and write", false, true, 0660, true},
    NodeCase{"group may only read", false, true, 0640, false},
    NodeCase{"others may read and write", false, false, 0666, true},
    NodeCase{"another group", false, false, 0660, false},
    NodeCase{"owner may read and write", true, false, 0600, true},
    // The kernel looks at the owner's bits alone for the owner, whatever the group may do.
    NodeCase{"owner may only read, the group more", true, true, 0460, false}), CaseName());

}  // namespace
