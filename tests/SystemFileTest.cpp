#include "SystemFile.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/ClosedFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace skorvalin;

namespace {

namespace fs = std::filesystem;

int Append(const fs::path& path, std::string_view text)
{
    return EditSystemFile(path, kMebibyte, [text](std::string& bytes) {
        bytes += text;
        return 0;
    });
}

struct stat StatOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Every name in the folder: a save must leave nothing of its own behind.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ModeKept : public ::testing::TestWithParam<mode_t> {};

TEST_P(ModeKept, ByTheFileThatReplacesIt)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    ASSERT_EQ(::chmod(path.c_str(), GetParam()), 0);
    ASSERT_EQ(Append(path, "b"), 0);
    EXPECT_EQ(StatOf(path).st_mode & 07777, GetParam());
    EXPECT_EQ(folder.Read("devices.ini"), "ab");
}

// 0600 is what a fresh temporary file has; the others must be set.
INSTANTIATE_TEST_SUITE_P(Modes, ModeKept, ::testing::Values(mode_t(0644), mode_t(0600), mode_t(0664), mode_t(0604),
                                                            mode_t(0755)));

TEST(SystemFile, EditKeepsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    const test::UserIds nobody = test::UnprivilegedUser();
    ASSERT_EQ(::chown(path.c_str(), nobody.Uid, nobody.Gid), 0);
    ASSERT_EQ(Append(path, "b"), 0);  // as root, as under sudo
    EXPECT_EQ(StatOf(path).st_uid, nobody.Uid);
    EXPECT_EQ(StatOf(path).st_gid, nobody.Gid);
}

// The owner writes the file, but it belongs to another of the owner's
// groups: the new file would otherwise take the owner's own group.
TEST(SystemFile, AnOwnersEditKeepsAGroupThatIsNotTheOwnersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a user a member of a group for the test";
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    const test::UserIds nobody = test::UnprivilegedUser();
    const gid_t shared = nobody.Gid + 1;  // a group of the owner's that is not its own
    ASSERT_EQ(::chown(path.parent_path().c_str(), nobody.Uid, nobody.Gid), 0);
    ASSERT_EQ(::chown(path.c_str(), nobody.Uid, shared), 0);
    const auto status = test::RunInChildProcess([&] {
        if (::setgroups(1, &shared) != 0 || ::setgid(nobody.Gid) != 0 || ::setuid(nobody.Uid) != 0)
            return std::string("could not become the owner");
        return std::to_string(Append(path, "b"));
    });
    EXPECT_EQ(status, "0");
    EXPECT_EQ(StatOf(path).st_uid, nobody.Uid);
    EXPECT_EQ(StatOf(path).st_gid, shared);
}

TEST(SystemFile, EditReplacesTheFileRatherThanRewritingIt)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "old");
    const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    ASSERT_EQ(EditSystemFile(path, kMebibyte, [](std::string& bytes) {
                  bytes = "new";
                  return 0;
              }),
              0);
    char seen[8] = {};
    EXPECT_EQ(::pread(old, seen, sizeof seen, 0), 3);
    EXPECT_STREQ(seen, "old");  // a reader of the old file never sees a half-written new one
    ::close(old);
    EXPECT_EQ(folder.Read("devices.ini"), "new");
    EXPECT_EQ(Names(folder.Path("")), std::vector<std::string>{"devices.ini"});
}

// A rename would leave the file's other names with the old bytes.
TEST(SystemFile, AFileOfSeveralNamesIsChangedInPlaceForAllOfThem)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    fs::create_hard_link(path, folder.Path("other.ini"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (::geteuid() == 0) {
        const test::UserIds nobody = test::UnprivilegedUser();
        ASSERT_EQ(::chown(path.c_str(), nobody.Uid, nobody.Gid), 0);
    }
    const struct stat before = StatOf(path);
    ASSERT_EQ(Append(path, "b"), 0);
    ASSERT_EQ(Append(folder.Path("other.ini"), "c"), 0);
    EXPECT_EQ(folder.Read("devices.ini"), "abc");
    EXPECT_EQ(folder.Read("other.ini"), "abc");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Names(folder.Path("")), (std::vector<std::string>{"devices.ini", "other.ini"}));
}

TEST(SystemFile, EditFollowsASymbolicLinkAndKeepsIt)
{
    test::TestFolder folder;
    fs::create_directory(folder.Path("real"));
    const fs::path target = folder.Write("real/devices.ini", "a");
    fs::create_symlink(target, folder.Path("link.ini"));
    ASSERT_EQ(Append(folder.Path("link.ini"), "b"), 0);
    EXPECT_TRUE(fs::is_symlink(folder.Path("link.ini")));
    EXPECT_EQ(folder.Read("real/devices.ini"), "ab");
    EXPECT_EQ(Names(folder.Path("")), (std::vector<std::string>{"link.ini", "real"}));
    EXPECT_EQ(Names(folder.Path("real")), std::vector<std::string>{"devices.ini"});
}

