#include "AccessRule.h"

#include "HexDigits.h"
#include "Text.h"

#include <QStringList>

namespace skorvalin::cli {

namespace {

constexpr std::string_view kVendorMatch = "ATTR{idVendor}==\"";
constexpr std::string_view kAccessTag = "TAG+=\"uaccess\"";

std::string VendorIdText(std::uint16_t vendorId) { return UpperHex(vendorId, 4).toLower().toStdString(); }

}  // namespace

std::filesystem::path AccessRuleFile() { return SKORVALIN_ACCESS_RULE; }

std::string AccessRuleText(const std::vector<std::uint16_t>& vendorIds)
{
    std::string text =
        "# Written by \"skorvalin-cli setup-access\" from VendorIDs in TVRDEV.ini: run it\n"
        "# again after changing them. Lets the user logged in at the machine use the\n"
        "# maker's USB devices; sorts before 73-seat-late.rules, which grants the access.\n";
    for (const std::uint16_t vendorId : vendorIds) {
        text += "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"";
        text += VendorIdText(vendorId);
        text += "\", TAG+=\"uaccess\"\n";
    }
    return text;
}

std::vector<std::uint16_t> GrantedVendorIds(std::string_view rules)
{
    std::vector<std::uint16_t> granted;
    while (!rules.empty()) {
        const std::size_t end = rules.find('\n');
        const std::string_view line = Trim(rules.substr(0, end));
        rules = end == std::string_view::npos ? std::string_view() : rules.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.find(kAccessTag) == std::string_view::npos)
            continue;
        const std::size_t match = line.find(kVendorMatch);
        if (match == std::string_view::npos)
            continue;
        const std::string_view digits = line.substr(match + kVendorMatch.size(), 5);
        if (digits.size() == 5 && digits.back() == '"')
            if (const auto id = ParseHexDigits(digits.substr(0, 4), 4))
                granted.push_back(std::uint16_t(*id));
    }
    return granted;
}

QString VendorIdList(const std::vector<std::uint16_t>& vendorIds)
{
    QStringList texts;
    for (const std::uint16_t vendorId : vendorIds)
        texts << QString::fromStdString(VendorIdText(vendorId));
    return texts.join(QStringLiteral(", "));
}

}  // namespace skorvalin::cli
