// The built program end to end, for what only a real run shows: exit
// statuses, the device file changed on disk, and output to a full device.

#include "support/CaseName.h"
#include "support/CliProcess.h"
#include "support/GeneratedInputs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace skorvalin::test;

namespace {

constexpr char kCatalogue[] = "[1234]\nNom=Bridge\n[2001]\nNom=Analyser\n";

constexpr char kDevices[] =
    "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x42\n"
    "[Device 6]\nProductID=0x2001\nSerialNumber=0xCD\nFailWrite=13\nSpeedMode=0x00\n";

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Program.Folder().Write("devices.ini", kDevices);
        Simulated.insert("TVRDEV_SIMULATE", QString::fromStdString(DeviceFile().string()));
    }

    std::filesystem::path DeviceFile() const { return Program.Folder().Path("devices.ini"); }
    CliResult Run(const QStringList& arguments) const { return Program.Run(arguments, Simulated); }
    // setup-access writes udev's rules and reloads udev: as root it runs in a
    // mount namespace of its own, with empty file systems over the rules and
    // over udev's control socket, or not at all; any other user the system
    // refuses both.
    CliResult RunAwayFromUdev(const QStringList& arguments) const
    {
        if (::geteuid() != 0)
            return Run(arguments);
        static const QString kPrivateUdev = QStringLiteral(
            "for folder in /etc/udev /run/udev; do"
            " [ ! -d \"$folder\" ] || mount -t tmpfs -o mode=0755 skorvalin-test \"$folder\" || exit 99;"
            " done; exec \"$@\"");
        QProcess process;
        Program.StartAs("unshare", process,
                        QStringList{"--mount", "--propagation", "private", "sh", "-c", kPrivateUdev, "sh",
                                    QString::fromStdString(Program.Executable().string())}
                            + arguments,
                        Simulated);
        return Finish(process);
    }
    std::string Devices() const { return Program.Folder().Read("devices.ini"); }
    // What the program said, with its folder's path left out: the folder
    // lies wherever the tests were built, whose path may hold any word.
    std::string SaidWithoutFolder(const CliResult& result) const
    {
        std::string said = result.Err;
        const std::string folder = Program.Folder().Path("").string();
        for (auto at = said.find(folder); at != std::string::npos; at = said.find(folder, at))
            said.erase(at, folder.size());
        return said;
    }

    CliCopy Program{kCatalogue};
    QProcessEnvironment Simulated;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(CommandLine, SetSpeedWritesTheDeviceFileAndSaysOnceThatItIsSimulated)
{
    const CliResult result = Run({"set-speed", "--serial", "00000000000000AB", "normal"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Bridge (Device #0/SN: 0000 0000 0000 00AB): set to 0x00 (normal operation)\n");
    EXPECT_NE(Devices().find("SerialNumber=0xAB\nSpeedMode=0x00\n"), std::string::npos) << Devices();
    EXPECT_EQ(Count(SaidWithoutFolder(result), "simulated"), 1u) << result.Err;
    EXPECT_NE(result.Err.find(DeviceFile().string()), std::string::npos) << result.Err;
}

TEST_F(CommandLine, FailedWriteExitsWithOne)
{
    const CliResult result = Run({"set-speed", "6", "full"});
    EXPECT_EQ(result.Exit, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(result.Err.find("Analyser (Device #6/SN: 0000 0000 0000 00CD): write failed: ERROR 13: Permission denied"),
              std::string::npos) << result.Err;
    EXPECT_EQ(Devices(), kDevices);
}

TEST_F(CommandLine, OutputThatCannotBeWrittenExitsWithOneAndTheSystemsText)
{
    for (const QStringList& arguments : {QStringList{"list", "--json"}, QStringList{"get-speed", "0"},
                                         QStringList{"set-speed", "0", "full"},
                                         QStringList{"watch", "--set", "full", "--count", "1"}}) {
        QProcess process;
        process.setStandardOutputFile("/dev/full");
        Program.Start(process, arguments, Simulated);
        const CliResult result = Finish(process);
        EXPECT_EQ(result.Exit, 1) << arguments.join(' ').toStdString();
        EXPECT_NE(result.Err.find("cannot write the output: No space left on device"), std::string::npos) << result.Err;
    }
}

// A device set with no record is a record lost: watch touches no other device.
TEST_F(CommandLine, WatchStopsAtTheFirstRecordItCannotWrite)
{
    Program.Folder().Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x42\n"
                                          "[Device 1]\nProductID=0x2001\nSerialNumber=0xCD\nSpeedMode=0x00\n");
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    Program.Start(process, {"watch", "--set", "full"}, Simulated);
    const CliResult result = Finish(process);
    EXPECT_EQ(result.Exit, 1) << result.Err;
    EXPECT_NE(result.Err.find("skorvalin-cli: watch stops: this record could not be written: "
                              "Bridge (Device #0/SN: 0000 0000 0000 00AB): set to 0x80 (full speed only)\n"),
              std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("cannot write the output: No space left on device"), std::string::npos) << result.Err;
    EXPECT_EQ(Devices(), "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x80\n"
                         "[Device 1]\nProductID=0x2001\nSerialNumber=0xCD\nSpeedMode=0x00\n");
}

struct CannotWatchCase {
    const char* What;
    const char* DeviceFile;  // in the program's folder; none: the USB
    const char* Says;
};

class CannotWatch : public CommandLine, public ::testing::WithParamInterface<CannotWatchCase> {};

TEST_P(CannotWatch, EndsWithThreeAndSaysWhy)
{
    QProcessEnvironment environment;
    environment.insert("TVRDEV_SIMULATE",
                       GetParam().DeviceFile ? QString::fromStdString(Program.Folder().Path(GetParam().DeviceFile).string())
                                             : QString());
    const CliResult result = Program.Run({"watch", "--set", "full"}, environment);
    EXPECT_EQ(result.Exit, 3) << result.Err;
    EXPECT_NE(result.Err.find(GetParam().Says), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "");
}

INSTANTIATE_TEST_SUITE_P(SetUps, CannotWatch, ::testing::Values(
    CannotWatchCase{"device file in a folder that is not there", "absent/devices.ini",
                    "Devices arriving and leaving cannot be watched: No such file or directory."},
    CannotWatchCase{"no vendor ID set", nullptr, "No vendor ID is set in"}), CaseName());

// A 30 MB device file with a note of 20 MB: what the program says of it stays short.
TEST_F(CommandLine, WhatTheDeviceFileSaysIsRepeatedWithinBounds)
{
    Program.Folder().Write("devices.ini", DeviceFileWithLongNote(20'000'000, 30'000'000));
    const CliResult result = Run({"list"});
    EXPECT_EQ(result.Exit, 0) << result.Err.substr(0, 4096);
    EXPECT_EQ(result.Out, "Bridge (Device #0/SN: 0000 001A 2B3C 4D5E)\n");
    EXPECT_LT(result.Err.size(), 1024u) << result.Err.substr(0, 4096);
    EXPECT_NE(result.Err.find("ignored Note=nnn"), std::string::npos) << result.Err.substr(0, 4096);
}

// Who may write the device file is the file's own business: the user runs
// the program, and owns neither the file nor its folder, which is closed to the user.
TEST_F(CommandLine, AUserWhoMayWriteTheDeviceFileSetsItWhateverItsFolderAndOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the program as a user who owns neither the device file nor its folder";
    const auto folder = Program.Folder().Path("devices");
    std::filesystem::create_directory(folder);
    const auto file = Program.Folder().Write("devices/devices.ini", kDevices);
    for (const auto& entry : std::filesystem::directory_iterator(Program.Folder().Path("")))
        ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() || ::access(entry.path().c_str(), X_OK) == 0 ? 0755 : 0644), 0);
    ASSERT_EQ(::chmod(Program.Folder().Path("").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const auto reachable = RunInChildProcess([this] { return std::to_string(::access(Program.Executable().c_str(), X_OK)); },
                                             ChildUser::Unprivileged);
    if (reachable != "0")
        GTEST_SKIP() << "the unprivileged user cannot run " << Program.Executable() << ": a folder on its way is closed";
    QProcessEnvironment environment;
    environment.insert("TVRDEV_SIMULATE", QString::fromStdString(file.string()));
    const CliResult result = Program.Run({"set-speed", "0", "full"}, environment, UnprivilegedUser());
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Bridge (Device #0/SN: 0000 0000 0000 00AB): set to 0x80 (full speed only)\n");
    EXPECT_NE(Program.Folder().Read("devices/devices.ini").find("SerialNumber=0xAB\nSpeedMode=0x80\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Where the file itself refuses the user, the advice says so, with its permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const CliResult refused = Program.Run({"set-speed", "0", "normal"}, environment, UnprivilegedUser());
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_NE(refused.Err.find("skorvalin-cli: this user may not write the simulated device file \"" + file.string()
                               + "\" (owner root, group root, mode 0644)"),
              std::string::npos) << refused.Err;
}

// Exit status 2 from the program itself; the refusals are tested in-process.
// setup-access runs here too, as it would with its argument ignored, away
// from the host's udev.
TEST_F(CommandLine, UsageErrorExitsWithTwoBeforeAnyDeviceIsOpened)
{
    for (const QStringList& arguments : {QStringList{"set-speed", "0", "fast"}, QStringList{"setup-access", "now"}}) {
        const CliResult result = arguments.first() == "setup-access" ? RunAwayFromUdev(arguments) : Run(arguments);
        EXPECT_EQ(result.Exit, 2) << result.Err;
        EXPECT_EQ(result.Out, "");
        EXPECT_NE(result.Err.find("\nUsage: skorvalin-cli " + arguments.first().toStdString()), std::string::npos) << result.Err;
        EXPECT_EQ(result.Err.find("simulated"), std::string::npos) << result.Err;  // the library was never opened
    }
    EXPECT_EQ(Devices(), kDevices);
}

// Started through a link, from a working folder that holds a catalogue of
// its own, as an installed program is: the catalogue beside the program
// itself names the products.
TEST_F(CommandLine, ReadsTheCatalogueBesideItselfNotBesideItsLinkNorInTheWorkingFolder)
{
    const TestFolder elsewhere;
    elsewhere.Write("Skorvalin PID.ini", "[1234]\nNom=Elsewhere\n[2001]\nNom=Elsewhere\n");
    std::filesystem::create_symlink(Program.Executable(), elsewhere.Path("skorvalin-cli"));
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(elsewhere.Path("").string()));
    Program.StartAs(elsewhere.Path("skorvalin-cli"), process, {"list"}, Simulated);
    const CliResult result = Finish(process);
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Bridge (Device #0/SN: 0000 0000 0000 00AB)\nAnalyser (Device #6/SN: 0000 0000 0000 00CD)\n");
}

struct CatalogueCase {
    const char* What;
    void (*Make)(const std::filesystem::path& catalogue);
    const char* Said;  // on standard error, after the catalogue's path
};

class UnreadCatalogue : public CommandLine, public ::testing::WithParamInterface<CatalogueCase> {};

// Every product then shows as unknown; the command still does its work.
TEST_P(UnreadCatalogue, IsSaidOnceOnStandardError)
{
    const auto catalogue = Program.Folder().Path("Skorvalin PID.ini");
    std::filesystem::remove(catalogue);
    GetParam().Make(catalogue);
    const CliResult result = Run({"list"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_NE(result.Out.find("Unknown PID [1234] (Device #0"), std::string::npos) << result.Out;
    const std::string said = "skorvalin-cli: The product catalogue \"" + catalogue.string() + "\" " + GetParam().Said
                             + "; every product shows as \"Unknown PID\".\n";
    EXPECT_EQ(Count(result.Err, said), 1u) << result.Err;
    EXPECT_EQ(Count(SaidWithoutFolder(result), "catalogue"), 1u) << result.Err;
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadCatalogue, ::testing::Values(
    CatalogueCase{"missing", [](const std::filesystem::path&) {}, "is missing"},
    CatalogueCase{"a folder", [](const std::filesystem::path& catalogue) { std::filesystem::create_directory(catalogue); },
                  "cannot be read: Not a regular file"},
    CatalogueCase{"UTF-16BE",
                  [](const std::filesystem::path& catalogue) {
                      std::ofstream(catalogue, std::ios::binary) << Utf16BeFile(kCatalogue);
                  },
                  "cannot be read: Encoded as UTF-16BE, which is not read"}),
    CaseName());

TEST_F(CommandLine, SaysNothingOfACatalogueThatWasRead)
{
    const CliResult result = Run({"list"});
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(SaidWithoutFolder(result).find("catalogue"), std::string::npos) << result.Err;
}

TEST_F(CommandLine, HelpAndVersionSucceed)
{
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"help", "set-speed"}}) {
        const CliResult help = Run(arguments);
        EXPECT_EQ(help.Exit, 0);
        EXPECT_NE(help.Out.find("set-speed DEVICE|--serial SN|--all full|normal"), std::string::npos) << help.Out;
    }
    const CliResult version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("skorvalin-cli 1.", 0), 0u) << version.Out;
}

}  // namespace