TEST(SystemFile, AFailedSaveLeavesTheFileWholeAndNoTemporaryFile)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    // A file-size limit makes the write fail as a full disk would, half-way.
    const auto status = test::RunInChildProcess([&path] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4, 4};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("no limit");
        return std::to_string(Append(path, std::string(100, 'b')));
    });
    EXPECT_EQ(status, std::to_string(EFBIG));
    EXPECT_EQ(folder.Read("devices.ini"), "a");
    EXPECT_EQ(Names(folder.Path("")), std::vector<std::string>{"devices.ini"});
}

TEST(SystemFile, ErrorsOfTheEditAreReturnedAndNothingIsWritten)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    const ino_t before = StatOf(path).st_ino;
    EXPECT_EQ(EditSystemFile(path, kMebibyte, [](std::string& bytes) {
                  bytes = "changed, but refused";
                  return ENODEV;
              }),
              ENODEV);
    EXPECT_EQ(StatOf(path).st_ino, before);
    EXPECT_EQ(folder.Read("devices.ini"), "a");
}

// Who may write a file is the file's own business: its owner, and whether
// the writer may write its folder, do not matter, and the owner, group and
// mode stay as they were. Run as root, the writer is "nobody".
struct WriterCase {
    const char* What;
    bool RootsFile;     // otherwise the writer's own
    mode_t FileMode;
    mode_t FolderMode;  // of a folder of root's
    int Status;
};

class Writer : public ::testing::TestWithParam<WriterCase> {};

TEST_P(Writer, WritesAFileItMayWriteWhateverItsFolderAndOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the file and its folder to users other than the writer";
    test::TestFolder folder;
    const fs::path inner = folder.Path("inner");
    fs::create_directory(inner);
    const fs::path path = folder.Write("inner/devices.ini", "a");
    const test::UserIds writer = test::UnprivilegedUser();
    if (!GetParam().RootsFile) {
        ASSERT_EQ(::chown(path.c_str(), writer.Uid, writer.Gid), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), GetParam().FileMode), 0);
    ASSERT_EQ(::chmod(folder.Path("").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(inner.c_str(), GetParam().FolderMode), 0);
    const struct stat before = StatOf(path);

    const auto status = test::RunInChildProcess([&] { return std::to_string(Append(path, "b")); },
                                                test::ChildUser::Unprivileged);
    EXPECT_EQ(status, std::to_string(GetParam().Status));
    EXPECT_EQ(folder.Read("inner/devices.ini"), GetParam().Status == 0 ? "ab" : "a");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Names(inner), std::vector<std::string>{"devices.ini"});
}

INSTANTIATE_TEST_SUITE_P(Files, Writer, ::testing::Values(
    WriterCase{"roots file of mode 0666 in a folder closed to the writer", true, 0666, 0755, 0},
    WriterCase{"roots file of mode 0666 in a folder open to all", true, 0666, 0777, 0},
    WriterCase{"roots file of mode 0666 in a sticky folder", true, 0666, 01777, 0},
    WriterCase{"own file in a folder closed to the writer", false, 0640, 0755, 0},
    WriterCase{"own file in a folder open to all", false, 0600, 0777, 0},
    WriterCase{"roots file of mode 0644", true, 0644, 0777, EACCES},
    WriterCase{"own file of mode 0444", false, 0444, 0777, EACCES}), test::CaseName());

TEST(SystemFile, AWriterWhoCannotReplaceTheFileChangesItInPlace)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "SpeedMode=0x00\nrest\n");
    const test::ClosedFolder closed(folder.Path(""));
    ASSERT_TRUE(test::ClosedFolder::OpenToWriters(path));
    const ino_t before = StatOf(path).st_ino;
    auto edit = [&path](std::string text) {
        return test::RunInChildProcess([&] {
            return std::to_string(EditSystemFile(path, kMebibyte, [&](std::string& bytes) {
                bytes = text;
                return 0;
            }));
        }, test::ChildUser::Unprivileged);
    };
    // The same length, a longer text, a shorter one.
    for (const char* text : {"SpeedMode=0x80\nrest\n", "SpeedMode=0x80\nrest\nand more\n", "SpeedMode=0\n"}) {
        EXPECT_EQ(edit(text), "0");
        EXPECT_EQ(folder.Read("devices.ini"), text);
    }
    EXPECT_EQ(StatOf(path).st_ino, before);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0666u);
}

