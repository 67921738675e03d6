// watch over the simulated bus: end to end, editing the device file while the
// program runs and reading its lines as they come; and in-process for a
// device unplugged in the middle of its write.

#include "DeviceWatch.h"
#include "DiagnosticPrinter.h"
#include "simulated/SimulatedBus.h"
#include "Watch.h"
#include "support/ChildProcess.h"
#include "support/CliProcess.h"
#include "support/ForwardingLibrary.h"
#include "support/JsonSchema.h"
#include "support/NoDeviceChanges.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

using namespace skorvalin;
using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

constexpr char kCatalogue[] = "[1234]\nNom=Bridge\n[2001]\nNom=Analyser\n";
constexpr char kBridge[] = "[Device 0]\nProductID=0x1234\nSerialNumber=0xA1\nSpeedMode=0x00\n";
constexpr char kFailing[] = "[Device 1]\nProductID=0x2001\nSerialNumber=0xF1\nFailWrite=5\n";
constexpr char kAnalyser[] = "[Device 2]\nProductID=0x2001\nSerialNumber=0xB2\nSpeedMode=0x00\n";

// One line of the output, which must match the JSON Schema of watch's lines.
QJsonObject Json(const std::optional<std::string>& line)
{
    EXPECT_TRUE(line) << "no line came";
    if (!line)
        return {};
    ExpectMatchesSchema(QByteArray::fromStdString(*line), "watch");
    return QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
}

class WatchCommand : public ::testing::Test {
protected:
    // Replaces the device file at once, as an editor saving it would, so
    // that the program never reads half of it.
    void Plug(const std::string& devices) const
    {
        Program.Folder().Write("devices.new", devices);
        std::filesystem::rename(Program.Folder().Path("devices.new"), Program.Folder().Path("devices.ini"));
    }

    void Start(const QStringList& arguments)
    {
        QProcessEnvironment simulated;
        simulated.insert("TVRDEV_SIMULATE", QString::fromStdString(Program.Folder().Path("devices.ini").string()));
        Program.Start(Process, arguments, simulated);
    }

    // The program says so on standard error once it watches, and not before.
    void WaitUntilWatching()
    {
        for (auto line = NextLine(Process, QProcess::StandardError); line; line = NextLine(Process, QProcess::StandardError))
            if (line->find("watching for devices") != std::string::npos)
                return;
        FAIL() << "watch never started watching";
    }

    CliCopy Program{kCatalogue};
    QProcess Process;
};

TEST_F(WatchCommand, SetsEachDeviceAsItArrivesAndGoesOnPastAFailure)
{
    Plug(std::string(kBridge) + kFailing);
    Start({"watch", "--set", "full", "--json"});

    // The devices attached at start come first, in device order.
    QJsonObject line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000A1");
    EXPECT_EQ(line["productName"].toString(), "Bridge");
    EXPECT_EQ(line["speedMode"].toObject()["byte"].toString(), "0x80");
    EXPECT_FALSE(line["time"].toString().isEmpty());
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "failed");
    EXPECT_EQ(line["error"].toObject(), (QJsonObject{{"code", 5}, {"text", "Input/output error"}}));
    WaitUntilWatching();

    Plug(std::string(kBridge) + kFailing + kAnalyser);
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000B2");
    EXPECT_NE(Program.Folder().Read("devices.ini").find("SerialNumber=0xB2\nSpeedMode=0x80"), std::string::npos);

    // Unplugged and plugged in again, the device is set again.
    Plug(std::string(kFailing) + kAnalyser);
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "left");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000A1");
    Plug(std::string(kBridge) + kFailing + kAnalyser);
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000A1");

    // Another device in its place: the one that was there left, the new one arrived.
    Plug(std::string("[Device 0]\nProductID=0x1234\nSerialNumber=0xC3\nSpeedMode=0x00\n") + kFailing + kAnalyser);
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "left");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000A1");
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000C3");

    Process.terminate();
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "summary");
    EXPECT_EQ(line["handled"].toInt(), 5);
    EXPECT_EQ(line["failed"].toInt(), 1);
    EXPECT_EQ(Finish(Process).Exit, 1);
}

