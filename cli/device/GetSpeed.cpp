/*
 * Reads the speed mode of each chosen device and prints it as text lines or as one JSON array.
 */
#include "Commands.h"

#include "Json.h"
#include <QJsonArray>
#include "ResultLine.h"
#include "SpeedMode.h"

namespace skorvalin::cli {

ExitStatus Commands::GetSpeed(const DeviceChoice& choice, bool json)
{
    const std::vector<ListedDevice*> chosen = Choose(choice, "none of them was read");
    // An empty choice counts as failure; Choose has already said why.
    bool succeeded = !chosen.empty();
    QJsonArray array;
    for (const ListedDevice* device : chosen) {
        const SpeedModeReading reading = ReadSpeedMode(Library, device->Entry.DeviceIndex);
        // One failed read does not stop the loop, but it settles the exit status. With JSON the
        // failure appears twice: on standard error and in the device's object.
        if (reading.Status != 0) {
            ReportFailure(*device, ResultLine(u"reading the speed mode failed: ", reading.Status), reading.Status);
            succeeded = false;
        }
        if (json) {
            QJsonObject object = DeviceJson(*device);
            AddReadingJson(object, reading);
            array.append(object);
        } else if (reading.Status == 0) {
            Out << DeviceLabel(*device) << ": " << SpeedModeText(reading.SpeedMode) << '\n';
        }
    }
    if (json)
        PrintJson(array);
    return succeeded ? kSucceeded : kFailed;
}

}  // namespace skorvalin::cli
