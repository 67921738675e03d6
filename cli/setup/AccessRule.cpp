#include "AccessRule.h"

#include "Number.h"
#include "Text.h"

#include <QStringList>

#include <algorithm>

namespace skorvalin::cli {

namespace {

// Each vendor ID's line is these two around the ID's four digits.
constexpr std::string_view kLineStart = "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"";
constexpr std::string_view kLineEnd = "\", TAG+=\"uaccess\", GROUP=\"" SKORVALIN_ACCESS_GROUP "\", MODE=\"0660\"";

std::string VendorIdText(std::uint16_t vendorId) { return UpperHex(vendorId, 4).toLower().toStdString(); }

bool Holds(const std::vector<std::uint16_t>& ids, std::uint16_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

std::filesystem::path AccessRuleFile() { return SKORVALIN_ACCESS_RULE; }

std::string_view AccessGroup() { return SKORVALIN_ACCESS_GROUP; }

std::string AccessRuleText(const std::vector<std::uint16_t>& vendorIds)
{
    std::string text =
        "# Written by \"skorvalin-cli setup-access\" from VendorIDs in TVRDEV.ini: run it\n"
        "# again after changing them. Lets the user logged in at the machine, and the\n"
        "# members of group " SKORVALIN_ACCESS_GROUP ", use the maker's USB devices; sorts before\n"
        "# 73-seat-late.rules, which grants the user's access.\n";
    for (const std::uint16_t vendorId : vendorIds)
        text += Concat(kLineStart, VendorIdText(vendorId), kLineEnd, "\n");
    return text;
}

RuleDifference CompareAccessRule(std::string_view installed, const std::vector<std::uint16_t>& vendorIds)
{
    RuleDifference difference;
    std::vector<std::uint16_t> named;  // by a line of the rule, whatever access it gives
    for (int number = 1; !installed.empty(); ++number) {
        const std::size_t end = installed.find('\n');
        const std::string_view line = Trim(installed.substr(0, end), " \t\r");
        installed = end == std::string_view::npos ? std::string_view() : installed.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const auto id = line.starts_with(kLineStart) ? ReadHexDigits(line.substr(kLineStart.size(), 4), 4) : std::nullopt;
        const std::string_view rest = id ? line.substr(kLineStart.size() + 4) : std::string_view();
        if (!id || !rest.starts_with('"')) {
            difference.OtherLines.push_back(number);
            continue;
        }
        named.push_back(std::uint16_t(*id));
        if (rest == kLineEnd)
            difference.Granted.push_back(std::uint16_t(*id));
        else
            difference.OtherAccess.push_back(std::uint16_t(*id));
    }
    for (const std::uint16_t id : vendorIds)
        if (!Holds(named, id))
            difference.Missing.push_back(id);
    for (const std::uint16_t id : named)
        if (!Holds(vendorIds, id) && !Holds(difference.NoLongerNamed, id))
            difference.NoLongerNamed.push_back(id);
    return difference;
}

QString VendorIdList(const std::vector<std::uint16_t>& vendorIds)
{
    QStringList texts;
    for (const std::uint16_t vendorId : vendorIds)
        texts << QString::fromStdString(VendorIdText(vendorId));
    return texts.join(QStringLiteral(", "));
}

}  // namespace skorvalin::cli
