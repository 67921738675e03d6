#include "DeviceList.h"

#include "Text.h"

namespace skorvalin {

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

QString ProductLine(const QString& name, std::int32_t deviceIndex, std::optional<std::uint64_t> serialNumber)
{
    // One multi-argument arg() call: a name holding "%2" must stay as it is.
    return QStringLiteral("%1 (Device #%2/SN: %3)")
        .arg(name, QString::number(deviceIndex), SerialText(serialNumber));
}

QString BlankDeviceLine(std::int32_t deviceIndex)
{
    return QStringLiteral("Blank Device (Device #%1)").arg(deviceIndex);
}

QString UnknownProductLine(std::uint32_t pid, std::int32_t deviceIndex)
{
    return QStringLiteral("Unknown PID [%1] (Device #%2)").arg(UpperHex(pid, 4), QString::number(deviceIndex));
}

SerialReading ReadSerialNumber(DeviceLibrary& library, std::int32_t deviceIndex)
{
    SerialReading reading;
    reading.Status = library.GetDeviceSerialNumber(deviceIndex, &reading.SerialNumber);
    return reading;
}

ListedDevice DescribeDevice(DeviceLibrary& library, const std::vector<TKnownPIDData>& known,
                            const TDeviceEntry& entry, bool productIdKnown)
{
    ListedDevice device{entry, {}, {}, {}};
    const TKnownPIDData* product = productIdKnown ? FindProduct(known, entry.PID) : nullptr;
    if (product) {
        // Decoded here, for the one product shown, not when the catalogue was read.
        device.ProductName = product->Name();
        device.Serial = ReadSerialNumber(library, entry.DeviceIndex);
        device.Line = ProductLine(*device.ProductName, entry.DeviceIndex,
                                  device.Serial->Status == 0 ? std::optional(device.Serial->SerialNumber)
                                                             : std::nullopt);
    } else if (productIdKnown && entry.PID == kBlankDevicePID) {
        device.Line = BlankDeviceLine(entry.DeviceIndex);
    } else {
        device.Line = UnknownProductLine(entry.PID, entry.DeviceIndex);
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
        found.push_back(DescribeDevice(library, known, entry, status == 0));
    }
    return found;
}

void ForgetDevices(DeviceLibrary& library)
{
    constexpr std::uint32_t kDescriptionSize = 260;
    library.ClearDevices();
    for (int index = 0; index < kMaxDevices; ++index) {
        std::uint32_t pid = 0;
        std::uint32_t size = kDescriptionSize;
        char description[kDescriptionSize] = {};
        library.QueryDeviceInfo(index, &pid, &size, description, nullptr, nullptr);
    }
}

}  // namespace skorvalin
