#include "DoctorChecks.h"

#include "DoctorService.h"

#include "AccessAdvice.h"
#include "AccessRule.h"
#include "catalogue/Catalogue.h"
#include "DeviceList.h"
#include "NoDevicesAdvice.h"
#include "SetupAdvice.h"
#include "SpeedMode.h"
#include "SystemErrorText.h"
#include "SystemFile.h"
#include "Text.h"
#include "UsbSettings.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace skorvalin::cli {

namespace {

QString ProductIdText(std::uint32_t productId) { return QStringLiteral("product %1").arg(UpperHex(productId, 4)); }

class Checks {
public:
    explicit Checks(const DoctorPlaces& places) : Places(places) {}

    std::vector<CheckResult> Run()
    {
        if (Simulated()) {
            // The simulated bus reads no USB settings, and no rule or service concerns its devices.
            const QString why = "the devices are simulated from " + QuotedPath(*Places.Backend.DeviceFile)
                                + ", which TVRDEV_SIMULATE names, so the USB is not looked at";
            for (const char* check : {"settings", "vendor-ids", "udev-rule"})
                Skip(check, why);
        } else {
            CheckSettings();
            CheckRule();
        }
        LoadProducts();
        // The devices as the programs see them: through the device library,
        // with its own enumeration, vendor-ID filter and requests.
        if (OpenLibrary()) {
            std::vector<ListedDevice> devices = DetectDevices(*Library, Known);
            // Named as set-speed names them: with the serial number, whatever the product.
            for (ListedDevice& device : devices) {
                EnsureSerial(*Library, device);
                Names.push_back(DeviceLabel(device));
            }
            CheckDevices(devices);
            CheckEachDevice(devices);
            CheckCatalogue(devices);
            CheckService(devices);
        } else {
            CheckCatalogue({});
        }
        CheckSimulation();
        return std::move(Results);
    }

private:
    bool Simulated() const { return Places.Backend.DeviceFile.has_value(); }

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
        const auto file = FileToEdit(Places.Backend.UsbSettings);
        Settings = LoadUsbSettings(Places.Backend.UsbSettings);
        std::error_code missing;
        if (!std::filesystem::exists(Places.Backend.UsbSettings, missing)) {
            Fail("settings", QuotedPath(file) + " is missing", MissingSettingsAdvice());
        } else if (Settings.ReadError) {
            Fail("settings",
                 QuotedPath(file) + " cannot be read: "
                     + QString::fromStdString(FileErrorText(Settings.ReadError, kMaxUsbSettingsFileSize)),
                 ReadableFileAdvice(file));
        } else if (!Settings.Ignored.empty()) {
            std::vector<std::string> ignored;
            for (const IgnoredSetting& value : Settings.Ignored)
                ignored.push_back(value.Text());
            Fail("settings", QuotedPath(file) + ": " + QString::fromStdString(ShortList(ignored, "; ")),
                 SettingsValuesAdvice());
        } else {
            Pass("settings", QuotedPath(file) + " is readable and its values are usable");
        }
        if (Settings.VendorIds.empty())
            Fail("vendor-ids", QString::fromStdString(NoVendorIdText(Settings)),
                 VendorIdsAdvice(Places.Backend.UsbSettings) + AttachedUsbDevices());
        else
            Pass("vendor-ids", "VendorIDs: " + VendorIdList(Settings.VendorIds));
    }

    // "; the USB devices attached now, as vendor:product: ...", so that no
    // other tool is needed to find the maker's IDs; empty when none can be listed.
    QString AttachedUsbDevices() const
    {
        const UsbInventory inventory = ListUsbDevices();
        QStringList devices;
        for (const AttachedUsbDevice& device : inventory.Devices)
            devices << QStringLiteral("%1:%2 (%3)")
                           .arg(VendorIdList({device.VendorId}), VendorIdList({device.ProductId}),
                                QString::fromStdString(device.Location));
        if (inventory.Status != 0)
            return "; the USB devices cannot be listed here: " + FailureText(inventory.Status);
        if (devices.isEmpty())
            return QStringLiteral("; no USB device is attached now");
        return "; the USB devices attached now, as vendor:product: " + devices.join(", ");
    }