// Two devices that look alike, of one product with one serial number, are
// two devices: a twin plugged in beside the first is an arrival and is set,
// and the one that leaves is one device leaving.
TEST_F(WatchCommand, ATwinPluggedInBesideItsLookalikeIsSet)
{
    constexpr char kTwin[] = "[Device 3]\nProductID=0x1234\nSerialNumber=0xA1\nSpeedMode=0x00\n";
    Plug(kBridge);
    Start({"watch", "--set", "full", "--json"});
    EXPECT_EQ(Json(NextLine(Process, QProcess::StandardOutput))["deviceIndex"].toInt(), 0);
    WaitUntilWatching();

    Plug(std::string(kBridge) + kTwin);
    QJsonObject line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["deviceIndex"].toInt(), 3);
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000A1");
    EXPECT_NE(Program.Folder().Read("devices.ini").find("[Device 3]\nProductID=0x1234\nSerialNumber=0xA1\nSpeedMode=0x80"),
              std::string::npos);

    Plug(kBridge);
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "left");
    EXPECT_EQ(line["deviceIndex"].toInt(), 3);
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000A1");

    Process.terminate();
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "summary");
    EXPECT_EQ(line["handled"].toInt(), 2);
    EXPECT_EQ(Finish(Process).Exit, 0);
}

TEST_F(WatchCommand, CtrlCEndsItWithTheSummary)
{
    Plug(kBridge);
    Start({"watch", "--set", "normal", "--new-only"});
    WaitUntilWatching();
    ASSERT_EQ(::kill(pid_t(Process.processId()), SIGINT), 0);
    const auto summary = NextLine(Process, QProcess::StandardOutput);
    ASSERT_TRUE(summary);
    EXPECT_NE(summary->find(" watch: 0 device(s) handled, 0 failed"), std::string::npos) << *summary;
    const CliResult result = Finish(Process);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "");  // --new-only left the attached device alone
}

// The devices attached at the start stay as they are, also when the list is
// read again for the one that arrives later, which is set.
TEST_F(WatchCommand, NewOnlySetsADeviceThatArrivesLaterAndLeavesTheOthersAlone)
{
    Plug(kBridge);
    Start({"watch", "--set", "full", "--new-only", "--count", "1", "--json"});
    WaitUntilWatching();
    Plug(std::string(kBridge) + kAnalyser);
    const auto arrival = NextLine(Process, QProcess::StandardOutput);
    ASSERT_TRUE(arrival) << "the device that arrived was not set";
    QJsonObject line = Json(arrival);
    EXPECT_EQ(line["event"].toString(), "set");
    EXPECT_EQ(line["serialNumber"].toString(), "00000000000000B2");
    line = Json(NextLine(Process, QProcess::StandardOutput));
    EXPECT_EQ(line["event"].toString(), "summary");
    EXPECT_EQ(line["handled"].toInt(), 1);
    const CliResult result = Finish(Process);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    const std::string devices = Program.Folder().Read("devices.ini");
    EXPECT_NE(devices.find("SerialNumber=0xA1\nSpeedMode=0x00"), std::string::npos) << devices;
    EXPECT_NE(devices.find("SerialNumber=0xB2\nSpeedMode=0x80"), std::string::npos) << devices;
}

// What holds at every look is said when it begins to hold, not again while
// it holds, and again once it has stopped holding and comes back: a station
// whose device file goes missing twice says so twice.
TEST_F(WatchCommand, SaysThatTheDeviceFileIsMissingEachTimeItGoes)
{
    constexpr char kMissing[] = "Cannot read the simulated device file";
    Start({"watch", "--set", "full", "--json"});
    int missing = 0;
    for (auto line = NextLine(Process, QProcess::StandardError); line && line->find("watching for devices") == std::string::npos;
         line = NextLine(Process, QProcess::StandardError))
        missing += line->find(kMissing) != std::string::npos ? 1 : 0;
    EXPECT_EQ(missing, 1);

    Plug(kBridge);
    EXPECT_EQ(Json(NextLine(Process, QProcess::StandardOutput))["event"].toString(), "set");
    std::filesystem::remove(Program.Folder().Path("devices.ini"));
    EXPECT_EQ(Json(NextLine(Process, QProcess::StandardOutput))["event"].toString(), "left");
    const auto again = NextLine(Process, QProcess::StandardError);
    ASSERT_TRUE(again) << "the second time went unsaid";
    EXPECT_NE(again->find(kMissing), std::string::npos) << *again;

    Process.terminate();
    EXPECT_EQ(Json(NextLine(Process, QProcess::StandardOutput))["event"].toString(), "summary");
    const CliResult result = Finish(Process);
    EXPECT_EQ(result.Err.find(kMissing), std::string::npos) << "said more than twice: " << result.Err;
}

