#include "DeviceWatch.h"

#include "simulated/DeviceFileWatch.h"
#include "simulated/SimulatedBus.h"
#include "SystemErrorText.h"
#include "usb/UsbBus.h"
#include "usb/UsbHotplug.h"

#include <cerrno>

namespace skorvalin {

std::unique_ptr<DeviceWatch> WatchDeviceChanges(DeviceLibrary& library, DiagnosticSink diagnostics)
{
    StatusCode status = ENOTSUP;
    std::unique_ptr<DeviceWatch> watch;
    std::filesystem::path file;
    if (auto* simulated = dynamic_cast<SimulatedBus*>(&library)) {
        file = simulated->File();
        watch = WatchDeviceFile(file, simulated->Listed(), status);
    } else if (auto* usb = dynamic_cast<UsbBus*>(&library)) {
        // Without a context, USB is not in use, and the library has said why.
        if (!usb->LibusbContext())
            return nullptr;
        watch = WatchUsbHotplug(usb->LibusbContext(), usb->VendorIds(), status);
    }
    if (!watch && diagnostics)
        diagnostics({DiagnosticCause::ChangesUnwatched, file,
                     "Devices arriving and leaving cannot be watched: " + SystemErrorText(status).toStdString() + "."});
    return watch;
}

}  // namespace skorvalin
