#include "simulated/SimulatedBusFile.h"

#include "Number.h"
#include "catalogue/IniReader.h"
#include "Text.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace skorvalin {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t kUtf16MarkSize = 2;
constexpr std::size_t kUtf16UnitSize = 2;

// The decimal number of a "Device N" section, however large, so that an
// index out of range can be named; none for any other section.
std::optional<std::uint64_t> DeviceNumberOf(std::string_view sectionName)
{
    constexpr std::string_view prefix = "Device";
    if (sectionName.size() <= prefix.size()
        || !EqualsIgnoringAsciiCase(sectionName.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view number = Trim(sectionName.substr(prefix.size()));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    constexpr auto kLargest = std::numeric_limits<std::uint64_t>::max();
    return ReadNumber(number, NumberForm::Decimal, 0, kLargest).value_or(kLargest);
}

// "[Device 2]"
std::string SectionLabel(std::string_view name) { return Concat("[", Echo(name), "]"); }

// Names the first few parts that are ignored and counts the rest; `describe`
// is only asked for those named.
template <typename Describe>
void Ignore(DeviceFileContents& contents, const Describe& describe)
{
    if (contents.Ignored.size() < kEchoItems)
        contents.Ignored.push_back(describe());
    else
        ++contents.MoreIgnored;
}

// A section's keys from one pass over its lines, which may be megabytes:
// the first of each key a device has, in the order of kDeviceKeys, and the
// first `named` keys that no device has, with a count of the rest.
struct SectionKeys {
    std::array<std::optional<IniKey>, std::size(kDeviceKeys)> Known;
    std::vector<IniKey> Unknown;
    std::size_t MoreUnknown = 0;
};

SectionKeys ReadKeys(const IniFile& file, const IniSection& section, std::size_t named)
{
    SectionKeys keys;
    file.ForEachKey(section, [&](const IniKey& key) {
        const auto known = std::find_if(std::begin(kDeviceKeys), std::end(kDeviceKeys),
                                        [&key](std::string_view name) { return EqualsIgnoringAsciiCase(name, key.Name); });
        if (known != std::end(kDeviceKeys)) {
            if (auto& first = keys.Known[std::size_t(known - std::begin(kDeviceKeys))]; !first)
                first = key;
        } else if (keys.Unknown.size() < named) {
            keys.Unknown.push_back(key);
        } else {
            ++keys.MoreUnknown;
        }
        return true;
    });
    return keys;
}

// Reads one device section; when it cannot be used, says why in `problem`.
std::optional<SimulatedDevice> ReadDevice(const SectionKeys& keys, std::string_view sectionName, std::string& problem)
{
    SimulatedDevice device;
    bool hasProductId = false;
    bool valid = true;
    auto number = [&](std::string_view key, std::uint64_t max) -> std::optional<std::uint64_t> {
        const auto index = std::size_t(std::find(std::begin(kDeviceKeys), std::end(kDeviceKeys), key) - std::begin(kDeviceKeys));
        const std::optional<IniKey>& found = keys.Known[index];
        if (!found || found->Value.empty())
            return std::nullopt;
        auto parsed = ReadNumber(found->Value, NumberForm::DecimalOrHex, 0, max);
        if (!parsed && valid) {
            problem = Concat(SectionLabel(sectionName), ", whose ", key, "=", Echo(found->Value), " is not a number from 0 to ",
                             std::to_string(max), " (decimal, or hexadecimal after 0x)");
            valid = false;
        }
        return parsed;
    };
    constexpr auto k32 = std::numeric_limits<std::uint32_t>::max();
    if (auto value = number("ProductID", k32)) {
        device.ProductId = std::uint32_t(*value);
        hasProductId = true;
    }
    device.SerialNumber = number("SerialNumber", std::numeric_limits<std::uint64_t>::max());
    device.SpeedMode = std::uint8_t(number("SpeedMode", 0xFF).value_or(0));
    device.FailQueryDeviceInfo = StatusCode(number("FailQueryDeviceInfo", k32).value_or(0));
    device.FailSerialNumber = StatusCode(number("FailSerialNumber", k32).value_or(0));
    device.FailRead = StatusCode(number("FailRead", k32).value_or(0));
    device.FailWrite = StatusCode(number("FailWrite", k32).value_or(0));
    device.IgnoreWrite = number("IgnoreWrite", 1).value_or(0) != 0;
    if (valid && !hasProductId) {
        problem = Concat(SectionLabel(sectionName), ", which has no ProductID");
        valid = false;
    }
    return valid ? std::optional(device) : std::nullopt;
}

std::string LineBreakAt(std::string_view text, std::size_t pos)
{
    if (text.substr(pos).starts_with("\r\n"))
        return "\r\n";
    if (text.substr(pos).starts_with("\r"))
        return "\r";
    return "\n";
}

// The reader turns each UTF-16 code unit of a UTF-16LE file into text on its
// own (a lone surrogate too, as one replacement character), so a position in
// the text lies as many units into the file as the text before it holds.
// The bytes there are checked before they are replaced: the span and the
// line break or blank after it must be what the text shows.
StatusCode ReplaceInUtf16Le(std::string& bytes, std::string_view text, std::size_t begin, std::size_t end,
                            std::string_view replacement)
{
    const std::size_t byteBegin = kUtf16MarkSize + kUtf16UnitSize * std::size_t(FromUtf8(text.substr(0, begin)).size());
    const std::size_t spanBytes = kUtf16UnitSize * std::size_t(FromUtf8(text.substr(begin, end - begin)).size());
    const QString expected = FromUtf8(text.substr(begin, end - begin + (end < text.size() ? 1 : 0)));
    const std::size_t checkedBytes = kUtf16UnitSize * std::size_t(expected.size());
    if (byteBegin + checkedBytes > bytes.size())
        return EIO;
    QStringDecoder decode(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
    if (QString(decode(QByteArrayView(bytes.data() + byteBegin, qsizetype(checkedBytes)))) != expected)
        return EIO;
    QStringEncoder encode(QStringConverter::Utf16LE);
    const QByteArray encoded = encode(FromUtf8(replacement));
    bytes.replace(byteBegin, spanBytes, encoded.constData(), std::size_t(encoded.size()));
    return 0;
}

// Replaces the text from `begin` to `end` (offsets into file.Text()) in the
// file's own bytes, in the file's own encoding.
StatusCode ReplaceInFile(std::string& bytes, const IniFile& file, std::size_t begin, std::size_t end,
                         std::string_view replacement)
{
    switch (file.Encoding()) {
    case IniEncoding::EightBit:
        bytes.replace(begin, end - begin, replacement);
        return 0;
    case IniEncoding::Utf8WithMark:
        bytes.replace(kUtf8Mark.size() + begin, end - begin, replacement);
        return 0;
    case IniEncoding::Utf16Le:
        return ReplaceInUtf16Le(bytes, file.Text(), begin, end, replacement);
    case IniEncoding::Utf16Be:
        break;
    }
    return ENODEV;  // such a file lists no devices at all
}

}  // namespace

std::array<std::size_t, kMaxDevices> DeviceSections(const IniFile& file)
{
    return file.FirstSections<kMaxDevices>(DeviceNumberOf);
}

DeviceFileContents ReadDeviceFile(std::string_view bytes)
{
    const IniFile file = IniFile::ParseInPlace(bytes);
    const auto sections = DeviceSections(file);
    DeviceFileContents contents;
    if (file.Encoding() == IniEncoding::Utf16Be)
        contents.ReadError = kEncodingNotRead;
    const auto& all = file.Sections();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto number = DeviceNumberOf(all[i].Name);
        const auto header = [&] { return SectionLabel(all[i].Name); };
        if (!number) {
            Ignore(contents, [&] {
                return Concat(header(), ", which names no device (Device 0 to Device ", std::to_string(kMaxDevices - 1), ")");
            });
            continue;
        }
        if (*number >= kMaxDevices) {
            Ignore(contents, [&] { return Concat(header(), ", whose index is above ", std::to_string(kMaxDevices - 1)); });
            continue;
        }
        if (sections[*number] != i) {
            Ignore(contents, [&] { return Concat(header(), ", a second section for device ", std::to_string(*number)); });
            continue;
        }
        const SectionKeys keys = ReadKeys(file, all[i], kEchoItems - std::min(kEchoItems, contents.Ignored.size()));
        std::string problem;
        contents.Devices[*number] = ReadDevice(keys, all[i].Name, problem);
        if (!contents.Devices[*number]) {
            Ignore(contents, [&] { return std::move(problem); });
            continue;
        }
        // A mistyped fault switch would otherwise leave the device working without a word.
        for (const IniKey& key : keys.Unknown)
            Ignore(contents, [&] {
                return Concat(Echo(key.Name), "=", Echo(key.Value), " in ", header(), ", which is no key of a device");
            });
        contents.MoreIgnored += keys.MoreUnknown;
    }
    return contents;
}

std::optional<SimulatedDevice> DeviceInFile(std::string_view bytes, int deviceIndex)
{
    if (deviceIndex < 0 || deviceIndex >= kMaxDevices)
        return std::nullopt;
    const IniFile file = IniFile::ParseInPlace(bytes);
    const std::size_t section = DeviceSections(file)[std::size_t(deviceIndex)];
    if (section == kNoSection)
        return std::nullopt;
    std::string problem;
    return ReadDevice(ReadKeys(file, file.Sections()[section], 0), file.Sections()[section].Name, problem);
}

StatusCode SetSpeedModeInFile(std::string& bytes, int deviceIndex, std::uint8_t speedMode)
{
    if (deviceIndex < 0 || deviceIndex >= kMaxDevices)
        return ENODEV;
    // Read where the bytes are; each replacement is made from text of its own,
    // and `file` is not read once the bytes have changed.
    const IniFile file = IniFile::ParseInPlace(bytes);
    const std::size_t sectionIndex = DeviceSections(file)[std::size_t(deviceIndex)];
    if (sectionIndex == kNoSection)
        return ENODEV;
    const IniSection& section = file.Sections()[sectionIndex];
    const std::string value = "0x" + UpperHex(speedMode, 2).toStdString();
    if (const auto key = file.FindKey(section, "SpeedMode"))
        return ReplaceInFile(bytes, file, key->ValueBegin, key->ValueEnd, value);
    return ReplaceInFile(bytes, file, section.BodyBegin, section.BodyBegin,
                         LineBreakAt(file.Text(), section.BodyBegin) + "SpeedMode=" + value);
}

}  // namespace skorvalin
