/*
 * Default answers for a backend without change notification or device files, and the bounded copy
 * for description buffers.
 */
#include "TVRDEV.h"

#include "DeviceWatch.h"

#include <algorithm>
#include <cerrno>

namespace skorvalin {

std::unique_ptr<DeviceWatch> DeviceLibrary::WatchChanges(StatusCode& status)
{
    status = ENOTSUP;
    return nullptr;
}

std::filesystem::path DeviceLibrary::DeviceNode(int) { return {}; }

void StoreDescription(std::string_view description, std::uint32_t* textSize, char* text)
{
    if (!textSize || !text || *textSize == 0)
        return;
    // One byte stays free for the terminator: with *textSize 4, "Tuner" is stored as "Tun" and
    // *textSize becomes 3.
    const std::size_t length = std::min<std::size_t>(description.size(), *textSize - 1);
    description.copy(text, length);
    text[length] = '\0';
    *textSize = std::uint32_t(length);
}

}  // namespace skorvalin
