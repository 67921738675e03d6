#include "Catalogue.h"
#include "ExecutableDirectory.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

using namespace skorvalin;

namespace {

constexpr char kCatalogue[] = "[1234]\nNom=Bridge\n[2001]\nNom=Analyser\n";

constexpr char kDevices[] =
    "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x00\n"
    "[Device 2]\nProductID=0x8613\nSpeedMode=0x42\n"
    "[Device 5]\nProductID=0x0777\nSerialNumber=0x12\nSpeedMode=0x00\n"
    "[Device 6]\nProductID=0x2001\nFailSerialNumber=5\nFailWrite=13\nSpeedMode=0x00\n";

struct Result {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Runs a copy of the program that has its own catalogue beside it.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(ExecutableDirectory() / "skorvalin-cli", Folder.Path("skorvalin-cli"));
        Folder.Write(kCatalogueFileName, kCatalogue);
        Folder.Write("devices.ini", kDevices);
    }

    Result Run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TVRDEV_SIMULATE", QString::fromStdString(Folder.Path("devices.ini").string()));
        environment.insert("LC_ALL", "C");
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(Folder.Path("skorvalin-cli").string()), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }

    std::string Devices() const { return Folder.Read("devices.ini"); }

    test::TestFolder Folder;
};

TEST_F(CommandLine, ListPrintsTheWindowsLines)
{
    const Result result = Run({"list"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Bridge (Device #0/SN: 0000 0000 0000 00AB)\n"
                          "Blank Device (Device #2)\n"
                          "Unknown PID [0777] (Device #5)\n"
                          "Analyser (Device #6/SN: <error>)\n");
}

TEST_F(CommandLine, ListJsonDescribesEachDevice)
{
    const Result result = Run({"list", "--json"});
    ASSERT_EQ(result.Exit, 0) << result.Err;
    const QJsonArray devices = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).array();
    ASSERT_EQ(devices.size(), 4);
    const QJsonObject found = devices[0].toObject();
    EXPECT_EQ(found["deviceIndex"].toInt(), 0);
    EXPECT_EQ(found["productId"].toInt(), 0x1234);
    EXPECT_EQ(found["productName"].toString(), "Bridge");
    EXPECT_EQ(found["serialNumber"].toString(), "00000000000000AB");
    EXPECT_EQ(found["line"].toString(), "Bridge (Device #0/SN: 0000 0000 0000 00AB)");
    EXPECT_FALSE(found.contains("serialError"));

    const QJsonObject blank = devices[1].toObject();
    EXPECT_TRUE(blank["productName"].isNull());
    EXPECT_EQ(blank["line"].toString(), "Blank Device (Device #2)");
    EXPECT_TRUE(blank["serialNumber"].isNull());

    const QJsonObject unknown = devices[2].toObject();
    EXPECT_TRUE(unknown["productName"].isNull());
    EXPECT_EQ(unknown["serialNumber"].toString(), "0000000000000012");

    const QJsonObject failed = devices[3].toObject();
    EXPECT_EQ(failed["productName"].toString(), "Analyser");
    EXPECT_TRUE(failed["serialNumber"].isNull());
    EXPECT_EQ(failed["serialError"].toObject()["code"].toInt(), 5);
    EXPECT_EQ(failed["serialError"].toObject()["text"].toString(), "Input/output error");
}

struct SpeedCase {
    const char* What;
    const char* Device;
    const char* Out;
};

class GetSpeed : public CommandLine, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(GetSpeed, PrintsTheByteAndItsMeaning)
{
    const Result result = Run({"get-speed", GetParam().Device});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, GetParam().Out);
}

INSTANTIATE_TEST_SUITE_P(Bytes, GetSpeed, ::testing::Values(
    SpeedCase{"normal", "0", "Device #0: 0x00 (normal operation)\n"},
    SpeedCase{"other", "2", "Device #2: 0x42 (other)\n"}), skorvalin::test::CaseName());

TEST_F(CommandLine, SetSpeedWritesReadsBackAndReports)
{
    const Result result = Run({"set-speed", "5", "full"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Device #5: set to 0x80 (full speed only)\n");
    EXPECT_EQ(Run({"get-speed", "5"}).Out, "Device #5: 0x80 (full speed only)\n");
}

TEST_F(CommandLine, FailedWriteNamesTheDeviceCodeAndWayToAccess)
{
    const Result result = Run({"set-speed", "6", "normal"});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("Analyser (Device #6/SN: <error>)"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("ERROR 13: Permission denied"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("udev rule"), std::string::npos) << result.Err;
}

TEST_F(CommandLine, SetAllGoesOnPastAFailingDevice)
{
    const Result result = Run({"set-speed", "--all", "full"});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out, "Device #0: set to 0x80 (full speed only)\n"
                          "Device #2: set to 0x80 (full speed only)\n"
                          "Device #5: set to 0x80 (full speed only)\n");
    EXPECT_NE(result.Err.find("Device #6"), std::string::npos) << result.Err;
}

TEST_F(CommandLine, DeviceThatIsNotListedIsAnErrorAndGetsNothing)
{
    const std::string before = Devices();
    for (const char* device : {"1", "31"}) {
        const Result result = Run({"set-speed", device, "full"});
        EXPECT_EQ(result.Exit, 1);
        EXPECT_NE(result.Err.find(std::string("Device #") + device + " is not listed"), std::string::npos) << result.Err;
    }
    EXPECT_EQ(Devices(), before);
}

TEST_F(CommandLine, NoDevicesSaysWhereTheVendorIdsAreSet)
{
    Folder.Write("devices.ini", "");
    const Result list = Run({"list"});
    EXPECT_EQ(list.Exit, 0);
    EXPECT_NE(list.Err.find("VendorIDs"), std::string::npos) << list.Err;
    EXPECT_EQ(Run({"set-speed", "--all", "full"}).Exit, 1);
}

struct UsageCase {
    const char* What;
    QStringList Arguments;
};

class UsageError : public CommandLine, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageError, ExitsWithTwoAndTouchesNoDevice)
{
    const std::string before = Devices();
    const Result result = Run(GetParam().Arguments);
    EXPECT_EQ(result.Exit, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("Usage: skorvalin-cli"), std::string::npos) << result.Err;
    EXPECT_EQ(Devices(), before);
}

INSTANTIATE_TEST_SUITE_P(Arguments, UsageError, ::testing::Values(
    UsageCase{"no command", {}},
    UsageCase{"unknown command", {"flash"}},
    UsageCase{"unknown option", {"list", "--fast"}},
    UsageCase{"list with a device", {"list", "0"}},
    UsageCase{"json with set-speed", {"set-speed", "0", "full", "--json"}},
    UsageCase{"get-speed without device", {"get-speed"}},
    UsageCase{"device not a number", {"set-speed", "zero", "full"}},
    UsageCase{"negative device", {"set-speed", "-1", "full"}},
    UsageCase{"device beyond 31", {"set-speed", "32", "full"}},
    UsageCase{"device with a sign", {"set-speed", "+0", "full"}},
    UsageCase{"unknown mode", {"set-speed", "0", "fast"}},
    UsageCase{"missing mode", {"set-speed", "0"}},
    UsageCase{"device and --all", {"set-speed", "--all", "0", "full"}},
    UsageCase{"extra argument", {"set-speed", "0", "full", "now"}}), skorvalin::test::CaseName());

TEST_F(CommandLine, HelpAndVersionSucceed)
{
    const Result help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("set-speed DEVICE full|normal"), std::string::npos);
    const Result version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("skorvalin-cli ", 0), 0u);
}

}  // namespace
