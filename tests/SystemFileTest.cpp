#include "SystemFile.h"
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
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
    EXPECT_EQ(FileErrorText(ENOENT, kMebibyte), "No such file or directory");
}

}  // namespace
