/*
 * Examines the set-up from the settings file to each attached device and collects one result per
 * finding, with a remedy for each failure. Run calls the steps in a fixed order because they share
 * state: the settings decide what the rule is compared with and whether the library is opened, and
 * the catalogue's products are needed to detect the devices. The library's own messages are
 * gathered along the way, so that a failure can be explained by the cause it gave. A failed step
 * does not end the run; what depends on it is skipped or left out.
 */
#include "DoctorChecks.h"

#include "DoctorService.h"

#include "AccessAdvice.h"
#include "AccessRule.h"
#include "catalogue/Catalogue.h"
#include "DeviceList.h"
#include "simulated/SimulatedBus.h"
#include "SpeedMode.h"
#include "SystemErrorText.h"
#include "SystemFile.h"
#include "Text.h"
#include "usb/UsbBus.h"
#include "usb/UsbSettings.h"

#include <QStringList>


#include <algorithm>
#include <cerrno>

namespace skorvalin::cli {

namespace {

// The rule file holds a few lines, as the settings do.
constexpr std::uint64_t kMaxRuleFileSize = kMaxUsbSettingsFileSize;

// These two codes belong to the file reader, and the text for them may need the size limit, so the
// caller passes the limit it read with. Every other status gets the general failure text.
QString ReadError(StatusCode status, std::uint64_t maxSize)
{
    if (status == StatusCode(kNotARegularFile) || status == StatusCode(kFileTooLarge))
        return QString::fromStdString(FileErrorText(int(status), maxSize));
    return FailureText(status);
}

QString ProductIdText(std::uint32_t productId) { return QStringLiteral("product %1").arg(UpperHex(productId, 4)); }

// "Device #0 (USB bus 1, port 2)": the number the list gives it, and where it is attached.
QString DeviceName(DeviceLibrary& library, const ListedDevice& device)
{
    // A location that cannot be found is no failure here: the name falls back to the number alone,
    // "Device #0".
    const DeviceLocation location = LocateDevice(library, device.Entry.DeviceIndex);
    const QString number = QStringLiteral("Device #%1").arg(device.Entry.DeviceIndex);
    return location.Status == 0 && !location.Text.isEmpty() ? number + " (" + location.Text + ')' : number;
}

// Made for one run: Run moves the results out at its end. Places is only borrowed, and the
// library's sink points back at this object, so it must neither be moved nor outlive the places it
// was given.
class Checks {
public:
    explicit Checks(const DoctorPlaces& places) : Places(places) {}

    std::vector<CheckResult> Run()
    {
        // Has to come first: it loads Settings, which CheckRule, OpenLibrary and the later steps
        // read without loading it again.
        CheckSettings();
        CheckRule();
        LoadProducts();
        // The devices as the programs see them: through the device library,
        // with its own enumeration, vendor-ID filter and requests.
        if (OpenLibrary()) {
            // Detected once and passed to the three checks below, so that the device numbers in
            // their results all come from the same list.
            std::vector<ListedDevice> devices = DetectDevices(*Library, Known);
            CheckDevices(devices);
            CheckEachDevice(devices);
            CheckCatalogue(devices);
            CheckService();
        } else {
            // The catalogue file is worth checking without devices too; the empty list only leaves
            // out the results for single products.
            CheckCatalogue({});
        }
        CheckSimulation();
        // Results is a member, so it would be copied without the move; afterwards it is not to be
        // read again.
        return std::move(Results);
    }

private:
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

