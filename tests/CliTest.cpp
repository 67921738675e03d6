// The built program end to end, for what only a real run shows: exit
// statuses, the device file changed on disk, and output to a full device.

#include "support/CaseName.h"
#include "support/CliProcess.h"
#include "support/GeneratedInputs.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
        std::string messages = result.Err;
        const std::string folder = Program.Folder().Path("").string();
        for (auto at = messages.find(folder); at != std::string::npos; at = messages.find(folder, at))
            messages.erase(at, folder.size());
        return messages;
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

// What the program wrote on standard error, and how it ended: its exit
// status, or 128 and the signal that killed it, as a shell gives it.
struct PipedResult {
    int Status = -1;  // -1: it did not end within its deadline
    std::string Err;
};

// Runs the program with its standard output a pipe whose reader has gone
// before the program starts, as `| head -c 10` leaves it once head has its
// bytes: every write to it fails.
PipedResult RunIntoClosedPipe(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& deviceFile)
{
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string simulate = "TVRDEV_SIMULATE=" + deviceFile.string();
    std::string locale = "LC_ALL=C";
    char* envp[] = {simulate.data(), locale.data(), nullptr};

    int output[2], errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
        return {};
    ::close(output[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The default action for SIGPIPE, as a shell leaves it, whatever the test program does.
        ::signal(SIGPIPE, SIG_DFL);
        if (::dup2(output[1], STDOUT_FILENO) < 0 || ::dup2(errors[1], STDERR_FILENO) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp);
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(errors[1]);
    PipedResult result;
    char buffer[4096];
    pollfd readable{errors[0], POLLIN, 0};
    bool ended = false;  // standard error reached its end: the program is ending
    while (child > 0 && !ended && ::poll(&readable, 1, 30'000) > 0) {
        const ssize_t got = ::read(errors[0], buffer, sizeof buffer);
        ended = got <= 0;
        if (got > 0)
            result.Err.append(buffer, std::size_t(got));
    }
    ::close(errors[0]);
    if (child <= 0)
        return result;
    if (!ended)
        ::kill(child, SIGKILL);  // its deadline passed
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ended)
        return result;
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The records given on standard error after "could not be written: ", each
// whole up to its line break; a JSON document of several lines is one record
// up to its closing bracket.
std::vector<std::string> LostRecords(const std::string& err)
{
    constexpr std::string_view kLost = "this record could not be written: ";
    std::vector<std::string> records;
    for (auto at = err.find(kLost); at != std::string::npos; at = err.find(kLost, at)) {
        at += kLost.size();
        const auto end = err[at] == '[' ? err.find("\n]\n", at) + 2 : err.find('\n', at);
        records.push_back(err.substr(at, end - at));
    }
    return records;
}

struct ClosedPipeCase {
    const char* What;
    std::vector<std::string> Arguments;
    std::vector<std::string> Lost;  // the serial numbers in the records given on standard error, in order
    bool SecondDeviceSet;
};

class ClosedPipe : public CommandLine, public ::testing::WithParamInterface<ClosedPipeCase> {};

// A closed output is said on standard error with status 1, never a death by
// SIGPIPE; no record is lost: each one that could not be written is given
// whole on standard error. watch touches no device after its first lost
// record; set-speed finishes what it was asked to do.
TEST_P(ClosedPipe, IsSaidAndNoRecordIsLost)
{
    Program.Folder().Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x42\n"
                                          "[Device 1]\nProductID=0x2001\nSerialNumber=0xCD\nSpeedMode=0x00\n");
    const PipedResult result = RunIntoClosedPipe(Program.Executable(), GetParam().Arguments, DeviceFile());
    EXPECT_EQ(result.Status, 1) << result.Err;
    EXPECT_NE(result.Err.find("skorvalin-cli: cannot write the output: Broken pipe\n"), std::string::npos) << result.Err;
    const std::vector<std::string> lost = LostRecords(result.Err);
    const bool json = std::find(GetParam().Arguments.begin(), GetParam().Arguments.end(), "--json") != GetParam().Arguments.end();
    std::vector<std::string> serials;
    for (const std::string& record : lost) {
        if (!json) {
            // watch's summary names no device
            const auto serial = record.find("SN: ");
            serials.push_back(serial == std::string::npos ? "" : record.substr(serial + 4, 19));
            EXPECT_TRUE(serial == std::string::npos || record.ends_with("): set to 0x80 (full speed only)")) << record;
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(record));
        EXPECT_FALSE(document.isNull()) << "cut short: " << record;
        for (const auto& value : document.isArray() ? document.array() : QJsonArray{document.object()})
            serials.push_back(value.toObject()["serialNumber"].toString().toStdString());
    }
    EXPECT_EQ(serials, GetParam().Lost) << result.Err;
    EXPECT_EQ(Devices().find("SerialNumber=0xCD\nSpeedMode=0x80\n") != std::string::npos, GetParam().SecondDeviceSet)
        << Devices();
    EXPECT_NE(Devices().find("SerialNumber=0xAB\nSpeedMode=0x80\n"), std::string::npos) << Devices();
}

INSTANTIATE_TEST_SUITE_P(Commands, ClosedPipe, ::testing::Values(
    ClosedPipeCase{"watch", {"watch", "--set", "full"}, {"0000 0000 0000 00AB", ""}, false},
    ClosedPipeCase{"watch json", {"watch", "--set", "full", "--json"}, {"00000000000000AB", ""}, false},
    ClosedPipeCase{"set-speed all", {"set-speed", "--all", "full"}, {"0000 0000 0000 00AB", "0000 0000 0000 00CD"}, true},
    ClosedPipeCase{"set-speed all json", {"set-speed", "--all", "full", "--json"}, {"00000000000000AB", "00000000000000CD"},
                   true}),
    CaseName());

// A device set with no record is a record lost: watch touches no other
// device, and gives the record whole on standard error, however long the
// catalogue's name makes it.
TEST_F(CommandLine, WatchStopsAtTheFirstRecordItCannotWriteAndGivesItWhole)
{
    const std::string name(120, 'N');
    Program.Folder().Write("Skorvalin PID.ini", "[1234]\nNom=" + name + "\n");
    Program.Folder().Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\nSpeedMode=0x42\n"
                                          "[Device 1]\nProductID=0x2001\nSerialNumber=0xCD\nSpeedMode=0x00\n");
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    Program.Start(process, {"watch", "--set", "full"}, Simulated);
    const CliResult result = Finish(process);
    EXPECT_EQ(result.Exit, 1) << result.Err;
    const std::string record = " " + name + " (Device #0/SN: 0000 0000 0000 00AB): set to 0x80 (full speed only)\n";
    const auto lost = result.Err.find("skorvalin-cli: watch stops: this record could not be written: ");
    ASSERT_NE(lost, std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find(record, lost), result.Err.find('\n', lost) + 1 - record.size()) << result.Err;
    EXPECT_NE(result.Err.find("watch: 1 device(s) handled, 0 failed\n", lost), std::string::npos) << result.Err;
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

// A folder that every user may pass through and run programs from: the
// build tree may lie in a home folder closed to other users, and a folder
// for temporary files may forbid running programs.
std::optional<std::filesystem::path> FolderOpenToEveryone()
{
    for (const char* candidate : {"/var/tmp", "/tmp", "/dev/shm"}) {
        struct statvfs mounted {};
        if (::statvfs(candidate, &mounted) != 0 || (mounted.f_flag & ST_NOEXEC))
            continue;
        bool passable = true;
        for (std::filesystem::path folder = candidate; passable; folder = folder.parent_path()) {
            struct stat info {};
            passable = ::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IXOTH);
            if (folder == folder.root_path())
                break;
        }
        if (passable)
            return candidate;
    }
    return std::nullopt;
}

// Who may write the device file is the file's own business: the user runs
// the program, and owns neither the file nor its folder, which is closed to
// the user. The program is staged where that user may run it.
TEST_F(CommandLine, AUserWhoMayWriteTheDeviceFileSetsItWhateverItsFolderAndOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the program as a user who owns neither the device file nor its folder";
    const auto open = FolderOpenToEveryone();
    ASSERT_TRUE(open) << "no folder that every user may run programs from";
    const CliCopy staged(kCatalogue, *open);
    const auto folder = staged.Folder().Path("devices");
    std::filesystem::create_directory(folder);
    const auto file = staged.Folder().Write("devices/devices.ini", kDevices);
    for (const auto& entry : std::filesystem::directory_iterator(staged.Folder().Path("")))
        ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() || ::access(entry.path().c_str(), X_OK) == 0 ? 0755 : 0644), 0);
    ASSERT_EQ(::chmod(staged.Folder().Path("").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const auto reachable = RunInChildProcess([&staged] { return std::to_string(::access(staged.Executable().c_str(), X_OK)); },
                                             ChildUser::Unprivileged);
    ASSERT_EQ(reachable, "0") << "the unprivileged user cannot run " << staged.Executable();
    QProcessEnvironment environment;
    environment.insert("TVRDEV_SIMULATE", QString::fromStdString(file.string()));
    const CliResult result = staged.Run({"set-speed", "0", "full"}, environment, UnprivilegedUser());
    EXPECT_EQ(result.Exit, 0) << result.Err;
    EXPECT_EQ(result.Out, "Bridge (Device #0/SN: 0000 0000 0000 00AB): set to 0x80 (full speed only)\n");
    EXPECT_NE(staged.Folder().Read("devices/devices.ini").find("SerialNumber=0xAB\nSpeedMode=0x80\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // Where the file itself refuses the user, the advice says so, with its permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const CliResult refused = staged.Run({"set-speed", "0", "normal"}, environment, UnprivilegedUser());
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
    const std::string messages = "skorvalin-cli: The product catalogue \"" + catalogue.string() + "\" " + GetParam().Said
                             + "; every product shows as \"Unknown PID\".\n";
    EXPECT_EQ(Count(result.Err, messages), 1u) << result.Err;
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
