#include "SystemFile.h"

#include "Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// At `offset`, or where the file's position is when it is negative.
int WriteAll(int fd, std::string_view bytes, off_t offset = -1)
{
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(std::size_t(written));
        if (offset >= 0)
            offset += written;
    }
    return 0;
}

// A lock on the whole file, however long it grows, held until the
// descriptor is closed: F_WRLCK for an editor, F_RDLCK for a reader.
int LockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The one loop that reads a file; it stops at the limit even when the file
// grows meanwhile. Without `take` it reads straight into the string's buffer,
// reusing what an earlier read allocated; with `take`, the string is the
// buffer of one piece, so that a reader that keeps little never holds the file.
int ReadOpenFile(int fd, const struct stat& info, std::uint64_t maxSize, std::string& bytes,
                 const std::function<void(std::string_view piece)>& take = {})
{
    if (!S_ISREG(info.st_mode) || std::uint64_t(info.st_size) > maxSize) {
        bytes.clear();
        return S_ISREG(info.st_mode) ? kFileTooLarge : kNotARegularFile;
    }
    // The file's size when opened and a little more, to see its end or that
    // it grew; or one piece, no larger than the file.
    constexpr std::size_t kMore = 65536;
    const std::size_t buffer = take ? std::clamp(std::size_t(info.st_size), std::size_t(1), kFilePieceSize)
                                  : std::size_t(info.st_size);
    bytes.reserve(buffer + (take ? 0 : kMore));
    bytes.resize(buffer);
    std::size_t size = 0;
    std::uint64_t total = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (take) {
                take(bytes);
                size = 0;
            } else {
                bytes.resize(size + kMore);
            }
        }
        const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0)
            break;
        size += std::size_t(got);
        total += std::uint64_t(got);
        if (total > maxSize) {
            bytes.clear();
            return kFileTooLarge;
        }
    }
    bytes.resize(size);
    if (take && size > 0)
        take(bytes);
    return 0;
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

// Changes the file itself, under the editor's exclusive lock. Only the bytes
// from the first that differs are written, after the space for a longer file
// is reserved, so that a full disk refuses the change before anything is
// written; where the system reserves nothing, a failed write puts the old
// bytes back, which fit where they were.
int RewriteInPlace(int fd, std::string_view old, std::string_view bytes)
{
    const std::size_t common = std::min(old.size(), bytes.size());
    std::size_t same = 0;
    while (same < common && old[same] == bytes[same])
        ++same;
    if (same == old.size() && same == bytes.size())
        return 0;
    if (bytes.size() > old.size()) {
        int reserved = 0;
        while ((reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(old.size()), off_t(bytes.size() - old.size()))) != 0
               && errno == EINTR) {
        }
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
    }
    if (const int code = WriteAll(fd, bytes.substr(same), off_t(same))) {
        WriteAll(fd, old.substr(same), off_t(same));
        [[maybe_unused]] const int truncated = ::ftruncate(fd, off_t(old.size()));
        return code;
    }
    if (bytes.size() < old.size() && ::ftruncate(fd, off_t(bytes.size())) != 0)
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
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

int ReadSystemFileInPieces(const std::filesystem::path& path, std::uint64_t maxSize,
                           const std::function<void(std::string_view piece)>& take)
{
    std::string buffer;
    return OpenToRead(path,
                      [&](int fd, const struct stat& info) { return ReadOpenFile(fd, info, maxSize, buffer, take); });
}

int ReadSystemFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes)
{
    bytes.clear();
    return OpenToRead(path, [&](int fd, const struct stat& info) { return ReadOpenFile(fd, info, maxSize, bytes); });
}

int ReadEditedFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes)
{
    const int status = OpenToRead(path, [&](int fd, const struct stat&) {
        if (const int code = LockWholeFile(fd, F_RDLCK))
            return code;
        // As it is once the editor is done.
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return errno;
        return ReadOpenFile(fd, info, maxSize, bytes);
    });
    if (status != 0)
        bytes.clear();
    return status;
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
        if (const int code = LockWholeFile(fd.Get(), F_WRLCK))
            return code;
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
        const std::string old = bytes;
        if (const int code = edit(bytes))
            return code;
        // A rename would leave the file's other names with the old bytes.
        if (locked.st_nlink > 1)
            return RewriteInPlace(fd.Get(), old, bytes);
        // The lock is held until the new file is in place, or the file changed.
        const int code = ReplaceFile(target, locked, bytes);
        // The folder is closed to this user, or the file is another user's:
        // this user may still write the file itself.
        if (code == EACCES || code == EPERM)
            return RewriteInPlace(fd.Get(), old, bytes);
        return code;
    }
    return EAGAIN;
}

}  // namespace skorvalin