    // Adds exactly two results, "settings" and then "vendor-ids". The first chain stops at the
    // most basic cause: a file that is not there, then one that cannot be read, then values that
    // were ignored.
    void CheckSettings()
    {
        const auto file = FileToEdit(Places.SettingsFile);
        Settings = LoadUsbSettings(Places.SettingsFile);
        // Passing an error code picks the form of exists that reports trouble through it instead
        // of throwing, so the remaining checks still run.
        std::error_code missing;
        if (!std::filesystem::exists(Places.SettingsFile, missing)) {
            Fail("settings", QuotedPath(file) + " is missing",
                 "install the package again, or write the file with VendorIDs in its [USB] section");
        } else if (Settings.ReadError) {
            Fail("settings", QuotedPath(file) + " cannot be read: " + ReadError(Settings.ReadError, kMaxUsbSettingsFileSize),
                 "make it a readable file: sudo chmod a+r " + QuotedPath(file));
        } else if (!Settings.Ignored.empty()) {
            std::vector<std::string> ignored;
            for (const IgnoredSetting& value : Settings.Ignored)
                ignored.push_back(value.Text());
            Fail("settings", QuotedPath(file) + ": " + QString::fromStdString(ShortList(ignored, "; ")),
                 "write each vendor ID as four hexadecimal digits, separated by commas, and TimeoutMs as a "
                 "number of milliseconds from 1 to 60000");
        } else {
            Pass("settings", QuotedPath(file) + " is readable and its values are usable");
        }
        // Tells IDs that were written but not usable from none written at all. If some IDs are
        // usable and another was ignored, "settings" fails while "vendor-ids" passes with the
        // usable ones.
        const bool ignoredIds = std::any_of(Settings.Ignored.begin(), Settings.Ignored.end(),
                                            [](const IgnoredSetting& value) { return value.Key == "VendorIDs"; });
        if (Settings.VendorIds.empty())
            Fail("vendor-ids", ignoredIds ? "no usable vendor ID is set" : "no vendor ID is set",
                 VendorIdsAdvice(Places.SettingsFile) + AttachedUsbDevices());
        else
            Pass("vendor-ids", "VendorIDs: " + VendorIdList(Settings.VendorIds));
    }

    // "; the USB devices attached now, as vendor:product: ...", so that no
    // other tool is needed to find the maker's IDs; empty when none can be listed.
    QString AttachedUsbDevices() const
    {
        // With a simulated bus the devices on the USB have no bearing on the advice, so they are
        // not listed.
        if (!Places.SimulatedDevices.empty())
            return {};
        const UsbInventory inventory = ListUsbDevices();
        QStringList devices;
        // VendorIdList is given lists of one element here, so that the product ID is written in
        // the same form as the vendor ID.
        for (const AttachedUsbDevice& device : inventory.Devices)
            devices << QStringLiteral("%1:%2 (%3)")
                           .arg(VendorIdList({device.VendorId}), VendorIdList({device.ProductId}),
                                QString::fromStdString(device.Location));
        // A status other than 0 takes precedence over the devices collected above, so a listing
        // that broke off is not shown as if it were complete.
        if (inventory.Status != 0)
            return "; the USB devices cannot be listed here: " + FailureText(inventory.Status);
        if (devices.isEmpty())
            return QStringLiteral("; no USB device is attached now");
        return "; the USB devices attached now, as vendor:product: " + devices.join(", ");
    }

