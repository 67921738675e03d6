// watch over the simulated bus: end to end, editing the device file while the
// program runs and reading its lines as they come; and in-process for a
// device unplugged in the middle of its write.

#include "DiagnosticPrinter.h"
#include "simulated/SimulatedBus.h"
#include "Watch.h"
#include "support/CliProcess.h"
#include "support/ForwardingLibrary.h"
#include "support/JsonSchema.h"
#include "support/NoDeviceChanges.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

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

// The device leaves the bus as its write is sent: the device file loses its
// section just before the simulated bus handles the write.
class UnplugAtWrite final : public ForwardingLibrary {
public:
    UnplugAtWrite(DeviceLibrary& inner, const TestFolder& folder, std::string remaining)
        : ForwardingLibrary(inner), Folder(folder), Remaining(std::move(remaining))
    {
    }

    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint32_t dataSize, const std::uint8_t* data) override
    {
        if (std::exchange(Unplug, false))
            Folder.Write("devices.ini", Remaining);
        return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data);
    }

private:
    const TestFolder& Folder;
    std::string Remaining;
    bool Unplug = true;
};

// Watch in-process on a device file, until it has handled `count` devices.
struct InProcess {
    explicit InProcess(const std::string& devices) { Folder.Write("devices.ini", devices); }

    ExitStatus Run(DeviceLibrary& library, int count, bool json)
    {
        QTextStream out(&Out), err(&Err);
        DiagnosticPrinter diagnostics(err);
        NoDeviceChanges changes;
        Watch watch(library, changes, ReadKnownPIDs("[1234]\nNom=Bridge\n"), diagnostics, out, err,
                    {0x80, count, false, json});
        const ExitStatus status = watch.Run(-1);
        out.flush();
        err.flush();
        return status;
    }

    TestFolder Folder;
    SimulatedBus Bus{Folder.Path("devices.ini")};
    QString Out, Err;
};

TEST(WatchInProcess, DeviceUnpluggedMidWriteIsReportedAndWatchGoesOn)
{
    InProcess watch(std::string(kBridge) + kAnalyser);
    UnplugAtWrite library(watch.Bus, watch.Folder, kAnalyser);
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

}  // namespace
