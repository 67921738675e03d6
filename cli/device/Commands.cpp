#include "Commands.h"

#include "AccessAdvice.h"
#include "Json.h"
#include "NoDevicesAdvice.h"
#include "ResultLine.h"
#include "SpeedMode.h"
#include "Text.h"
#include "UsbSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>

namespace skorvalin::cli {

Commands::Commands(DeviceLibrary& library, const std::vector<TKnownPIDData>& known, const DiagnosticPrinter& diagnostics,
                   QTextStream& out, QTextStream& err)
    : Library(library), Diagnostics(diagnostics), Out(out), Err(err), Devices(DetectDevices(Library, known))
{
}

void Commands::PrintJson(const QJsonArray& array)
{
    Out << QJsonDocument(array).toJson(QJsonDocument::Indented);
}

ExitStatus Commands::List(bool json, bool speed)
{
    bool succeeded = true;
    if (Devices.empty()) {
        ReportNoDevices();
        // An empty list is a finding when nothing is attached, a failure when nothing could be looked for.
        succeeded = !SetupIsBroken(Diagnostics.Said());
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

std::vector<ListedDevice*> Commands::Choose(const DeviceChoice& choice, const char* notDone)
{
    std::vector<ListedDevice*> chosen;
    if (Devices.empty()) {
        ReportNoDevices();
        return chosen;
    }
    if (choice.All) {
        for (ListedDevice& device : Devices)
            chosen.push_back(&device);
    } else if (choice.Index) {
        for (ListedDevice& device : Devices)
            if (device.Entry.DeviceIndex == *choice.Index)
                chosen.push_back(&device);
        // Vendor requests only ever go to listed devices.
        if (chosen.empty())
            Err << "skorvalin-cli: Device #" << *choice.Index << " is not listed: " << ResultLine(u"", ENODEV) << '\n';
    } else {
        for (ListedDevice& device : Devices) {
            const SerialReading& serial = EnsureSerial(Library, device);
            if (serial.Status == 0 && serial.SerialNumber == *choice.Serial)
                chosen.push_back(&device);
        }
        const QString serial = SerialText(*choice.Serial);
        if (chosen.empty()) {
            Err << "skorvalin-cli: no listed device has the serial number " << serial << '\n';
        } else if (chosen.size() > 1) {
            // Either may be the one meant, so neither is touched.
            Err << "skorvalin-cli: " << chosen.size() << " devices have the serial number " << serial << ":\n";
            for (const ListedDevice* device : chosen)
                Err << "skorvalin-cli:   " << Echo(DeviceLabel(*device)) << '\n';
            Err << "skorvalin-cli: " << notDone << '\n';
            chosen.clear();
        }
    }
    // Every line names the serial number of the device acted on.
    for (ListedDevice* device : chosen)
        EnsureSerial(Library, *device);
    return chosen;
}

ExitStatus Commands::GetSpeed(const DeviceChoice& choice, bool json)
{
    const std::vector<ListedDevice*> chosen = Choose(choice, "none of them was read");
    bool succeeded = !chosen.empty();
    QJsonArray array;
    for (const ListedDevice* device : chosen) {
        const SpeedModeReading reading = ReadSpeedMode(Library, device->Entry.DeviceIndex);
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

ExitStatus Commands::SetSpeed(const DeviceChoice& choice, std::uint8_t speedMode, bool json)
{
    const std::vector<ListedDevice*> chosen = Choose(choice, "none of them was written");
    bool succeeded = !chosen.empty();
    QJsonArray array;
    for (const ListedDevice* device : chosen) {
        const SpeedModeSetting setting = SetSpeedMode(Library, device->Entry.DeviceIndex, speedMode);
        if (!setting.Succeeded()) {
            succeeded = false;
            ReportFailure(*device, SettingText(setting), setting.FailedStatus());
        } else if (!json) {
            Out << DeviceLabel(*device) << ": " << SettingText(setting) << '\n';
        }
        if (json) {
            QJsonObject object = DeviceJson(*device);
            AddSettingJson(object, setting);
            array.append(object);
        }
    }
    if (choice.All && Diagnostics.Has(DiagnosticCause::TooManyDevices)) {
        // The library said so already; the script must not take this for success.
        Err << "skorvalin-cli: not every attached device could be reached, so not every device was set\n";
        succeeded = false;
    }
    if (json)
        PrintJson(array);
    return succeeded ? kSucceeded : kFailed;
}

void Commands::ReportFailure(const ListedDevice& device, const QString& failure, StatusCode status)
{
    Err << "skorvalin-cli: " << Echo(DeviceLabel(device)) << ": " << failure << '\n';
    if (IsAccessDenied(status))
        Err << "skorvalin-cli: " << AccessAdvice(Diagnostics.Said()) << '\n';
}

void Commands::ReportNoDevices()
{
    const NoDevicesAdvice advice = AdviseOnNoDevices(
        Diagnostics.Said(), QString::fromStdString(FileToEdit(UsbSettingsPath()).string()), Retry::RunAgain);
    // What the library said was printed as it was said.
    Err << "skorvalin-cli: no devices are listed. " << (advice.CauseIsSaid ? QString() : advice.Why + u' ')
        << advice.Remedy << '\n';
}

}  // namespace skorvalin::cli