    void CheckRule()
    {
        const QString rule = QuotedPath(Places.RuleFile);
        std::string text;
        // Read before the settings are looked at, because a rule left over without any vendor ID
        // in the settings has to be found too. The text counts only when the status is 0.
        const auto readable = StatusCode(ReadSystemFile(Places.RuleFile, kMaxRuleFileSize, text));
        if (Settings.VendorIds.empty()) {
            // A rule written for IDs that the settings no longer name still gives access to them.
            if (const auto granted = GrantedVendorIds(text); readable == 0 && !granted.empty())
                return Fail("udev-rule", rule + " gives access to " + VendorIdList(granted)
                                             + ", which the settings do not name",
                            "set VendorIDs right, then " + SetupAccessAdvice() + "; or remove the rule: sudo rm " + rule);
            return Skip("udev-rule", "there is no vendor ID to give access to");
        }
        // ENOENT is kept apart from other read errors, since a rule that was never written is the
        // ordinary case before setup-access has run.
        if (readable == ENOENT)
            return Fail("udev-rule", rule + " is missing", SetupAccessAdvice());
        else if (readable != 0)
            return Fail("udev-rule", rule + " cannot be read: " + ReadError(readable, kMaxRuleFileSize),
                        SetupAccessAdvice());
        std::vector<std::uint16_t> granted = GrantedVendorIds(text);
        std::vector<std::uint16_t> wanted = Settings.VendorIds;
        std::sort(wanted.begin(), wanted.end());
        // Made before the sorting below, so the messages name the IDs in the order in which
        // GrantedVendorIds gave them.
        const QString grantedText = granted.empty() ? QStringLiteral("no vendor ID") : VendorIdList(granted);
        // Order and repetition in the rule make no difference to the access it gives. Granted IDs
        // 1234, 1111, 1234 become 1111, 1234 and so match settings that name 1234, 1111. The
        // comparison works in both directions: an ID too many in the rule fails just like one too
        // few.
        std::sort(granted.begin(), granted.end());
        granted.erase(std::unique(granted.begin(), granted.end()), granted.end());
        if (granted != wanted)
            return Fail("udev-rule", rule + " gives access to " + grantedText + ", the settings name "
                                         + VendorIdList(Settings.VendorIds), SetupAccessAdvice());
        // Built from pointer and length, so it does not rely on a terminating zero.
        const QString group = QString::fromLatin1(AccessGroup().data(), qsizetype(AccessGroup().size()));
        // Looked at only once the IDs agree. The remedy is the same in both cases, so one result
        // about the rule is enough.
        if (!GrantsGroup(text, AccessGroup()))
            return Fail("udev-rule", rule + " gives access to " + grantedText + " to the user at the machine, not to the group "
                                         + group, SetupAccessAdvice());
        Pass("udev-rule", rule + " gives access to " + grantedText + ", to the user at the machine and the group " + group);
    }

    void LoadProducts()
    {
        const LoadedCatalogue loaded = LoadCatalogue(Places.CatalogueFile);
        Known = loaded.Products;
        // Kept because CheckCatalogue runs only after the devices were detected, and reports the
        // error then.
        CatalogueError = loaded.ReadError;
    }

    // The device library as the programs open it; false when it is not opened
    // because no USB device would be looked at.
    bool OpenLibrary()
    {
        // Captures this object, so messages that arrive after the opening, such as those during
        // detection, are kept in Said as well.
        auto collect = [this](const Diagnostic& diagnostic) { Said.push_back(diagnostic); };
        // The simulated bus comes before the test for vendor IDs, so it is opened even when the
        // settings name none.
        if (!Places.SimulatedDevices.empty()) {
            Library = std::make_unique<SimulatedBus>(Places.SimulatedDevices, collect);
            return true;
        }
        if (Settings.VendorIds.empty()) {
            Skip("devices", "without vendor IDs no USB device is looked at");
            return false;
        }
        Library = std::make_unique<UsbBus>(Places.SettingsFile, collect);
        return true;
    }

    // What the library said of the cause, one sentence after the other.
    QString SaidOf(std::initializer_list<DiagnosticCause> causes) const
    {
        // Texts come out in the order in which the library gave them, not in that of causes. The
        // result is empty when it said nothing of the kind, which CheckDevices uses to leave out
        // the colon.
        QStringList texts;
        for (const Diagnostic& diagnostic : Said)
            if (std::find(causes.begin(), causes.end(), diagnostic.Cause) != causes.end())
                texts << QString::fromStdString(diagnostic.Text);
        return texts.join(' ');
    }

    bool LibrarySaid(DiagnosticCause cause) const
    {
        return std::any_of(Said.begin(), Said.end(), [cause](const Diagnostic& each) { return each.Cause == cause; });
    }

