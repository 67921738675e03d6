#include "simulated/DeviceFileWatch.h"

#include "simulated/SimulatedBusFile.h"
#include "SystemFile.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace skorvalin {

namespace {

// Finished writes, replacements by rename, creation and removal; a write
// still under way is left until it is finished.
constexpr std::uint32_t kFileChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

// Which device sits at each index: its product and serial number.
using Identity = std::pair<std::uint32_t, std::optional<std::uint64_t>>;
using Identities = std::array<std::optional<Identity>, kMaxDevices>;

Identities IdentitiesOf(const std::array<std::optional<SimulatedDevice>, kMaxDevices>& devices)
{
    Identities identities;
    for (std::size_t index = 0; index < identities.size(); ++index)
        if (const auto& device = devices[index])
            identities[index] = Identity{device->ProductId, device->SerialNumber};
    return identities;
}

class DeviceFileWatch final : public DeviceWatch {
public:
    DeviceFileWatch(int descriptor, std::filesystem::path file, Identities listed)
        : Descriptor(descriptor), File(std::move(file)), FileName(File.filename().string()), Last(std::move(listed))
    {
    }
    ~DeviceFileWatch() override { ::close(Descriptor); }

    DeviceFileWatch(const DeviceFileWatch&) = delete;
    DeviceFileWatch& operator=(const DeviceFileWatch&) = delete;

    std::vector<int> Descriptors() const override { return {Descriptor}; }

    // Only a change of which devices the file holds counts: a program's own
    // speed-mode write, or a fault switch turned on, is no device arriving.
    bool TakeChanges() override
    {
        if (!FileTouched())
            return false;
        // An unreadable file describes no device, as the bus then finds none.
        Identities now;
        if (ReadEditedFile(File, kMaxDeviceFileSize, FileBytes) == 0)
            now = IdentitiesOf(ReadDeviceFile(FileBytes).Devices);
        const bool changed = now != Last;
        Last = now;
        return changed;
    }

private:
    bool FileTouched()
    {
        bool touched = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(Descriptor, buffer, sizeof buffer);
            if (length <= 0)
                return touched;  // EAGAIN: nothing more waiting
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // A full queue may have lost the file's own event.
                if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && FileName == event->name))
                    touched = true;
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int Descriptor;
    std::filesystem::path File;
    std::string FileName;
    Identities Last;
    std::string FileBytes;  // one buffer for every read, as the bus keeps one
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchDeviceFile(const std::filesystem::path& deviceFile,
                                             const std::array<std::optional<SimulatedDevice>, kMaxDevices>& listed,
                                             StatusCode& status)
{
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        status = StatusCode(errno);
        return nullptr;
    }
    std::filesystem::path folder = deviceFile.parent_path();
    if (folder.empty())
        folder = ".";
    if (inotify_add_watch(descriptor, folder.c_str(), kFileChanges) < 0) {
        status = StatusCode(errno);
        ::close(descriptor);
        return nullptr;
    }
    status = 0;
    return std::make_unique<DeviceFileWatch>(descriptor, deviceFile, IdentitiesOf(listed));
}

}  // namespace skorvalin
