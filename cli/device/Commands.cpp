/*
 * Holds what the device commands share: the list detected at construction, the choice of devices
 * from it, and the messages for failures. A command calls Choose first, acts on the devices it
 * returns, and passes each failed call to ReportFailure. Results go to Out and messages to Err, so
 * JSON output stays parseable.
 */
#include "Commands.h"

#include "AccessAdvice.h"
#include "NoDevicesAdvice.h"
#include "ResultLine.h"
#include "Text.h"
#include "UsbSettings.h"

#include <QJsonDocument>

#include <cerrno>

namespace skorvalin::cli {

// Detection runs here, through the member Library, which must therefore stay declared before
// Devices.
Commands::Commands(DeviceLibrary& library, const std::vector<TKnownPIDData>& known, const DiagnosticPrinter& diagnostics,
                   QTextStream& out, QTextStream& err)
    : Library(library), Diagnostics(diagnostics), Out(out), Err(err), Devices(DetectDevices(Library, known))
{
}

void Commands::PrintJson(const QJsonArray& array)
{
    Out << QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The pointers returned point into Devices, so that vector must not grow or be replaced while a
// command uses them.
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
        // Reached only with neither All nor Index set, so choice.Serial must hold a value. The
        // loop goes on after a match so that a second device with the same number is noticed; a
        // device whose serial number cannot be read never matches.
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
            // Emptied, the result looks to callers like a choice that matched nothing, and they
            // end with kFailed.
            chosen.clear();
        }
    }
    // Every line names the serial number of the device acted on.
    for (ListedDevice* device : chosen)
        EnsureSerial(Library, *device);
    return chosen;
}

void Commands::ReportFailure(const ListedDevice& device, const QString& failure, StatusCode status)
{
    Err << "skorvalin-cli: " << Echo(DeviceLabel(device)) << ": " << failure << '\n';
    // The status serves only to pick the advice; the failure text has to name the error itself.
    if (IsAccessDenied(status))
        Err << "skorvalin-cli: " << AccessAdvice(Diagnostics.Messages()) << '\n';
}

void Commands::ReportNoDevices()
{
    const NoDevicesAdvice advice = AdviseOnNoDevices(
        Diagnostics.Messages(), QString::fromStdString(FileToEdit(UsbSettingsPath()).string()), Retry::RunAgain);
    // The library's own messages were printed as they came.
    Err << "skorvalin-cli: no devices are listed. " << (advice.CauseIsSaid ? QString() : advice.Why + u' ')
        << advice.Remedy << '\n';
}

}  // namespace skorvalin::cli
