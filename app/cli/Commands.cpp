/*
 * Runs the device commands against one list of devices, taken when the object is built, and turns
 * each result into an exit status. A command that names a device looks it up in that list first
 * and goes no further when it is absent. Results go to Out and complaints to Err, so redirected
 * output holds results alone. Setting a mode counts as done only when the device, read again after
 * the write, gives the same byte.
 */
#include "Commands.h"

#include "ActivityLog.h"
#include "UsbSettings.h"
#include "SpeedMode.h"
#include "Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

namespace skorvalin::cli {

namespace {

QString SpeedModeText(std::uint8_t speedMode)
{
    // The two-argument arg() fills both markers in one pass, so a percent sign in the meaning is
    // never taken for a marker.
    return QStringLiteral("0x%1 (%2)").arg(UpperHex(speedMode, 2), MeaningText(speedMode));
}

QJsonValue SerialJson(const SerialReading& serial)
{
    // After a failed read the number means nothing, so it becomes null. A good one goes out as a
    // hexadecimal string, since many JSON readers hold numbers as doubles, which are exact only up
    // to 2^53.
    if (serial.Status != 0)
        return QJsonValue::Null;
    return UpperHex(serial.SerialNumber, 16);
}

}  // namespace

// Devices is built from the members Library and Known, so both must be declared before it. It must
// take Known and not the parameter, which has been moved from by then.
Commands::Commands(DeviceLibrary& library, std::vector<TKnownPIDData> known, QTextStream& out, QTextStream& err)
    : Library(library), Known(std::move(known)), Out(out), Err(err), Devices(DetectDevices(Library, Known))
{
}

ExitStatus Commands::List(bool json)
{
    // An empty list is no failure here: the advice goes to Err, and the command still succeeds,
    // with an empty array when JSON is asked for.
    if (Devices.empty())
        ReportNoDevices();
    if (!json) {
        for (const ListedDevice& device : Devices)
            Out << device.Line << '\n';
        return kSucceeded;
    }
    QJsonArray array;
    for (const ListedDevice& device : Devices) {
        // The window asks serial numbers of known products only; a script may
        // want every device's, so ask the others here.
        const SerialReading serial = device.Serial ? *device.Serial : ReadSerialNumber(Library, device.Entry.DeviceIndex);
        QJsonObject object{
            {"deviceIndex", device.Entry.DeviceIndex},
            {"productId", qint64(device.Entry.PID)},
            {"productName", device.ProductName ? QJsonValue(*device.ProductName) : QJsonValue(QJsonValue::Null)},
            {"serialNumber", SerialJson(serial)},
            {"line", device.Line},
        };
        // The key is present only after a failed read, so a script can tell from it why
        // serialNumber is null.
        if (serial.Status != 0)
            object.insert("serialError", QJsonObject{{"code", qint64(serial.Status)},
                                                     {"text", SystemErrorText(serial.Status).trimmed()}});
        array.append(object);
    }
    Out << QJsonDocument(array).toJson(QJsonDocument::Indented);
    return kSucceeded;
}

ExitStatus Commands::GetSpeed(int deviceIndex)
{
    // Listed has already said on Err why there is no such device.
    const ListedDevice* device = Listed(deviceIndex);
    if (!device)
        return kDeviceFailed;
    const SpeedModeReading reading = ReadSpeedMode(Library, deviceIndex);
    if (reading.Status != 0) {
        ReportFailure(*device, QStringLiteral("reading the speed mode"), reading.Status);
        return kDeviceFailed;
    }
    Out << "Device #" << deviceIndex << ": " << SpeedModeText(reading.SpeedMode) << '\n';
    return kSucceeded;
}

ExitStatus Commands::SetSpeed(std::optional<int> deviceIndex, std::uint8_t speedMode)
{
    if (deviceIndex) {
        const ListedDevice* device = Listed(*deviceIndex);
        return device && SetOne(*device, speedMode) ? kSucceeded : kDeviceFailed;
    }
    if (Devices.empty()) {
        ReportNoDevices();
        return kDeviceFailed;
    }
    bool allSucceeded = true;
    // SetOne stands first so that a failure does not short-circuit the rest. If the second of
    // three devices fails, the third is still written and the command ends with kDeviceFailed.
    for (const ListedDevice& device : Devices)
        allSucceeded = SetOne(device, speedMode) && allSucceeded;
    return allSucceeded ? kSucceeded : kDeviceFailed;
}

// The pointer returned points into Devices and holds only while that vector is unchanged.
const ListedDevice* Commands::Listed(int deviceIndex)
{
    for (const ListedDevice& device : Devices)
        if (device.Entry.DeviceIndex == deviceIndex)
            return &device;
    // Vendor requests only ever go to listed devices.
    Err << "skorvalin-cli: Device #" << deviceIndex << " is not listed: " << ResultLine(u"", ENODEV) << '\n';
    if (Devices.empty())
        ReportNoDevices();
    return nullptr;
}

bool Commands::SetOne(const ListedDevice& device, std::uint8_t speedMode)
{
    const int deviceIndex = device.Entry.DeviceIndex;
    // A status other than 0 is a failure, and nothing is read back after it.
    if (const StatusCode status = WriteSpeedMode(Library, deviceIndex, speedMode)) {
        ReportFailure(device, QStringLiteral("writing the speed mode"), status);
        return false;
    }
    const SpeedModeReading reading = ReadSpeedMode(Library, deviceIndex);
    if (reading.Status != 0) {
        ReportFailure(device, QStringLiteral("reading the speed mode back"), reading.Status);
        return false;
    }
    // A write can report success and still not take effect, so a differing byte counts as a
    // failure although neither call failed.
    if (reading.SpeedMode != speedMode) {
        Err << "skorvalin-cli: " << device.Line << ": wrote " << SpeedModeText(speedMode)
            << ", but the device reads back " << SpeedModeText(reading.SpeedMode) << '\n';
        return false;
    }
    Out << "Device #" << deviceIndex << ": set to " << SpeedModeText(speedMode) << '\n';
    return true;
}

void Commands::ReportFailure(const ListedDevice& device, const QString& what, StatusCode status)
{
    Err << "skorvalin-cli: " << device.Line << ": " << what << " failed: " << ResultLine(u"", status) << '\n';
    // Only these two codes mean missing permission; for others the advice about the udev rule
    // would mislead.
    if (status == EACCES || status == EPERM)
        Err << "skorvalin-cli: this user may not use the device; install the udev rule that gives the "
               "logged-in user access (see the README), then unplug and replug the device\n";
}

void Commands::ReportNoDevices()
{
    Err << "skorvalin-cli: no devices are listed; for USB devices, set the maker's vendor IDs in "
        << QString::fromStdString(FileToEdit(UsbSettingsPath()).string()) << " ([USB] VendorIDs)\n";
}

}  // namespace skorvalin::cli
