#include "TVRDEV.h"

#include "SimulatedBus.h"
#include "UsbBus.h"

#include <algorithm>
#include <cstdlib>

namespace skorvalin {

void StoreDescription(std::string_view description, std::uint32_t* textSize, char* text)
{
    if (!textSize || !text || *textSize == 0)
        return;
    const std::size_t length = std::min<std::size_t>(description.size(), *textSize - 1);
    description.copy(text, length);
    text[length] = '\0';
    *textSize = std::uint32_t(length);
}

std::unique_ptr<DeviceLibrary> OpenDeviceLibrary(DiagnosticSink diagnostics)
{
    const char* deviceFile = std::getenv("TVRDEV_SIMULATE");
    if (deviceFile && *deviceFile)
        return std::make_unique<SimulatedBus>(deviceFile, std::move(diagnostics));
    return OpenUsbBus(std::move(diagnostics));
}

}  // namespace skorvalin
