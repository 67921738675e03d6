/*
 * Examines the settings, the access rule, the devices, the catalogue and the simulation in turn,
 * and returns the results in that order. The settings come first because their vendor IDs decide
 * what the rule is compared with and which USB devices are probed. The devices found, simulated or
 * from the USB, then go through the device and catalogue checks. A failure carries a remedy, and a
 * check whose groundwork is absent is skipped, so that one cause is not reported as several
 * failures.
 */
#include "DoctorChecks.h"

#include "AccessRule.h"
#include "ActivityLog.h"
#include "Catalogue.h"
#include "DeviceList.h"
#include "SimulatedBus.h"
#include "Text.h"
#include "UsbProbe.h"
#include "UsbSettings.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace skorvalin::cli {

namespace {

// "ERROR 13: Permission denied", as the activity log words a failure.
QString ErrorText(StatusCode status) { return ResultLine(u"", status); }

// 0 when this user can open the file for reading, the reason otherwise.
StatusCode Readability(const std::filesystem::path& file)
{
    // A directory can be opened read-only without error, so it has to be ruled out before open()
    // is tried. With the error_code overload a missing path throws nothing; it counts as no
    // directory, and open() then gives the reason.
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return EISDIR;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return StatusCode(errno);
    ::close(descriptor);
    return 0;
}

// Four digits match the way catalogue sections are named, so 0x777 reads "product 0777".
QString ProductText(std::uint32_t productId) { return QStringLiteral("product %1").arg(UpperHex(productId, 4)); }

// Carries the state the checks share: Settings, filled by the first check, and Results, to which
// each check appends.
class Checks {
public:
    explicit Checks(const DoctorPlaces& places) : Places(places) {}

    std::vector<CheckResult> Run()
    {
        CheckSettings();
        CheckRule();
        // A path in SimulatedDevices replaces the USB altogether; the two sources are never mixed.
        const std::vector<ProbedDevice> devices = Places.SimulatedDevices.empty() ? UsbDevices() : SimulatedDevices();
        CheckDevices(devices);
        CheckCatalogue(devices);
        CheckSimulation();
        // Results is a member, so without the move it would be copied. The move also means that a
        // Checks object serves for one Run.
        return std::move(Results);
    }

private:
    // Only Fail hands over a remedy; passed and skipped results leave it empty.
    void Add(QString check, QString device, CheckState state, QString text, QString remedy = {})
    {
        Results.push_back({std::move(check), std::move(device), state, std::move(text), std::move(remedy)});
    }
    void Pass(const QString& check, const QString& text, const QString& device = {})
    {
        Add(check, device, CheckState::Passed, text);
    }
    void Fail(const QString& check, const QString& text, const QString& remedy, const QString& device = {})
    {
        Add(check, device, CheckState::Failed, text, remedy);
    }
    void Skip(const QString& check, const QString& why, const QString& device = {})
    {
        Add(check, device, CheckState::Skipped, why);
    }

    void CheckSettings()
    {
        const auto file = FileToEdit(Places.SettingsFile);
        const StatusCode readable = Readability(Places.SettingsFile);
        // Loaded whatever the readability, because the vendor-ids result below and the later
        // checks look at Settings in either case.
        Settings = LoadUsbSettings(Places.SettingsFile);
        // The cases run from the most basic fault to the least, and only the first that applies is
        // reported: missing, unreadable, then values that were ignored.
        if (readable == ENOENT) {
            Fail("settings", QuotedPath(file) + " is missing",
                 "install the package again, or write the file with VendorIDs in its [USB] section");
        } else if (readable != 0) {
            Fail("settings", QuotedPath(file) + " cannot be read: " + ErrorText(readable),
                 "make it readable: sudo chmod a+r " + QuotedPath(file));
        } else if (!Settings.Ignored.empty()) {
            QStringList ignored;
            for (const std::string& value : Settings.Ignored)
                ignored << QString::fromStdString(value);
            Fail("settings", QuotedPath(file) + ": values that cannot be used: " + ignored.join(", "),
                 "write each vendor ID as four hexadecimal digits, separated by commas, and TimeoutMs as a "
                 "number of milliseconds above 0");
        } else {
            Pass("settings", QuotedPath(file) + " is readable and its values are usable");
        }
        // A result of its own, since a file can be readable and free of bad values and still name
        // no vendor ID. Then "settings" passes and "vendor-ids" fails.
        if (Settings.VendorIds.empty())
            Fail("vendor-ids", "no vendor ID is set", VendorIdsAdvice(Places.SettingsFile));
        else
            Pass("vendor-ids", "VendorIDs: " + VendorIdList(Settings.VendorIds));
    }

