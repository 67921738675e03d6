#include "DeviceWatch.h"

#include "DeviceFileWatch.h"
#include "SimulatedBus.h"
#include "SystemErrorText.h"
#include "UsbBus.h"
#include "UsbHotplug.h"

#include <cerrno>

namespace skorvalin {

std::unique_ptr<DeviceWatch> WatchDeviceChanges(DeviceLibrary& library, DiagnosticSink diagnostics)
{
    StatusCode status = ENOTSUP;
    std::unique_ptr<DeviceWatch> watch;
    std::filesystem::path file;
    if (auto* simulated = dynamic_cast<SimulatedBus*>(&library)) {
        file = simulated->File();
        watch = WatchDeviceFile(file, status);
    } else if (auto* usb = dynamic_cast<UsbBus*>(&library)) {
        // Without a context, USB is not in use, and the library has said why.
        watch = WatchUsbHotplug(usb->LibusbContext(), status);
    }
    if (!watch && diagnostics)
        diagnostics({DiagnosticCause::UsbUnavailable, file,
                     "Devices arriving and leaving cannot be watched: " + SystemErrorText(status).toStdString() + "."});
    return watch;
}

}  // namespace skorvalin
