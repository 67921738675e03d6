/*
 * Watches a simulated device file through inotify. WatchDeviceFile sets the watch on the file's
 * folder and hands the descriptor to a DeviceFileWatch, which owns and closes it. TakeChanges then
 * drains the queue and reports only events that carry the file's name, since the folder also
 * reports its other files.
 */
#include "DeviceFileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skorvalin {

namespace {

// Finished writes, replacements by rename, creation and removal; a write
// still under way is left until it is finished.
constexpr std::uint32_t kFileChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

class DeviceFileWatch final : public DeviceWatch {
public:
    DeviceFileWatch(int descriptor, std::string fileName) : Descriptor(descriptor), FileName(std::move(fileName)) {}
    ~DeviceFileWatch() override { ::close(Descriptor); }

    DeviceFileWatch(const DeviceFileWatch&) = delete;
    DeviceFileWatch& operator=(const DeviceFileWatch&) = delete;

    std::vector<int> Descriptors() const override { return {Descriptor}; }

    bool TakeChanges() override
    {
        bool changed = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(Descriptor, buffer, sizeof buffer);
            if (length <= 0)
                return changed;  // EAGAIN: nothing more waiting
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // A full queue may have lost the file's own event.
                if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && FileName == event->name))
                    changed = true;
                // Records vary in length: len counts the name with its padding, so "devices.ini"
                // takes 16 bytes after the 16-byte header and the next record starts 32 further
                // on.
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int Descriptor;
    std::string FileName;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchDeviceFile(const std::filesystem::path& deviceFile, StatusCode& status)
{
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        status = StatusCode(errno);
        return nullptr;
    }
    // The folder is watched because a watch on the file itself would stay with the old file after
    // a replacement by rename. A bare file name has an empty parent, which inotify would refuse.
    std::filesystem::path folder = deviceFile.parent_path();
    if (folder.empty())
        folder = ".";
    if (inotify_add_watch(descriptor, folder.c_str(), kFileChanges) < 0) {
        // Taken before close(), which may overwrite errno.
        status = StatusCode(errno);
        ::close(descriptor);
        return nullptr;
    }
    status = 0;
    return std::make_unique<DeviceFileWatch>(descriptor, deviceFile.filename().string());
}

}  // namespace skorvalin
