#include "Commands.h"

#include "Json.h"
#include "NoDevicesAdvice.h"
#include <QJsonArray>
#include "ResultLine.h"
#include "SpeedMode.h"

namespace skorvalin::cli {

ExitStatus Commands::List(bool json, bool speed)
{
    bool succeeded = true;
    if (Devices.empty()) {
        ReportNoDevices();
        // An empty list is a finding when nothing is attached, a failure when nothing could be looked for.
        succeeded = !SetupIsBroken(Diagnostics.Messages());
    }
    QJsonArray array;
    for (ListedDevice& device : Devices) {
        std::optional<SpeedModeReading> reading;
        if (speed)
            reading = ReadSpeedMode(Library, device.Entry.DeviceIndex);
        succeeded = succeeded && (!reading || reading->Status == 0);
        // The label that get-speed and set-speed print: a technician without
        // a catalogue finds there the serial number to pass to --serial.
        EnsureSerial(Library, device);
        if (!json) {
            Out << DeviceLabel(device);
            if (reading && reading->Status == 0)
                Out << ": " << SpeedModeText(reading->SpeedMode);
            else if (reading)
                Out << ": " << ResultLine(u"reading the speed mode failed: ", reading->Status);
            Out << '\n';
            continue;
        }
        QJsonObject object = DeviceJson(device);
        if (reading)
            AddReadingJson(object, *reading);
        array.append(object);
    }
    if (json)
        PrintJson(array);
    return succeeded ? kSucceeded : kFailed;
}

}  // namespace skorvalin::cli
