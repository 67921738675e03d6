/*
 * Writes a speed mode to each chosen device and reports every outcome. Text records go out one by
 * one as devices are set, while JSON is gathered and written once after the loop. Success needs
 * every device set and every record written.
 */
#include "Commands.h"

#include "Json.h"
#include "Output.h"
#include "ResultLine.h"
#include "SpeedMode.h"

#include <QJsonDocument>

namespace skorvalin::cli {

ExitStatus Commands::SetSpeed(const DeviceChoice& choice, std::uint8_t speedMode, bool json)
{
    const std::vector<ListedDevice*> chosen = Choose(choice, "none of them was written");
    bool succeeded = !chosen.empty();
    QJsonArray array;
    for (const ListedDevice* device : chosen) {
        const SpeedModeSetting setting = SetSpeedMode(Library, device->Entry.DeviceIndex, speedMode);
        // A failure goes to standard error and, with JSON, into the array too; the loop then
        // carries on with the next device.
        if (!setting.Succeeded()) {
            succeeded = false;
            ReportFailure(*device, SettingText(setting), setting.FailedStatus());
        } else if (!json && !WriteRecord(Out, Err, DeviceLabel(*device) + QStringLiteral(": ") + SettingText(setting) + u'\n')) {
            succeeded = false;
        }
        if (json) {
            QJsonObject object = DeviceJson(*device);
            AddSettingJson(object, setting);
            array.append(object);
        }
    }
    // Matters only for a choice of all devices: a single one chosen by index or serial number was
    // found in the list or refused.
    if (choice.All && Diagnostics.Has(DiagnosticCause::TooManyDevices)) {
        // The library's message named the cause; the script must not take this for success.
        Err << "skorvalin-cli: not every attached device could be reached, so not every device was set\n";
        succeeded = false;
    }
    // The records say which devices were changed: none is lost with the output.
    if (json && !WriteRecord(Out, Err, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented))))
        succeeded = false;
    return succeeded ? kSucceeded : kFailed;
}

}  // namespace skorvalin::cli
