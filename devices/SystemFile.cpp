#include "SystemFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace skorvalin {

namespace {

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

}  // namespace

int ReadSystemFile(const std::filesystem::path& path, std::string& bytes)
{
    bytes.clear();
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return errno;
    struct stat info {};
    if (::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode))
        bytes.reserve(std::size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0)
            return 0;
        bytes.append(buffer, std::size_t(got));
    }
}

int ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error)
        return error.value();

    // Appended piece by piece: GCC 12 takes "literal" + std::string&& for an overlapping copy.
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temporary = (target.parent_path() / name).string();
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (!fd)
        return errno;
    auto fail = [&](int code) {
        ::unlink(temporary.c_str());
        return code;
    };
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || ::fchmod(fd.Get(), info.st_mode & 07777) != 0)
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

}  // namespace skorvalin
