/*
 * Turns the [USB] section of an INI file into a UsbSettings and words what could not be used.
 * LoadUsbSettings reads the bytes and hands them to ReadUsbSettings, which gives the two values it
 * finds to a reader each. A value that is refused goes into Ignored while the rest still counts,
 * and SettingsDiagnostics builds its messages from that list, ReadError and VendorIds.
 */
#include "UsbSettings.h"

#include "ExecutableDirectory.h"
#include "Number.h"
#include "catalogue/IniReader.h"
#include "SystemFile.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>

namespace skorvalin {

namespace {

void ReadVendorIds(std::string_view list, UsbSettings& settings)
{
    // Each pass takes one item off the front. After the last comma the list has to be emptied
    // explicitly: npos + 1 wraps to 0, so substr would return the same list again and the loop
    // would never end.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item.empty())
            continue;
        // As lsusb shows an ID, or as it is written in code.
        const bool prefixed = item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X');
        const auto id = ReadHexDigits(prefixed ? item.substr(2) : item, 4);
        if (!id) {
            // NoVendorIdText and IgnoredSetting::Text recognise a refused ID by this exact key.
            settings.Ignored.push_back({"VendorIDs", std::string(item)});
            continue;
        }
        if (std::find(settings.VendorIds.begin(), settings.VendorIds.end(), *id) == settings.VendorIds.end())
            settings.VendorIds.push_back(std::uint16_t(*id));
    }
}

void ReadTimeout(std::string_view text, UsbSettings& settings)
{
    // libusb takes 0 as "wait for ever", which would freeze the window on a silent device.
    const auto timeout = ReadNumber(text, NumberForm::Decimal, 1, kMaxTimeoutMs);
    // A refused timeout leaves TimeoutMs at its default, which SettingsDiagnostics then reports as
    // the value used.
    if (!timeout) {
        settings.Ignored.push_back({"TimeoutMs", std::string(text)});
        return;
    }
    settings.TimeoutMs = static_cast<unsigned int>(*timeout);
}

}  // namespace

std::string IgnoredSetting::Text() const
{
    if (Key == "VendorIDs")
        return Concat("not a vendor ID: ", Echo(Value));
    return Concat(Key, "=", Echo(Value), " is not 1 to ", std::to_string(kMaxTimeoutMs), " milliseconds");
}

UsbSettings ReadUsbSettings(const IniFile& file)
{
    UsbSettings settings;
    const IniSection* section = file.FindSection("USB");
    if (!section)
        return settings;
    if (const auto vendorIds = file.FindKey(*section, "VendorIDs"))
        ReadVendorIds(vendorIds->Value, settings);
    // An empty "TimeoutMs=" counts as not set: the default stays and nothing is reported.
    if (const auto timeout = file.FindKey(*section, "TimeoutMs"); timeout && !timeout->Value.empty())
        ReadTimeout(timeout->Value, settings);
    return settings;
}

UsbSettings LoadUsbSettings(const std::filesystem::path& file)
{
    std::string bytes;
    const int error = ReadSystemFile(file, kMaxUsbSettingsFileSize, bytes);
    if (error == ENOENT)
        return {};
    if (error) {
        UsbSettings unreadable;
        unreadable.ReadError = error;
        return unreadable;
    }
    // The parsed file is gone after this statement, so the settings hold copies of its texts, not
    // views.
    return ReadUsbSettings(IniFile::Parse(std::move(bytes)));
}

std::string NoVendorIdText(const UsbSettings& settings)
{
    const bool ignoredIds = std::any_of(settings.Ignored.begin(), settings.Ignored.end(),
                                        [](const IgnoredSetting& value) { return value.Key == "VendorIDs"; });
    return ignoredIds ? "no usable vendor ID is set" : "no vendor ID is set";
}

std::vector<Diagnostic> SettingsDiagnostics(const UsbSettings& settings, const std::filesystem::path& file)
{
    const std::string quoted = Concat("\"", file.string(), "\"");
    // Returns alone, because VendorIds is empty here too and would add a misleading message that
    // none is set.
    if (settings.ReadError)
        return {{DiagnosticCause::SettingsUnreadable, file,
                 Concat("Cannot read the USB settings file ", quoted, ": ",
                        FileErrorText(settings.ReadError, kMaxUsbSettingsFileSize), "; no device is listed.")}};
    std::vector<Diagnostic> messages;
    if (!settings.Ignored.empty()) {
        std::vector<std::string> ignored;
        for (const IgnoredSetting& value : settings.Ignored) {
            ignored.push_back(value.Text());
            if (value.Key == "TimeoutMs")
                ignored.back() += Concat(", so ", std::to_string(settings.TimeoutMs), " is used");
        }
        messages.push_back({DiagnosticCause::SettingsValuesIgnored, file, Concat(quoted, ": ", ShortList(ignored, "; "), ".")});
    }
    if (settings.VendorIds.empty()) {
        std::string text = Concat(NoVendorIdText(settings), " in ", quoted, ", so no device is listed.");
        // Both wordings of NoVendorIdText start with a small "n", here the start of a sentence; a
        // new wording must do so too.
        text[0] = 'N';
        messages.push_back({DiagnosticCause::NoVendorIds, file, std::move(text)});
    }
    return messages;
}

std::filesystem::path UsbSettingsPath() { return ExecutableDirectory() / kUsbSettingsFileName; }

std::filesystem::path FileToEdit(const std::filesystem::path& file)
{
    std::error_code error;
    // Resolves links in the part of the path that exists, so a file not yet created is no error.
    const auto resolved = std::filesystem::weakly_canonical(file, error);
    return error ? file : resolved;
}

}  // namespace skorvalin