TEST_F(WatchCommand, EndsAfterCountDevices)
{
    Plug(std::string(kBridge) + kAnalyser);
    Start({"watch", "--set", "full", "--count", "1"});
    const CliResult result = Finish(Process);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_NE(result.Out.find("Bridge (Device #0/SN: 0000 0000 0000 00A1): set to 0x80 (full speed only)\n"), std::string::npos)
        << result.Out;
    EXPECT_NE(result.Out.find("watch: 1 device(s) handled, 0 failed\n"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("Device #2"), std::string::npos) << result.Out;
}

// The device file becomes `devices` as the first write is sent, just before
// the simulated bus handles it: the device being written leaves, or another
// arrives in the middle of a scan.
class EditAtWrite final : public ForwardingLibrary {
public:
    EditAtWrite(DeviceLibrary& inner, const TestFolder& folder, std::string devices)
        : ForwardingLibrary(inner), Folder(folder), Devices(std::move(devices))
    {
    }

    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint32_t dataSize, const std::uint8_t* data) override
    {
        if (std::exchange(Edit, false))
            Folder.Write("devices.ini", Devices);
        return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data);
    }

private:
    const TestFolder& Folder;
    std::string Devices;
    bool Edit = true;
};

// The device file, written before the bus that reads it is opened.
struct DeviceFolder {
    explicit DeviceFolder(const std::optional<std::string>& devices)
    {
        if (devices)
            Folder.Write("devices.ini", *devices);
    }

    TestFolder Folder;
};

// Watch in-process on a device file, with the program's own printer of what
// the library says, on a bus opened as the program opens it.
struct InProcess : DeviceFolder {
    using DeviceFolder::DeviceFolder;

    // Until it has handled `count` devices. Without `changes`, nothing
    // arrives or leaves while it runs. With them, it gives up after ten
    // seconds, should it wait for a device in vain.
    ExitStatus Run(DeviceLibrary& library, int count, bool json, DeviceWatch* changes = nullptr)
    {
        return Run(library, WatchOptions{0x80, count, false, json}, changes);
    }

    ExitStatus Run(DeviceLibrary& library, const WatchOptions& options, DeviceWatch* changes = nullptr)
    {
        NoDeviceChanges none;
        Watch watch(library, changes ? *changes : none, ReadKnownPIDs("[1234]\nNom=Bridge\n"),
                    Diagnostics, OutStream, ErrStream, options);
        const int deadline = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        const itimerspec tenSeconds{{}, {10, 0}};
        ::timerfd_settime(deadline, 0, &tenSeconds, nullptr);
        const ExitStatus status = watch.Run(changes ? deadline : -1);
        ::close(deadline);
        OutStream.flush();
        ErrStream.flush();
        return status;
    }

    QString Out, Err;
    QTextStream OutStream{&Out}, ErrStream{&Err};
    DiagnosticPrinter Diagnostics{ErrStream};
    SimulatedBus Bus{Folder.Path("devices.ini"), Diagnostics.Sink()};
};

// Another device is plugged in while the first is written, in watch's first
// scan, after the bus was read: the change comes before watch waits for any.
TEST(WatchInProcess, ADevicePluggedInDuringItsOwnScanIsSet)
{
    InProcess watch{std::string(kBridge)};
    EditAtWrite library(watch.Bus, watch.Folder, std::string(kBridge) + kAnalyser);
    const auto changes = WatchDeviceChanges(watch.Bus);
    ASSERT_TRUE(changes);
    EXPECT_EQ(watch.Run(library, 2, false, changes.get()), kSucceeded) << watch.Err.toStdString();
    EXPECT_TRUE(watch.Out.contains("(Device #2/SN: 0000 0000 0000 00B2): set to 0x80 (full speed only)\n"))
        << watch.Out.toStdString();
    EXPECT_NE(watch.Folder.Read("devices.ini").find("SerialNumber=0xB2\nSpeedMode=0x80"), std::string::npos);
}