    // Passes only when the rule file grants exactly the vendor IDs in the settings; a rule that
    // grants more fails just like one that grants fewer.
    void CheckRule()
    {
        if (Settings.VendorIds.empty())
            return Skip("udev-rule", "there is no vendor ID to give access to");
        const QString rule = QuotedPath(Places.RuleFile);
        if (const StatusCode readable = Readability(Places.RuleFile); readable == ENOENT)
            return Fail("udev-rule", rule + " is missing", SetupAccessAdvice());
        else if (readable != 0)
            return Fail("udev-rule", rule + " cannot be read: " + ErrorText(readable), SetupAccessAdvice());
        QFile file(QString::fromStdString(Places.RuleFile.string()));
        std::vector<std::uint16_t> granted;
        if (file.open(QIODevice::ReadOnly))
            granted = GrantedVendorIds(file.readAll().toStdString());
        std::vector<std::uint16_t> wanted = Settings.VendorIds;
        std::sort(wanted.begin(), wanted.end());
        // Worded before the sort below, so the message shows the IDs in the order GrantedVendorIds
        // gave them.
        const QString grantedText = granted.empty() ? QStringLiteral("no vendor ID") : VendorIdList(granted);
        std::sort(granted.begin(), granted.end());
        // unique() drops only neighbouring repeats, hence the sort before it. A rule naming 1234,
        // 0ABC and 1234 again comes down to 0ABC, 1234, which equals settings of 1234, 0ABC once
        // those are sorted.
        granted.erase(std::unique(granted.begin(), granted.end()), granted.end());
        if (granted != wanted)
            return Fail("udev-rule", rule + " gives access to " + grantedText + ", the settings name "
                                         + VendorIdList(Settings.VendorIds), SetupAccessAdvice());
        Pass("udev-rule", rule + " gives access to " + grantedText);
    }

    std::vector<ProbedDevice> UsbDevices()
    {
        if (Settings.VendorIds.empty()) {
            Skip("devices", "without vendor IDs no USB device is looked at");
            return {};
        }
        // ListStatus tells a USB that cannot be listed from one with no matching device; both give
        // no devices, but the remedies differ.
        const UsbProbeResult probe = ProbeUsbDevices(Settings.VendorIds);
        if (probe.ListStatus != 0)
            Fail("devices", "the USB devices cannot be listed: " + ErrorText(probe.ListStatus),
                 "make the system's USB reachable here (/dev/bus/usb and /sys/bus/usb; a container needs them "
                 "passed in)");
        else if (probe.Devices.empty())
            Fail("devices", "no USB device with vendor ID " + VendorIdList(Settings.VendorIds) + " is attached",
                 "plug a device in, and check with lsusb that its vendor ID is one of VendorIDs");
        else
            PassDevices(probe.Devices, "attached");
        return probe.Devices;
    }

    // Asks the simulated bus the same things the USB probe answers, so that the later checks need
    // not know where a device came from.
    std::vector<ProbedDevice> SimulatedDevices()
    {
        // Declared before the bus, whose sink refers to it, so that it is still there for anything
        // the bus says up to its destruction.
        QStringList said;
        SimulatedBus bus(Places.SimulatedDevices, [&said](const Diagnostic& diagnostic) {
            // The notice that a simulation is in use explains no fault, so it stays out of the
            // text that says why no device was found.
            if (diagnostic.Cause != DiagnosticCause::Simulated)
                said << QString::fromStdString(diagnostic.Text);
        });
        std::vector<ProbedDevice> devices;
        const std::uint32_t mask = bus.GetDevices();
        for (int index = 0; index < kMaxDevices; ++index) {
            // Each device has the bit of its index: a mask of 0x5 means devices 0 and 2. The one
            // shifted is unsigned, so bit 31 can be tested as well.
            if ((mask & (std::uint32_t(1) << index)) == 0)
                continue;
            // Serial starts empty and stays so when the query fails, which CheckDevices reports as
            // skipped and not as a second failure.
            ProbedDevice device{QStringLiteral("Device #%1").arg(index).toStdString(), 0, 0, std::nullopt};
            device.OpenStatus = bus.QueryDeviceInfo(index, &device.ProductId, nullptr, nullptr, nullptr, nullptr);
            if (device.OpenStatus == 0)
                device.Serial = ReadSerialNumber(bus, index);
            devices.push_back(std::move(device));
        }
        if (devices.empty())
            Fail("devices", "no device on the simulated bus" + (said.isEmpty() ? QString() : ": " + said.join(' ')),
                 "describe one as a [Device N] section of " + QuotedPath(Places.SimulatedDevices));
        else
            PassDevices(devices, "simulated");
        return devices;
    }

    void PassDevices(const std::vector<ProbedDevice>& devices, const QString& how)
    {
        QStringList names;
        for (const ProbedDevice& device : devices)
            names << QString::fromStdString(device.Name) + " (" + ProductText(device.ProductId) + ')';
        // For two devices this reads like "2 simulated: Device #0 (product 0777), Device #2
        // (product 0778)". The names go in with the last arg() call, so a percent sign in one is
        // not taken for a marker.
        Pass("devices", QStringLiteral("%1 %2: %3").arg(devices.size()).arg(how, names.join(", ")));
    }