    // The installed rule against the one setup-access would write for today's settings.
    void CheckRule()
    {
        const QString rule = QuotedPath(Places.RuleFile);
        std::string text;
        const int readable = ReadSystemFile(Places.RuleFile, kMaxAccessRuleFileSize, text);
        const RuleDifference difference = CompareAccessRule(readable == 0 ? text : std::string(), Settings.VendorIds);
        if (Settings.VendorIds.empty()) {
            // A rule written for IDs that the settings no longer name still gives access to them.
            if (!difference.NoLongerNamed.empty())
                return Fail("udev-rule", rule + " gives access to " + VendorIdList(difference.NoLongerNamed)
                                             + ", which the settings do not name",
                            StaleRuleAdvice(Places.RuleFile));
            return Skip("udev-rule", "there is no vendor ID to give access to");
        }
        if (readable == ENOENT)
            return Fail("udev-rule", rule + " is missing", SetupAccessAdvice());
        else if (readable != 0)
            return Fail("udev-rule",
                        rule + " cannot be read: " + QString::fromStdString(FileErrorText(readable, kMaxAccessRuleFileSize)),
                        SetupAccessAdvice());
        const QString group = QString::fromLatin1(AccessGroup().data(), qsizetype(AccessGroup().size()));
        if (difference.None())
            return Pass("udev-rule", rule + " gives access to " + VendorIdList(Settings.VendorIds)
                                         + ", to the user at the machine and the group " + group);
        QStringList differs;
        if (!difference.Missing.empty())
            differs << "no line for " + VendorIdList(difference.Missing);
        if (!difference.NoLongerNamed.empty())
            differs << "a line for " + VendorIdList(difference.NoLongerNamed) + ", which the settings no longer name";
        if (!difference.OtherAccess.empty())
            differs << "a line for " + VendorIdList(difference.OtherAccess) + " without the group " + group
                           + " and mode 0660 that setup-access gives";
        if (!difference.OtherLines.empty())
            differs << QStringLiteral("%1 line(s) that setup-access does not write, the first at line %2")
                           .arg(difference.OtherLines.size())
                           .arg(difference.OtherLines.front());
        Fail("udev-rule", rule + " is not the rule for VendorIDs " + VendorIdList(Settings.VendorIds) + ": it has "
                              + differs.join(", and "),
             SetupAccessAdvice());
    }

    void LoadProducts()
    {
        const LoadedCatalogue loaded = LoadCatalogue(Places.CatalogueFile);
        Known = loaded.Products;
        CatalogueError = loaded.ReadError;
    }

    // The device library as the programs open it; false when it is not opened
    // because no USB device would be looked at.
    bool OpenLibrary()
    {
        if (!Simulated() && Settings.VendorIds.empty()) {
            Skip("devices", "without vendor IDs no USB device is looked at");
            return false;
        }
        Library = OpenDeviceLibraryOn(Places.Backend, [this](const Diagnostic& diagnostic) { Messages.Take(diagnostic); });
        return true;
    }

    // The library's messages of these causes, one sentence after the other.
    QString MessagesOf(std::initializer_list<DiagnosticCause> causes) const
    {
        QStringList texts;
        for (const Diagnostic& diagnostic : Messages.Current())
            if (std::find(causes.begin(), causes.end(), diagnostic.Cause) != causes.end())
                texts << QString::fromStdString(diagnostic.Text);
        return texts.join(' ');
    }