    void CheckDevices(const std::vector<ListedDevice>& devices)
    {
        const bool simulated = !Places.SimulatedDevices.empty();
        // Must come before the tests for an empty list: with the USB out of reach the list can be
        // empty too, and the advice to plug a device in would miss the cause.
        if (LibrarySaid(DiagnosticCause::UsbUnavailable))
            return Fail("devices", SaidOf({DiagnosticCause::UsbUnavailable}),
                        "make the system's USB reachable here (/dev/bus/usb and /sys/bus/usb; a container needs them "
                        "passed in)");
        // Adds its own "device-file" result ahead of the "devices" one, whatever the list holds.
        if (simulated)
            CheckDeviceFile();
        if (devices.empty() && simulated) {
            const QString said = SaidOf({DiagnosticCause::DeviceFileUnreadable});
            return Fail("devices", "no device on the simulated bus" + (said.isEmpty() ? QString() : ": " + said),
                        "describe one as a [Device N] section of " + QuotedPath(Places.SimulatedDevices));
        }
        if (devices.empty())
            return Fail("devices", "no USB device with vendor ID " + VendorIdList(Settings.VendorIds) + " is attached",
                        "plug a device in, and check that its vendor ID is one of VendorIDs" + AttachedUsbDevices());
        if (LibrarySaid(DiagnosticCause::TooManyDevices))
            return Fail("devices", SaidOf({DiagnosticCause::TooManyDevices}),
                        QStringLiteral("unplug devices until at most %1 of the maker's devices are attached").arg(kMaxDevices));
        QStringList names;
        for (const ListedDevice& device : devices)
            names << DeviceName(*Library, device) + " (" + ProductIdText(device.Entry.PID) + ')';
        // The first arg call fills %1 with the count; the second then fills the lowest
        // placeholders left, %2 and %3, together. Two simulated devices give "2 simulated: " and
        // their names.
        Pass("devices", QStringLiteral("%1 %2: %3").arg(devices.size()).arg(simulated ? "simulated" : "attached",
                                                                            names.join(", ")));
    }

    // What the simulated bus leaves out of its file, a mistyped fault switch among them.
    void CheckDeviceFile()
    {
        const QString file = QuotedPath(Places.SimulatedDevices);
        // Skipped rather than failed, as the library's message about the unreadable file is part
        // of the "devices" failure when the list is empty.
        if (LibrarySaid(DiagnosticCause::DeviceFileUnreadable))
            return Skip("device-file", file + " cannot be read");
        if (LibrarySaid(DiagnosticCause::DeviceFileIgnored))
            return Fail("device-file", SaidOf({DiagnosticCause::DeviceFileIgnored}),
                        "correct what is ignored; man 5 skorvalin-devices gives every key and how numbers are written");
        Pass("device-file", file + ": every device section and key is used");
    }

    // Each device as the programs use it: its speed mode read, its serial number read.
    void CheckEachDevice(std::vector<ListedDevice>& devices)
    {
        // Each device adds two results, "open" and "serial", and a failure goes on to the next
        // device. The list is not const because EnsureSerial takes the device as one it may
        // change.
        for (ListedDevice& device : devices) {
            const QString name = DeviceName(*Library, device);
            const SpeedModeReading reading = ReadSpeedMode(*Library, device.Entry.DeviceIndex);
            // Refused access is kept apart from other errors because replugging does not change
            // permissions. Under simulation no udev rule applies, so the advice is drawn from what
            // the library said.
            if (reading.Status == 0)
                Pass("open", name + " can be used: its speed mode is " + SpeedModeText(reading.SpeedMode), name);
            else if (IsAccessDenied(reading.Status))
                Fail("open", name + " cannot be used: " + FailureText(reading.Status),
                     Places.SimulatedDevices.empty()
                         ? SetupAccessAdvice() + "; the access goes to the user logged in at the machine"
                         : AccessAdvice(Said),
                     name);
            else
                Fail("open", name + " cannot be used: " + FailureText(reading.Status), "unplug it and plug it in again",
                     name);
            // A device that could not be used is not asked for its serial number: a second failure
            // from the same cause would only hide the first.
            if (reading.Status != 0) {
                Skip("serial", name + " could not be used", name);
                continue;
            }
            const SerialReading& serial = EnsureSerial(*Library, device);
            if (serial.Status != 0)
                Fail("serial", "the serial number of " + name + " cannot be read: " + FailureText(serial.Status),
                     "unplug it and plug it in again; if that does not help, its firmware gives no valid serial "
                     "number, and the programs show \"<error>\" for it",
                     name);
            else
                Pass("serial", name + " has serial number " + SerialText(serial.SerialNumber), name);
        }
    }