TEST(WatchInProcess, DeviceUnpluggedMidWriteIsReportedAndWatchGoesOn)
{
    InProcess watch(std::string(kBridge) + kAnalyser);
    EditAtWrite library(watch.Bus, watch.Folder, kAnalyser);
    EXPECT_EQ(watch.Run(library, 2, false), kFailed);
    EXPECT_TRUE(watch.Out.contains("Bridge (Device #0/SN: 0000 0000 0000 00A1): write failed: ERROR 19: No such device\n"))
        << watch.Out.toStdString();
    EXPECT_TRUE(watch.Out.contains("(Device #2/SN: 0000 0000 0000 00B2): set to 0x80 (full speed only)\n"))
        << watch.Out.toStdString();
    EXPECT_TRUE(watch.Out.contains("watch: 2 device(s) handled, 1 failed\n")) << watch.Out.toStdString();
}

TEST(WatchInProcess, ADeviceThatAcknowledgesTheWriteButKeepsItsByteHasFailed)
{
    InProcess watch(std::string(kBridge) + "IgnoreWrite=1\n");
    EXPECT_EQ(watch.Run(watch.Bus, 1, true), kFailed);
    const QStringList lines = watch.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << watch.Out.toStdString();
    const QJsonObject device = Json(lines[0].toStdString());
    EXPECT_EQ(device["event"].toString(), "failed");
    EXPECT_EQ(device["outcome"].toString(), "read back differs");
    EXPECT_EQ(device["speedMode"].toObject()["byte"].toString(), "0x00");
    const QJsonObject summary = Json(lines[1].toStdString());
    EXPECT_EQ(summary["handled"].toInt(), 1);
    EXPECT_EQ(summary["failed"].toInt(), 1);
}

// A journal socket that nobody reads, where libsystemd sends its entries.
bool DeafJournalSocket()
{
    std::error_code error;
    std::filesystem::create_directories("/run/systemd/journal", error);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/run/systemd/journal/socket");
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (socket >= 0)
        ::close(socket);
    return !error && bound;
}

// watch looks for the devices again as it starts; what holds is said once.
TEST(WatchInProcess, AMissingDeviceFileIsSaidOnce)
{
    InProcess watch(std::nullopt);
    watch.Run(watch.Bus, 0, false);  // no device to wait for: one look, then the summary
    EXPECT_EQ(watch.Err.count("Cannot read the simulated device file"), 1) << watch.Err.toStdString();
}

// Where the journal cannot be written, every event still reaches standard
// output, also where standard output is the journal's own stream, and the
// status is the devices' own.
TEST(WatchInProcess, AJournalThatCannotBeWrittenLeavesTheEventsOnStandardOutput)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can take the journal away, in a mount namespace of its own";
    const auto messages = RunInChildProcess([] {
        // The journal's socket is there, but nothing listens: a journal that
        // is missing altogether takes every entry without a word.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", "/run", "tmpfs", 0, "size=1m") != 0 || !DeafJournalSocket())
            return std::string("no deaf journal in a namespace of its own");
        InProcess watch(std::string(kBridge) + kAnalyser);
        WatchOptions options{0x80, 2, false, false};
        options.Journal = true;
        options.Lines = false;
        const ExitStatus status = watch.Run(watch.Bus, options);
        return std::to_string(status) + "\n" + watch.Out.toStdString() + watch.Err.toStdString();
    });
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->rfind("0\n", 0), 0u) << *messages;
    EXPECT_NE(messages->find("Bridge (Device #0/SN: 0000 0000 0000 00A1): set to 0x80 (full speed only)\n"), std::string::npos)
        << *messages;
    EXPECT_NE(messages->find("(Device #2/SN: 0000 0000 0000 00B2): set to 0x80 (full speed only)\n"), std::string::npos) << *messages;
    EXPECT_NE(messages->find("watch: 2 device(s) handled, 0 failed\n"), std::string::npos) << *messages;
    const auto journal = messages->find("skorvalin-cli: cannot write to the journal: ");
    EXPECT_NE(journal, std::string::npos) << *messages;
    EXPECT_EQ(journal, messages->rfind("skorvalin-cli: cannot write to the journal: ")) << *messages;
}

}  // namespace
