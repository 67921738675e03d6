/*
 * Asks the library for its watch and reports a failure to the sink, if there is one; a null watch
 * with status 0 is returned without a message.
 */
#include "DeviceWatch.h"

#include "SystemErrorText.h"

namespace skorvalin {

std::unique_ptr<DeviceWatch> WatchDeviceChanges(DeviceLibrary& library, DiagnosticSink diagnostics)
{
    StatusCode status = 0;
    std::unique_ptr<DeviceWatch> watch = library.WatchChanges(status);
    if (!watch && status != 0 && diagnostics)
        diagnostics({DiagnosticCause::ChangesUnwatched, {},
                     "Devices arriving and leaving cannot be watched: " + SystemErrorText(status).toStdString() + "."});
    return watch;
}

}  // namespace skorvalin