    // Gives two results for each device, "open" and "serial", both tagged with its name. With no
    // devices it adds nothing, as the "devices" result has covered that.
    void CheckDevices(const std::vector<ProbedDevice>& devices)
    {
        for (const ProbedDevice& device : devices) {
            const QString name = QString::fromStdString(device.Name);
            if (device.OpenStatus == 0)
                Pass("open", name + " can be opened", name);
            else if (device.OpenStatus == EACCES)
                Fail("open", name + " cannot be opened: " + ErrorText(device.OpenStatus),
                     SetupAccessAdvice() + "; the access goes to the user logged in at the machine", name);
            else
                Fail("open", name + " cannot be opened: " + ErrorText(device.OpenStatus),
                     "unplug it and plug it in again", name);
            // An empty Serial means that no read was tried. This test must come first, as the
            // branches after it dereference the optional.
            if (!device.Serial)
                Skip("serial", name + " was not opened", name);
            else if (device.Serial->Status != 0)
                Fail("serial", "the serial number of " + name + " cannot be read: " + ErrorText(device.Serial->Status),
                     "unplug it and plug it in again; if that does not help, its firmware gives no valid serial "
                     "number, and the list shows \"<error>\" for it",
                     name);
            else
                Pass("serial", name + " has serial number " + SerialText(device.Serial->SerialNumber), name);
        }
    }

    void CheckCatalogue(const std::vector<ProbedDevice>& devices)
    {
        const auto file = FileToEdit(Places.CatalogueFile);
        // Stays empty when the catalogue is missing or unreadable, which turns the product results
        // below into skips.
        std::vector<TKnownPIDData> known;
        if (const StatusCode readable = Readability(Places.CatalogueFile); readable == ENOENT) {
            Fail("catalogue", QuotedPath(file) + " is missing",
                 "install the package again, or put the catalogue \"" + QString(kCatalogueFileName)
                     + "\" beside the program");
        } else if (readable != 0) {
            Fail("catalogue", QuotedPath(file) + " cannot be read: " + ErrorText(readable),
                 "make it readable: sudo chmod a+r " + QuotedPath(file));
        } else if (known = LoadKnownPIDs(Places.CatalogueFile); known.empty()) {
            Fail("catalogue", QuotedPath(file) + " holds no product",
                 "add a section for each product, named by its product ID in four hexadecimal digits, with the "
                 "product's name as Nom");
        } else {
            Pass("catalogue", QuotedPath(file) + QStringLiteral(" holds %1 products").arg(known.size()));
        }
        for (const ProbedDevice& device : devices) {
            const QString name = QString::fromStdString(device.Name);
            // A simulated device's product ID comes from the very query that sets OpenStatus, so
            // after a failure there is none to look up. A USB device that could not be opened is
            // still looked up, by the ID the probe gave.
            if (device.OpenStatus != 0 && !Places.SimulatedDevices.empty())
                Skip("product", "the product ID of " + name + " could not be queried", name);
            else if (known.empty())
                Skip("product", "no catalogue to look " + ProductText(device.ProductId) + " up in", name);
            else if (const TKnownPIDData* product = FindProduct(known, device.ProductId))
                Pass("product", name + " is " + ProductText(device.ProductId) + ", \"" + product->Name() + '"', name);
            else if (device.ProductId == kBlankDevicePID)
                Pass("product", name + " is a blank device, listed as such", name);
            else
                Fail("product", name + " is " + ProductText(device.ProductId) + ", which the catalogue does not know",
                     "add a [" + UpperHex(device.ProductId, 4) + "] section with the product's name as Nom to "
                         + QuotedPath(file),
                     name);
        }
    }

    // A simulation in use counts as a failure even when its devices pass, because the results then
    // say nothing about the USB. Such a run therefore always holds at least one failure.
    void CheckSimulation()
    {
        if (Places.SimulatedDevices.empty())
            Pass("simulated-bus", "not in use: the devices come from the USB");
        else
            Fail("simulated-bus",
                 "TVRDEV_SIMULATE names " + QuotedPath(Places.SimulatedDevices)
                     + ": the programs show the devices it describes, not the USB's",
                 "unset TVRDEV_SIMULATE to use the devices on the USB");
    }

    // Held by reference, so the places must outlive this object; RunChecks uses it up within one
    // expression.
    const DoctorPlaces& Places;
    // Empty until CheckSettings has run; CheckRule and UsbDevices would take that for a lack of
    // vendor IDs.
    UsbSettings Settings;
    std::vector<CheckResult> Results;
};

}  // namespace

DoctorPlaces InstalledPlaces()
{
    // The values must stand in the order of DoctorPlaces' fields. An unset TVRDEV_SIMULATE gives
    // an empty path, which selects the USB.
    return {UsbSettingsPath(), CataloguePath(), AccessRuleFile(),
            qEnvironmentVariable("TVRDEV_SIMULATE").toStdString()};
}

std::vector<CheckResult> RunChecks(const DoctorPlaces& places) { return Checks(places).Run(); }

QString VendorIdsAdvice(const std::filesystem::path& settingsFile)
{
    return "set the maker's vendor IDs as VendorIDs in the [USB] section of " + QuotedPath(FileToEdit(settingsFile))
           + ", four hexadecimal digits each, as lsusb shows them before the colon";
}

}  // namespace skorvalin::cli