// A reader waits for the editor's lock, so a change made in place is read
// whole: here the editor stops half-way, with the lock held.
TEST(SystemFile, AReaderOfAnEditedFileWaitsForTheEditToEnd)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "old old old\n");
    const std::string inode = ":" + std::to_string(StatOf(path).st_ino) + " ";
    auto readerWaits = [&inode] {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
                return true;
        return false;
    };
    const struct Watch {
        int Fd;
        ~Watch() { ::close(Fd); }
    } watch{::inotify_init1(IN_CLOEXEC)};
    ASSERT_GE(watch.Fd, 0);
    ASSERT_GE(::inotify_add_watch(watch.Fd, path.c_str(), IN_OPEN), 0);
    std::atomic<bool> read{false};
    std::future<std::string> reader;
    {
        // Closed on every way out of this block, so that a waiting reader is let go.
        const struct Editor {
            int Fd;
            ~Editor() { ::close(Fd); }
        } editor{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
        ASSERT_GE(editor.Fd, 0);
        char events[4096];
        ASSERT_GT(::read(watch.Fd, events, sizeof events), 0);  // the editor's own open
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(editor.Fd, F_OFD_SETLK, &lock), 0);
        ASSERT_EQ(::pwrite(editor.Fd, "new", 3, 0), 3);  // half of the change

        reader = std::async(std::launch::async, [&] {
            std::string bytes;
            const int status = ReadEditedFile(path, kMebibyte, bytes);
            read = true;
            return std::to_string(status) + ": " + bytes;
        });
        // The reader's open is an event; its wait for the lock follows it at
        // once and shows only in /proc/locks, which is read again after a pause.
        pollfd opened{watch.Fd, POLLIN, 0};
        ASSERT_EQ(::poll(&opened, 1, 20000), 1) << "the reader never opened the file";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!read && !readerWaits() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(read) << "read without waiting for the editor";
        EXPECT_TRUE(read || readerWaits()) << "the reader was never seen waiting";
        ASSERT_EQ(::pwrite(editor.Fd, " new new\n", 9, 3), 9);
    }
    EXPECT_EQ(reader.get(), "0: new new new\n");
}

struct FullDiskCase {
    const char* What;
    int Status;
    bool NeedsRoot;
    // In the child, before it becomes the writer: makes the next write of the file fail.
    std::function<bool(const fs::path& folder)> Fill;
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// A change made in place is refused before anything is written, or its old
// bytes are put back.
TEST_P(FullDisk, LeavesAFileChangedInPlaceAsItWas)
{
    if (GetParam().NeedsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a small file system of its own for the test";
    test::TestFolder folder;
    const fs::path path = folder.Write("devices.ini", "a");
    const test::ClosedFolder closed(folder.Path(""));
    ASSERT_TRUE(test::ClosedFolder::OpenToWriters(path));
    const auto status = test::RunInChildProcess([&] {
        if (!GetParam().Fill(folder.Path("")))
            return std::string("could not fill the disk");
        const test::UserIds writer = test::UnprivilegedUser();
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(writer.Gid) != 0 || ::setuid(writer.Uid) != 0))
            return std::string("could not become the writer");
        const int code = Append(path, std::string(3 * 65536, 'b'));
        std::string bytes;
        ReadSystemFile(path, kMebibyte, bytes);
        return std::to_string(code) + ": " + bytes;
    });
    EXPECT_EQ(status, std::to_string(GetParam().Status) + ": a");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0666u);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk, ::testing::Values(
    // Writes past the limit fail half-way, as on a full disk that reserves no room.
    FullDiskCase{"file size limit", EFBIG, false, [](const fs::path&) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }},
    // A file system of its own, in a mount namespace of the child's own, with
    // the file copied onto it and the rest of the room taken.
    FullDiskCase{"full file system", ENOSPC, true, [](const fs::path& folder) {
        std::string bytes;
        if (ReadSystemFile(folder / "devices.ini", kMebibyte, bytes) != 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            return false;
        std::ofstream(folder / "devices.ini") << bytes;
        if (::chmod((folder / "devices.ini").c_str(), 0666) != 0)
            return false;
        std::ofstream filler(folder / "filler");
        const std::string block(4096, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
        return true;
    }}), test::CaseName());

struct LimitCase {
    const char* What;
    std::size_t Size;
    int Status;
};

class SizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SizeLimit, HoldsForReadingAndEditing)
{
    test::TestFolder folder;
    const fs::path path = folder.Write("file.ini", std::string(GetParam().Size, 'x'));
    std::string bytes;
    EXPECT_EQ(ReadSystemFile(path, 10, bytes), GetParam().Status);
    EXPECT_EQ(bytes.size(), GetParam().Status == 0 ? GetParam().Size : 0u);
    EXPECT_EQ(EditSystemFile(path, 10, [](std::string&) { return 0; }), GetParam().Status);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeLimit, ::testing::Values(
    LimitCase{"empty", 0, 0}, LimitCase{"at the limit", 10, 0}, LimitCase{"one byte above", 11, kFileTooLarge}),
    test::CaseName());

TEST(SystemFile, RefusalsAreExplainedInWords)
{
    EXPECT_EQ(FileErrorText(kNotARegularFile, kMebibyte), "Not a regular file");
    EXPECT_EQ(FileErrorText(kFileTooLarge, 64 * kMebibyte), "Larger than the limit of 64 MiB");
    EXPECT_EQ(FileErrorText(kFileTooLarge, 1000), "Larger than the limit of 1000 bytes");
    EXPECT_EQ(FileErrorText(kEncodingNotRead, kMebibyte), "Encoded as UTF-16BE, which is not read");
    EXPECT_EQ(FileErrorText(ENOENT, kMebibyte), "No such file or directory");
}

}  // namespace