    void CheckDevices(const std::vector<ListedDevice>& devices)
    {
        const bool simulated = Simulated();
        if (Messages.Has(DiagnosticCause::UsbUnavailable))
            return Fail("devices", MessagesOf({DiagnosticCause::UsbUnavailable}), UsbUnreachableAdvice());
        if (simulated)
            CheckDeviceFile();
        if (devices.empty() && simulated) {
            const QString messages = MessagesOf({DiagnosticCause::DeviceFileUnreadable});
            return Fail("devices", "no device on the simulated bus" + (messages.isEmpty() ? QString() : ": " + messages),
                        DescribeDeviceAdvice(*Places.Backend.DeviceFile));
        }
        if (devices.empty())
            return Fail("devices", "no USB device with vendor ID " + VendorIdList(Settings.VendorIds) + " is attached",
                        PlugInAdvice() + AttachedUsbDevices());
        if (Messages.Has(DiagnosticCause::TooManyDevices))
            return Fail("devices", MessagesOf({DiagnosticCause::TooManyDevices}), TooManyDevicesAdvice());
        QStringList found;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const DeviceLocation location = LocateDevice(*Library, devices[i].Entry.DeviceIndex);
            found << (location.Text.isEmpty() ? Names[i] : Names[i] + " at " + location.Text);
        }
        Pass("devices", QStringLiteral("%1 %2: %3").arg(devices.size()).arg(simulated ? "simulated" : "attached",
                                                                            found.join(", ")));
    }

    // What the simulated bus leaves out of its file, a mistyped fault switch among them.
    void CheckDeviceFile()
    {
        const QString file = QuotedPath(*Places.Backend.DeviceFile);
        if (Messages.Has(DiagnosticCause::DeviceFileUnreadable))
            return Skip("device-file", file + " cannot be read");
        if (Messages.Has(DiagnosticCause::DeviceFileIgnored))
            return Fail("device-file", MessagesOf({DiagnosticCause::DeviceFileIgnored}), DeviceFileAdvice());
        Pass("device-file", file + ": every device section and key is used");
    }

    // Each device as the programs use it: its speed mode read, its serial number read.
    void CheckEachDevice(std::vector<ListedDevice>& devices)
    {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            ListedDevice& device = devices[i];
            const QString& name = Names[i];
            const SpeedModeReading reading = ReadSpeedMode(*Library, device.Entry.DeviceIndex);
            if (reading.Status == 0)
                Pass("open", name + " can be used: its speed mode is " + SpeedModeText(reading.SpeedMode), name);
            else if (IsAccessDenied(reading.Status))
                Fail("open", name + " cannot be used: " + FailureText(reading.Status),
                     Simulated() ? AccessAdvice(Messages.Current()) : UserAccessAdvice(),
                     name);
            else
                Fail("open", name + " cannot be used: " + FailureText(reading.Status), ReplugAdvice(), name);
            if (reading.Status != 0) {
                Skip("serial", name + " could not be used", name);
                continue;
            }
            const SerialReading& serial = EnsureSerial(*Library, device);
            if (serial.Status != 0)
                Fail("serial", "the serial number of " + name + " cannot be read: " + FailureText(serial.Status),
                     SerialNumberAdvice(), name);
            else
                Pass("serial", name + " has serial number " + SerialText(serial.SerialNumber), name);
        }
    }

    void CheckCatalogue(const std::vector<ListedDevice>& devices)
    {
        const auto file = FileToEdit(Places.CatalogueFile);
        std::error_code missing;
        if (!std::filesystem::exists(Places.CatalogueFile, missing)) {
            Fail("catalogue", QuotedPath(file) + " is missing", MissingCatalogueAdvice());
        } else if (CatalogueError == kEncodingNotRead) {
            Fail("catalogue",
                 QuotedPath(file) + " cannot be read: "
                     + QString::fromStdString(FileErrorText(CatalogueError, kMaxCatalogueFileSize)),
                 CatalogueEncodingAdvice());
        } else if (CatalogueError != 0) {
            Fail("catalogue",
                 QuotedPath(file) + " cannot be read: "
                     + QString::fromStdString(FileErrorText(CatalogueError, kMaxCatalogueFileSize)),
                 ReadableFileAdvice(file));
        } else if (Known.empty()) {
            Fail("catalogue", QuotedPath(file) + " holds no product", EmptyCatalogueAdvice());
        } else {
            Pass("catalogue", QuotedPath(file) + QStringLiteral(" holds %1 products").arg(Known.size()));
        }
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const ListedDevice& device = devices[i];
            const QString& name = Names[i];
            if (!device.ProductIdKnown())
                Fail("product", "the product ID of " + name + " cannot be queried: " + FailureText(device.QueryStatus),
                     ReplugAdvice(), name);
            else if (device.ProductName)
                Pass("product", name + " is " + ProductIdText(device.Entry.PID) + " in the catalogue", name);
            else if (Known.empty())
                Skip("product", "no catalogue to look " + ProductIdText(device.Entry.PID) + " up in", name);
            else if (device.Entry.PID == kBlankDevicePID)
                Pass("product", name + " is " + ProductIdText(device.Entry.PID) + ", a blank device, listed as such", name);
            else
                Fail("product", name + ": the catalogue does not know " + ProductIdText(device.Entry.PID),
                     UnknownProductAdvice(device.Entry.PID, file), name);
        }
    }

    void CheckService(const std::vector<ListedDevice>& devices)
    {
        if (!Simulated() && !Settings.VendorIds.empty())
            for (CheckResult& result : CheckWatchService(Places, *Library, devices))
                Results.push_back(std::move(result));
    }

    // Simulated devices are a choice, made for a demonstration or a test, not a fault.
    void CheckSimulation()
    {
        if (Simulated())
            Pass("simulated-bus", "in use: TVRDEV_SIMULATE names " + QuotedPath(*Places.Backend.DeviceFile)
                                      + ", and the programs show the devices it describes, not the USB's");
        else
            Pass("simulated-bus", "not in use: the devices come from the USB");
    }

    const DoctorPlaces& Places;
    UsbSettings Settings;
    std::vector<TKnownPIDData> Known;
    int CatalogueError = 0;
    DiagnosticCollector Messages;
    std::unique_ptr<DeviceLibrary> Library;
    std::vector<QString> Names;  // each device's label, as discovery found it
    std::vector<CheckResult> Results;
};

}  // namespace

DoctorPlaces InstalledPlaces()
{
    return {ChosenBackend(), CataloguePath(), AccessRuleFile(), "/etc/systemd/system", std::string(AccessGroup())};
}

std::vector<CheckResult> RunChecks(const DoctorPlaces& places) { return Checks(places).Run(); }

}  // namespace skorvalin::cli
