/*
 * Answers the device library's calls from an INI file instead of hardware. The constructor and
 * ClearDevices load the file into one slot per device index, and queries and reads are answered
 * from those slots. A write goes the other way: it reads the file afresh, changes the SpeedMode
 * value, stores the file and only then updates the slot. Results are errno-style codes, with 0 for
 * success.
 */
#include "SimulatedBus.h"

#include "IniReader.h"
#include "SpeedModeProtocol.h"
#include "SystemErrorText.h"
#include "SystemFile.h"
#include "Text.h"

#include <QString>

#include <cerrno>
#include <charconv>
#include <limits>

namespace skorvalin {

namespace {

// Decimal, or hexadecimal after 0x; the whole text must be the number.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max)
{
    int base = 10;
    // from_chars does not accept the prefix itself, so it is cut off first: "0x80" is read as "80"
    // in base 16, giving 128.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number > max)
        return std::nullopt;
    return number;
}

std::optional<int> DeviceIndexOf(std::string_view sectionName)
{
    constexpr std::string_view prefix = "Device";
    if (sectionName.size() <= prefix.size()
        || !EqualsIgnoringAsciiCase(sectionName.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view number = Trim(sectionName.substr(prefix.size()));
    // ParseNumber would take a prefix, but an index must be decimal: "Device 0x3" is no device
    // section, while "Device 3" and "Device 03" both name index 3.
    if (number.starts_with("0x") || number.starts_with("0X"))
        return std::nullopt;
    const auto index = ParseNumber(number, kMaxDevices - 1);
    return index ? std::optional<int>(int(*index)) : std::nullopt;
}

// Reads one device section; on a bad value, says which key in `problem`.
std::optional<SimulatedBus::Device> ReadDevice(const IniFile& file, const IniSection& section,
                                               std::string& problem)
{
    SimulatedBus::Device device;
    bool hasProductId = false;
    bool valid = true;
    auto number = [&](std::string_view key, std::uint64_t max) -> std::optional<std::uint64_t> {
        const auto found = file.FindKey(section, key);
        // A missing key and an empty value both count as not given, which is no error here.
        if (!found || found->Value.empty())
            return std::nullopt;
        auto parsed = ParseNumber(found->Value, max);
        // Only the first bad value is described; later ones leave `problem` alone.
        if (!parsed && valid) {
            problem = "[" + std::string(section.Name) + "] " + std::string(key) + "=" + std::string(found->Value);
            valid = false;
        }
        return parsed;
    };
    constexpr auto k32 = std::numeric_limits<std::uint32_t>::max();
    // The limit passed to each call matches the type stored, so the casts lose nothing:
    // SpeedMode=300 makes the section invalid instead of being cut to 44.
    if (auto value = number("ProductID", k32)) {
        device.ProductId = std::uint32_t(*value);
        hasProductId = true;
    }
    device.SerialNumber = number("SerialNumber", std::numeric_limits<std::uint64_t>::max());
    device.SpeedMode = std::uint8_t(number("SpeedMode", 0xFF).value_or(0));
    // A fault code of 0 is the same as no fault, because the operations test these for non-zero.
    device.FailQueryDeviceInfo = StatusCode(number("FailQueryDeviceInfo", k32).value_or(0));
    device.FailSerialNumber = StatusCode(number("FailSerialNumber", k32).value_or(0));
    device.FailRead = StatusCode(number("FailRead", k32).value_or(0));
    device.FailWrite = StatusCode(number("FailWrite", k32).value_or(0));
    device.IgnoreWrite = number("IgnoreWrite", 1).value_or(0) != 0;
    // Skipped when a value was already refused, so that a malformed ProductID is reported as such
    // and not as missing.
    if (valid && !hasProductId) {
        problem = "[" + std::string(section.Name) + "] has no ProductID";
        valid = false;
    }
    return valid ? std::optional(device) : std::nullopt;
}

// The line break found at `pos`, so that an inserted line matches its neighbours; a header that
// ends the text without a break gets "\n".
std::string LineBreakAt(std::string_view text, std::size_t pos)
{
    if (text.substr(pos).starts_with("\r\n"))
        return "\r\n";
    if (text.substr(pos).starts_with("\r"))
        return "\r";
    return "\n";
}

}  // namespace

// Entries hold positions in file.Sections(), or kNoSection for an index that no section names. A
// later section for the same index is passed over, even when the first one turns out to have bad
// values.
std::array<std::size_t, kMaxDevices> DeviceSections(const IniFile& file)
{
    std::array<std::size_t, kMaxDevices> sections;
    sections.fill(kNoSection);
    const auto& all = file.Sections();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (const auto index = DeviceIndexOf(all[i].Name); index && sections[*index] == kNoSection)
            sections[*index] = i;
    return sections;
}

SimulatedBus::SimulatedBus(std::filesystem::path deviceFile, DiagnosticSink diagnostics)
    : DeviceFile(std::move(deviceFile)), Diagnostics(std::move(diagnostics))
{
    // Reported before loading, so that this message precedes any about the file's contents.
    Report(DiagnosticCause::Simulated, "The devices are simulated from \"" + DeviceFile.string()
                                           + "\" (TVRDEV_SIMULATE), not found on the USB.");
    Load();
}

void SimulatedBus::Report(DiagnosticCause cause, std::string text) const
{
    if (Diagnostics)
        Diagnostics({cause, DeviceFile, std::move(text)});
}

DeviceFileContents ReadDeviceFile(std::string bytes)
{
    const IniFile file = IniFile::Parse(std::move(bytes));
    const auto sections = DeviceSections(file);
    DeviceFileContents contents;
    for (int index = 0; index < kMaxDevices; ++index) {
        if (sections[index] == kNoSection)
            continue;
        std::string problem;
        contents.Devices[index] = ReadDevice(file, file.Sections()[sections[index]], problem);
        // The count rises for each refused section, but the text is kept only while it was still
        // 0. Sections are visited by device index, so "first" means the lowest index, not the
        // earliest in the file.
        if (!contents.Devices[index] && contents.Ignored++ == 0)
            contents.FirstProblem = std::move(problem);
    }
    return contents;
}

void SimulatedBus::Load()
{
    // Emptied before reading, so that an unreadable file leaves no devices from an earlier load
    // behind.
    Slots = {};
    std::string bytes;
    if (const int error = ReadSystemFile(DeviceFile, bytes)) {
        Report(DiagnosticCause::DeviceFileUnreadable,
               "Cannot read the simulated device file \"" + DeviceFile.string()
                   + "\": " + SystemErrorText(StatusCode(error)).toStdString() + "; no devices are attached.");
        return;
    }
    const DeviceFileContents contents = ReadDeviceFile(std::move(bytes));
    Slots = contents.Devices;
    if (contents.Ignored > 0)
        Report(DiagnosticCause::DeviceSectionsIgnored,
               DeviceFile.string() + ": " + std::to_string(contents.Ignored)
                   + " device section(s) ignored, the first for " + contents.FirstProblem + ".");
}

// Null for an index out of range or an empty slot. The pointer leads into Slots, so changes made
// through it last until the next Load.
SimulatedBus::Device* SimulatedBus::Find(int deviceIndex)
{
    if (deviceIndex < 0 || deviceIndex >= kMaxDevices || !Slots[deviceIndex])
        return nullptr;
    return &*Slots[deviceIndex];
}

std::uint32_t SimulatedBus::GetDevices()
{
    std::uint32_t mask = 0;
    // Bit n stands for device index n: devices 0 and 3 give 1 + 8 = 9.
    for (int index = 0; index < kMaxDevices; ++index)
        if (Slots[index])
            mask |= std::uint32_t(1) << index;
    return mask;
}

StatusCode SimulatedBus::QueryDeviceInfo(int deviceIndex, std::uint32_t* productId,
                                         std::uint32_t* textSize, char* text, void*, void*)
{
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (!productId)
        return EINVAL;
    // Comes after the argument checks and before any output is stored, so a simulated fault leaves
    // the caller's variables untouched.
    if (device->FailQueryDeviceInfo)
        return device->FailQueryDeviceInfo;
    *productId = device->ProductId;
    StoreDescription("Simulated device " + std::to_string(deviceIndex), textSize, text);
    return 0;
}

StatusCode SimulatedBus::ClearDevices()
{
    Load();
    return 0;
}

StatusCode SimulatedBus::GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber)
{
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (!serialNumber)
        return EINVAL;
    if (device->FailSerialNumber)
        return device->FailSerialNumber;
    // A device without a SerialNumber key differs from one whose number is 0, which succeeds.
    if (!device->SerialNumber)
        return ENODATA;
    *serialNumber = *device->SerialNumber;
    return 0;
}

StatusCode SimulatedBus::GenericVendorRead(int deviceIndex, std::uint8_t request,
                                           std::uint16_t value, std::uint16_t index,
                                           std::uint32_t* dataSize, std::uint8_t* data)
{
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    // A null buffer of size 0 passes here, but a read needs room for one byte and is then refused
    // with EPIPE.
    if (!dataSize || (*dataSize > 0 && !data))
        return EINVAL;
    if (device->FailRead)
        return device->FailRead;
    // The device firmware knows one request; it stalls on anything else.
    if (request != kSpeedModeRequest || value != kSpeedModeValue || index != kSpeedModeIndex
        || *dataSize < 1)
        return EPIPE;
    data[0] = device->SpeedMode;
    *dataSize = 1;
    return 0;
}

StatusCode SimulatedBus::GenericVendorWrite(int deviceIndex, std::uint8_t request,
                                            std::uint16_t value, std::uint16_t index,
                                            std::uint32_t dataSize, const std::uint8_t* data)
{
    Device* device = Find(deviceIndex);
    if (!device)
        return ENODEV;
    if (dataSize > 0 && !data)
        return EINVAL;
    if (device->FailWrite)
        return device->FailWrite;
    // Unlike a read, which accepts a larger buffer and shrinks the size to 1, a write must carry
    // exactly one byte.
    if (request != kSpeedModeRequest || value != kSpeedModeValue || index != kSpeedModeIndex
        || dataSize != 1)
        return EPIPE;
    // Neither file nor slot changes, so the next read still returns the old byte.
    if (device->IgnoreWrite)
        return 0;  // acknowledged, and forgotten
    // The file comes first: if saving fails, the slot keeps its old byte and the caller gets the
    // error.
    if (const StatusCode status = SaveSpeedMode(deviceIndex, data[0]))
        return status;
    device->SpeedMode = data[0];
    return 0;
}

// Rewrites only the device's SpeedMode value, in the file as it is now, so
// that edits made since it was read are kept.
StatusCode SimulatedBus::SaveSpeedMode(int deviceIndex, std::uint8_t speedMode)
{
    std::string bytes;
    if (const int error = ReadSystemFile(DeviceFile, bytes))
        return StatusCode(error);
    const IniFile file = IniFile::Parse(std::move(bytes));
    // Looked up again because sections may have moved since loading. GenericVendorWrite has
    // already checked the index through Find.
    const std::size_t sectionIndex = DeviceSections(file)[deviceIndex];
    if (sectionIndex == kNoSection)
        return ENODEV;  // the device was taken out of the file
    const IniSection& section = file.Sections()[sectionIndex];

    // Edited as a copy, since the section and its keys point into the text that `file` owns.
    std::string text(file.Text());
    const std::string newValue = "0x" + UpperHex(speedMode, 2).toStdString();
    // The replaced span includes any quotes, so "0" in quotes becomes a bare 0x80. Without the
    // key, a line is added below the header. BodyBegin lies before the header's line break, so the
    // new text starts with a break and the old one ends it: "[Device 3]", CR LF, "ProductID=1"
    // gains "SpeedMode=0x80" between the two lines.
    if (const auto key = file.FindKey(section, "SpeedMode"))
        text.replace(key->ValueBegin, key->ValueEnd - key->ValueBegin, newValue);
    else
        text.insert(section.BodyBegin, LineBreakAt(text, section.BodyBegin) + "SpeedMode=" + newValue);

    // Text() is UTF-8 without a byte-order mark, so the stored form has to be restored before
    // writing.
    switch (file.Encoding()) {
    case IniEncoding::EightBit:
        break;
    case IniEncoding::Utf8WithMark:
        text.insert(0, "\xEF\xBB\xBF");
        break;
    case IniEncoding::Utf16Le: {
        const QString unicode = QString::fromStdString(text);
        std::string encoded = "\xFF\xFE";
        // Goes by UTF-16 units, low byte first: "A" becomes 41 00, and a character beyond U+FFFF
        // is written as its two surrogates.
        for (const QChar unit : unicode) {
            encoded.push_back(char(unit.unicode() & 0xFF));
            encoded.push_back(char(unit.unicode() >> 8));
        }
        text = std::move(encoded);
        break;
    }
    case IniEncoding::Utf16Be:
        return ENODEV;  // such a file lists no devices at all
    }
    return StatusCode(ReplaceFileAtomically(DeviceFile, text));
}

}  // namespace skorvalin
