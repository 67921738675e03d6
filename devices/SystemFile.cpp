#include "SystemFile.h"

#include "SystemErrorText.h"
#include "Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skorvalin {

namespace {

// Each retry follows a replacement made by another editor in the meantime,
// so the bound is only ever reached when the file is replaced without end.
constexpr int kMaxLockAttempts = 1000;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : Fd(fd) {}
    ~FileDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    explicit operator bool() const { return Fd >= 0; }
    int Get() const { return Fd; }

    // Closing can report a delayed write error, so a writer must see its result.
    int Close()
    {
        const int result = ::close(Fd);
        Fd = -1;
        return result;
    }

private:
    int Fd = -1;
};

int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Stops at the limit even when the file grows while it is read.
int ReadOpenFile(int fd, const struct stat& info, std::uint64_t maxSize, std::string& bytes)
{
    bytes.clear();
    if (!S_ISREG(info.st_mode))
        return kNotARegularFile;
    if (std::uint64_t(info.st_size) > maxSize)
        return kFileTooLarge;
    bytes.reserve(std::size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0)
            return 0;
        if (bytes.size() + std::size_t(got) > maxSize) {
            bytes.clear();
            return kFileTooLarge;
        }
        bytes.append(buffer, std::size_t(got));
    }
}

int ReplaceFile(const std::filesystem::path& target, const struct stat& original, std::string_view bytes)
{
    std::string temporary = (target.parent_path() / Concat(".", target.filename().string(), ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return errno;
    auto fail = [&](int code) {
        ::unlink(temporary.c_str());
        return code;
    };
    struct stat created {};
    if (::fstat(fd.Get(), &created) != 0)
        return fail(errno);
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if ((created.st_uid != original.st_uid || created.st_gid != original.st_gid)
        && ::fchown(fd.Get(), original.st_uid, original.st_gid) != 0)
        return fail(errno);
    if (::fchmod(fd.Get(), original.st_mode & 07777) != 0)
        return fail(errno);
    if (const int code = WriteAll(fd.Get(), bytes))
        return fail(code);
    if (::fsync(fd.Get()) != 0)
        return fail(errno);
    if (fd.Close() != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    return 0;
}

// Special files are refused before they are opened: opening one can wait
// (a FIFO without a writer) or do something (a device).
int OpenToRead(const std::filesystem::path& path, const std::function<int(int fd, const struct stat& info)>& read)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return errno;
    if (!S_ISREG(named.st_mode))
        return kNotARegularFile;
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return errno;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return errno;
    return read(fd.Get(), info);
}

}  // namespace

int ReadSystemFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes)
{
    bytes.clear();
    return OpenToRead(path, [&](int fd, const struct stat& info) { return ReadOpenFile(fd, info, maxSize, bytes); });
}

std::string FileErrorText(int error, std::uint64_t maxSize)
{
    if (error == kNotARegularFile)
        return "Not a regular file";
    if (error == kFileTooLarge)
        return "Larger than the limit of "
               + (maxSize % kMebibyte == 0 ? std::to_string(maxSize / kMebibyte) + " MiB"
                                           : std::to_string(maxSize) + " bytes");
    return SystemErrorText(std::uint32_t(error)).toStdString();
}

int EditSystemFile(const std::filesystem::path& path, std::uint64_t maxSize,
                   const std::function<int(std::string& bytes)>& edit)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        return error.value();
    for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
        struct stat named {};
        if (::stat(target.c_str(), &named) != 0)
            return errno;
        if (!S_ISREG(named.st_mode))
            return kNotARegularFile;
        // Opening for writing asks the system whether this user could write
        // the file itself (root can), whatever the folder allows; and the
        // lock below needs a descriptor open for writing anyway.
        const FileDescriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
        if (!fd)
            return errno;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;  // from the start to the end, whatever the size
        while (::fcntl(fd.Get(), F_OFD_SETLKW, &lock) != 0)
            if (errno != EINTR)
                return errno;
        // The lock is on the file that was opened. If another editor replaced
        // it while this one waited, the lock guards an old file: lock the new one.
        struct stat locked {};
        if (::fstat(fd.Get(), &locked) != 0 || ::stat(target.c_str(), &named) != 0)
            return errno;
        if (!SameFile(locked, named))
            continue;
        std::string bytes;
        if (const int code = ReadOpenFile(fd.Get(), locked, maxSize, bytes))
            return code;
        if (const int code = edit(bytes))
            return code;
        return ReplaceFile(target, locked, bytes);  // the lock is held until the new file is in place
    }
    return EAGAIN;
}

}  // namespace skorvalin
