#include "DeviceList.h"

#include "Text.h"

namespace skorvalin {

namespace {

QString UnknownProduct(std::uint32_t productId) { return QStringLiteral("Unknown PID [%1]").arg(UpperHex(productId, 4)); }

// "<product> (Device #<index>)", with "/SN: <serial>" before the bracket closes when asked.
QString Label(const ListedDevice& device, bool withSerial)
{
    QString serial;
    if (withSerial && device.Serial)
        serial = QStringLiteral("/SN: ")
                 + SerialText(device.Serial->Status == 0 ? std::optional(device.Serial->SerialNumber) : std::nullopt);
    // One multi-argument arg() call: a name holding "%2" must stay as it is.
    return QStringLiteral("%1 (Device #%2%3)").arg(ProductText(device), QString::number(device.Entry.DeviceIndex), serial);
}

}  // namespace

const TKnownPIDData* FindProduct(const std::vector<TKnownPIDData>& known, std::uint32_t pid)
{
    for (auto product = known.rbegin(); product != known.rend(); ++product)
        if (((std::uint32_t(product->PID) ^ (pid & 0xFFFF)) & 0x7FFF) == 0)
            return &*product;
    return nullptr;
}

QString SerialText(std::optional<std::uint64_t> serialNumber)
{
    if (!serialNumber)
        return QStringLiteral("<error>");
    QString text = UpperHex(*serialNumber, 16);
    for (int at : {12, 8, 4})
        text.insert(at, u' ');
    return text;
}

QString ProductText(std::uint32_t productId, const std::optional<QString>& catalogueName)
{
    if (catalogueName)
        return *catalogueName;
    return productId == kBlankDevicePID ? QStringLiteral("Blank Device") : UnknownProduct(productId);
}

QString ProductText(const ListedDevice& device)
{
    // What a failed query left in the entry is no product ID of a blank device.
    if (!device.ProductIdKnown() && !device.ProductName)
        return UnknownProduct(device.Entry.PID);
    return ProductText(device.Entry.PID, device.ProductName);
}

QString DeviceLine(const ListedDevice& device) { return Label(device, device.ProductName.has_value()); }

QString DeviceLabel(const ListedDevice& device) { return Label(device, true); }

SerialReading ReadSerialNumber(DeviceLibrary& library, std::int32_t deviceIndex)
{
    SerialReading reading;
    reading.Status = library.GetDeviceSerialNumber(deviceIndex, &reading.SerialNumber);
    return reading;
}

const SerialReading& EnsureSerial(DeviceLibrary& library, ListedDevice& device)
{
    if (!device.Serial)
        device.Serial = ReadSerialNumber(library, device.Entry.DeviceIndex);
    return *device.Serial;
}

DeviceLocation LocateDevice(DeviceLibrary& library, std::int32_t deviceIndex)
{
    std::uint32_t productId = 0;
    std::uint32_t size = kDescriptionSize;
    char text[kDescriptionSize] = {};
    DeviceLocation location;
    location.Status = library.QueryDeviceInfo(deviceIndex, &productId, &size, text, nullptr, nullptr);
    if (location.Status == 0)
        location.Text = QString::fromUtf8(text);
    return location;
}

DeviceIdentity IdentityOf(DeviceLibrary& library, const ListedDevice& device)
{
    DeviceIdentity identity;
    if (device.ProductIdKnown())
        identity.ProductId = device.Entry.PID;
    if (device.Serial && device.Serial->Status == 0)
        identity.SerialNumber = device.Serial->SerialNumber;
    else
        identity.Location = LocateDevice(library, device.Entry.DeviceIndex).Text;
    return identity;
}

DeviceTurnover CompareScans(const std::vector<DeviceIdentity>& before, const std::vector<DeviceIdentity>& after)
{
    DeviceTurnover turnover;
    // At most 32 devices a scan: each device of the later scan takes the
    // first equal device of the earlier one that no other has taken, so
    // that twins count as two.
    std::vector<bool> stayed(before.size(), false);
    for (std::size_t now = 0; now < after.size(); ++now) {
        std::size_t then = 0;
        while (then < before.size() && (stayed[then] || !(before[then] == after[now])))
            ++then;
        if (then == before.size())
            turnover.Arrived.push_back(now);
        else
            stayed[then] = true;
    }
    for (std::size_t then = 0; then < before.size(); ++then)
        if (!stayed[then])
            turnover.Left.push_back(then);
    return turnover;
}

ListedDevice DescribeDevice(DeviceLibrary& library, const std::vector<TKnownPIDData>& known,
                            const TDeviceEntry& entry, StatusCode queryStatus)
{
    ListedDevice device{entry, queryStatus, {}, {}};
    if (!device.ProductIdKnown())
        return device;
    if (const TKnownPIDData* product = FindProduct(known, entry.PID)) {
        device.ProductName = FromUtf8(product->Name);
        device.Serial = ReadSerialNumber(library, entry.DeviceIndex);
    }
    return device;
}

std::vector<ListedDevice> DetectDevices(DeviceLibrary& library, const std::vector<TKnownPIDData>& known)
{
    const std::uint32_t mask = library.GetDevices();
    std::vector<ListedDevice> found;
    for (std::int32_t index = 0; index < kMaxDevices; ++index) {
        if ((mask & (std::uint32_t(1) << index)) == 0)
            continue;
        // Each query starts from a cleared entry, so a failed query never
        // carries the previous device's product ID over.
        TDeviceEntry entry{0, index};
        const StatusCode status = library.QueryDeviceInfo(index, &entry.PID, nullptr, nullptr, nullptr, nullptr);
        found.push_back(DescribeDevice(library, known, entry, status));
    }
    return found;
}

void ForgetDevices(DeviceLibrary& library)
{
    library.ClearDevices();
    // The descriptions are not used: the maker's library expects the queries.
    for (int index = 0; index < kMaxDevices; ++index)
        LocateDevice(library, index);
}

}  // namespace skorvalin