    void CheckCatalogue(const std::vector<ListedDevice>& devices)
    {
        const auto file = FileToEdit(Places.CatalogueFile);
        std::error_code missing;
        if (!std::filesystem::exists(Places.CatalogueFile, missing)) {
            Fail("catalogue", QuotedPath(file) + " is missing",
                 "install the package again, or put the catalogue \"" + QString(kCatalogueFileName)
                     + "\" beside the program");
        } else if (CatalogueError != 0) {
            Fail("catalogue", QuotedPath(file) + " cannot be read: " + ReadError(StatusCode(CatalogueError), kMaxCatalogueFileSize),
                 "make it a readable file: sudo chmod a+r " + QuotedPath(file));
        } else if (Known.empty()) {
            Fail("catalogue", QuotedPath(file) + " holds no product",
                 "add a section for each product, named by its product ID in four hexadecimal digits, with the "
                 "product's name as Nom");
        } else {
            Pass("catalogue", QuotedPath(file) + QStringLiteral(" holds %1 products").arg(Known.size()));
        }
        // When the library was not opened, Library is null. The list is empty in that case, so the
        // loop body that dereferences it does not run.
        for (const ListedDevice& device : devices) {
            const QString name = DeviceName(*Library, device);
            // The order of the cases matters. Without a readable ID there is nothing to look up;
            // with an empty catalogue the product is skipped, since "catalogue" has already failed
            // for it. A blank device passes only after that, so with an empty catalogue it is
            // skipped too, and a name found for its ID comes first.
            if (!device.ProductIdKnown())
                Fail("product", "the product ID of " + name + " cannot be queried: " + FailureText(device.QueryStatus),
                     "unplug it and plug it in again; the programs list it as \"" + ProductText(device) + '"', name);
            else if (device.ProductName)
                Pass("product", name + " is " + ProductIdText(device.Entry.PID) + ", \"" + *device.ProductName + '"', name);
            else if (Known.empty())
                Skip("product", "no catalogue to look " + ProductIdText(device.Entry.PID) + " up in", name);
            else if (device.Entry.PID == kBlankDevicePID)
                Pass("product", name + " is a blank device, listed as such", name);
            else
                Fail("product", name + " is " + ProductIdText(device.Entry.PID) + ", which the catalogue does not know",
                     "add a [" + UpperHex(device.Entry.PID, 4) + "] section with the product's name as Nom to "
                         + QuotedPath(file),
                     name);
        }
    }

    void CheckService()
    {
        // The watch service is looked at only for real devices, and it is compared with the vendor
        // IDs loaded at the start of the run.
        if (Places.SimulatedDevices.empty() && !Settings.VendorIds.empty())
            for (CheckResult& result : CheckWatchService(Places, Settings.VendorIds))
                Results.push_back(std::move(result));
    }

    // Fails whenever a simulated bus is in use, even if all else passes, so that results from
    // simulated devices are not taken for a statement about the USB.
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

    const DoctorPlaces& Places;
    UsbSettings Settings;
    KnownPIDList Known;
    // 0 means that the catalogue was read; any other value is the status that ReadError puts into
    // words.
    int CatalogueError = 0;
    // Declared before Library and so destroyed after it: the library's sink writes here and needs
    // it for as long as the library exists.
    std::vector<Diagnostic> Said;
    std::unique_ptr<DeviceLibrary> Library;
    std::vector<CheckResult> Results;
};

}  // namespace

DoctorPlaces InstalledPlaces()
{
    // An unset TVRDEV_SIMULATE gives an empty path, which the checks take as "use the USB". The
    // values go in by position, in the order of the fields of DoctorPlaces.
    return {UsbSettingsPath(), CataloguePath(), AccessRuleFile(), qEnvironmentVariable("TVRDEV_SIMULATE").toStdString(),
            "/etc/systemd/system", std::string(AccessGroup())};
}

// The Checks object lives only for this call, so borrowing places is enough, even when the caller
// passes a temporary as Doctor does.
std::vector<CheckResult> RunChecks(const DoctorPlaces& places) { return Checks(places).Run(); }

QString VendorIdsAdvice(const std::filesystem::path& settingsFile)
{
    return "set the maker's vendor IDs as VendorIDs in the [USB] section of " + QuotedPath(FileToEdit(settingsFile))
           + ", four hexadecimal digits each, separated by commas";
}

}  // namespace skorvalin::cli
