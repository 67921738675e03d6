/*
 * Builds the advice clauses for faults in the set-up. The functions keep no state; each returns a
 * fixed text or one completed with a path, a product ID, a group or a constant. Several are made
 * from others, such as SetupAccessAdvice and ReplugAdvice, so rewording one of those changes every
 * clause that contains it. Callers add their own words before or after a clause.
 */
#include "SetupAdvice.h"

#include "AccessAdvice.h"
#include "catalogue/Catalogue.h"
#include "NoDevicesAdvice.h"
#include "TVRDEV.h"
#include "Text.h"
#include "UsbSettings.h"

namespace skorvalin {

// AdviseOnNoDevices capitalises this clause and appends ", then ..." to it, so a final full stop
// here would land in the middle of that sentence.
QString VendorIdsAdvice(const std::filesystem::path& settingsFile)
{
    // The path shown is what FileToEdit returns for the settings file, not the argument itself.
    return "set the maker's vendor IDs as VendorIDs in the [USB] section of " + QuotedPath(FileToEdit(settingsFile))
           + ", four hexadecimal digits each, separated by commas";
}

QString MissingSettingsAdvice()
{
    return QStringLiteral("install the package again, or write the file with VendorIDs in its [USB] section");
}

QString ReadableFileAdvice(const std::filesystem::path& file)
{
    return "make it a readable file: sudo chmod a+r " + QuotedPath(file);
}

QString SettingsValuesAdvice()
{
    // The limits 1 and 60000 are plain text here, so they do not follow a change to the accepted
    // range by themselves.
    return QStringLiteral("write each vendor ID as four hexadecimal digits, separated by commas, and TimeoutMs as a "
                          "number of milliseconds from 1 to 60000");
}

QString StaleRuleAdvice(const std::filesystem::path& rule)
{
    // SetupAccessAdvice already contains a ", then", so the semicolon is what marks removing the
    // rule as the alternative to all the steps before it.
    return "set VendorIDs right, then " + SetupAccessAdvice() + "; or remove the rule: sudo rm " + QuotedPath(rule);
}

QString UsbUnreachableAdvice()
{
    return QStringLiteral("make the system's USB reachable here (/dev/bus/usb and /sys/bus/usb; a container needs them "
                          "passed in)");
}

QString DescribeDeviceAdvice(const std::filesystem::path& deviceFile)
{
    return "describe one as a [Device N] section of " + QuotedPath(deviceFile);
}

QString PlugInAdvice() { return QStringLiteral("plug a device in, and check that its vendor ID is one of VendorIDs"); }

QString TooManyDevicesAdvice()
{
    // The number comes from kMaxDevices, so the advice follows that constant.
    return QStringLiteral("unplug devices until at most %1 of the maker's devices are attached").arg(kMaxDevices);
}

QString DeviceFileAdvice()
{
    return QStringLiteral("correct what is ignored; man 5 skorvalin-devices gives every key and how numbers are written");
}

QString UserAccessAdvice() { return SetupAccessAdvice() + QStringLiteral("; the access goes to the user logged in at the machine"); }

QString ReplugAdvice() { return QStringLiteral("unplug it and plug it in again"); }

QString SerialNumberAdvice()
{
    // Starts with ReplugAdvice because trying again comes first; only if that fails is the
    // firmware named as the cause.
    return ReplugAdvice() + QStringLiteral("; if that does not help, its firmware gives no valid serial number, and the "
                                           "programs show \"<error>\" for it");
}

QString MissingCatalogueAdvice()
{
    return "install the package again, or put the catalogue \"" + QString(kCatalogueFileName) + "\" beside the program";
}

QString EmptyCatalogueAdvice()
{
    return QStringLiteral("add a section for each product, named by its product ID in four hexadecimal digits, with the "
                          "product's name as Nom");
}

QString CatalogueEncodingAdvice() { return QStringLiteral("save it as UTF-8 or UTF-16LE"); }

QString UnknownProductAdvice(std::uint32_t productId, const std::filesystem::path& catalogue)
{
    // The ID is padded to four digits, the form EmptyCatalogueAdvice asks for: product 0x2f gives
    // the section [002F].
    return "add a [" + UpperHex(productId, 4) + "] section with the product's name as Nom to " + QuotedPath(catalogue);
}

QString ServiceAccountAdvice() { return QStringLiteral("install the package again, which makes the account"); }

QString ServiceAccessAdvice(const QString& group)
{
    return SetupAccessAdvice() + "; the rule gives the group " + group + " the devices";
}

}  // namespace skorvalin
