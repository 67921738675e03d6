/*
 * Writes and reads udev rule text that opens USB devices to a local user and a group, by vendor
 * ID. Reading runs in stages: ReadRules cuts the text into lines, RuleKeys cuts a line into items,
 * and the items are folded into one LineAccess per line that names a single vendor ID. The public
 * queries then filter those results. No state is kept between calls, and the parsed pieces are
 * views into the caller's text, so that text must outlive them.
 */
#include "AccessRule.h"

#include "HexDigits.h"
#include "Text.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <optional>

namespace skorvalin::cli {

namespace {

// Read and write for the group in a device node's mode.
constexpr unsigned kGroupReadWrite = 060;

// Lower case because the kernel shows idVendor in lower-case hex and udev compares it as
// case-sensitive text: 0xABCD must be written "abcd" to match.
std::string VendorIdText(std::uint16_t vendorId) { return UpperHex(vendorId, 4).toLower().toStdString(); }

// For text of blanks alone the search gives npos; clamping it to the size yields an empty view,
// where substr(npos) would throw.
std::string_view TrimStart(std::string_view text) { return text.substr(std::min(text.find_first_not_of(kBlanks), text.size())); }

// One `KEY OP "VALUE"` item of a rule line.
struct RuleKey {
    std::string_view Key;
    std::string_view Operator;
    std::string_view Value;
};

// The items of one rule line, split as udev splits them; none when the line
// is not made of such items, so that a line that udev would not read the same
// way grants nothing here.
std::optional<std::vector<RuleKey>> RuleKeys(std::string_view line)
{
    // Longest first, so that "==" is not taken for "=".
    constexpr std::string_view kOperators[] = {"==", "!=", "+=", "-=", ":=", "="};
    std::vector<RuleKey> keys;
    for (line = TrimStart(line); !line.empty(); line = TrimStart(line)) {
        RuleKey key;
        // A key runs to the first blank or operator character, so braces stay in it:
        // ATTR{idVendor}=="abcd" gives ATTR{idVendor}. Position 0 means that there is no key, npos
        // that nothing follows it.
        const std::size_t keyEnd = line.find_first_of(" \t!+-:=");
        if (keyEnd == 0 || keyEnd == std::string_view::npos)
            return std::nullopt;
        key.Key = line.substr(0, keyEnd);
        line = TrimStart(line.substr(keyEnd));
        const auto op = std::find_if(std::begin(kOperators), std::end(kOperators),
                                     [line](std::string_view candidate) { return line.starts_with(candidate); });
        if (op == std::end(kOperators))
            return std::nullopt;
        key.Operator = *op;
        line = TrimStart(line.substr(op->size()));
        // A value without an opening quote and one without a closing quote both end up as npos, so
        // the one check below refuses both.
        const std::size_t close = line.starts_with('"') ? line.find('"', 1) : std::string_view::npos;
        if (close == std::string_view::npos)
            return std::nullopt;
        // The opening quote is at 0, so for "usb" the closing one is at 4 and the value is the 3
        // characters from 1.
        key.Value = line.substr(1, close - 1);
        keys.push_back(key);
        // udev takes a missing comma between two items too.
        line = TrimStart(line.substr(close + 1));
        if (line.starts_with(','))
            line.remove_prefix(1);
    }
    return keys;
}

// What one rule line grants to the maker's devices of one vendor ID.
struct LineAccess {
    std::uint16_t VendorId = 0;
    bool Uaccess = false;
    std::string_view Group;
    // Empty both when the line sets no MODE and when its value is not an octal mode.
    std::optional<unsigned> Mode;
};

// Reads the whole text as octal, so "0660" gives 0660, while "0660x", an empty text and anything
// above 07777 give nothing.
std::optional<unsigned> ParseMode(std::string_view text)
{
    unsigned mode = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mode, 8);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || mode > 07777)
        return std::nullopt;
    return mode;
}

// The lines of a rule file that match a vendor ID, in file order.
std::vector<LineAccess> ReadRules(std::string_view rules)
{
    std::vector<LineAccess> lines;
    while (!rules.empty()) {
        const std::size_t end = rules.find('\n');
        const std::string_view line = Trim(rules.substr(0, end));
        // Moves on before any `continue` below, so that a skipped line cannot be read again
        // without end.
        rules = end == std::string_view::npos ? std::string_view() : rules.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        const auto keys = RuleKeys(line);
        if (!keys)
            continue;
        std::optional<std::uint16_t> vendorId;
        bool matchesNoVendorId = false;  // a pattern, or two IDs at once
        LineAccess access;
        for (const RuleKey& key : *keys) {
            const bool assigns = key.Operator == "=" || key.Operator == ":=";
            if (key.Key == "ATTR{idVendor}" && key.Operator == "==") {
                const auto id = ParseHexDigits(key.Value, 4);
                // The same ID twice is harmless, but no device can match two different ones, so
                // such a line is dropped whole.
                if (!id || (vendorId && *vendorId != *id))
                    matchesNoVendorId = true;
                else
                    vendorId = std::uint16_t(*id);
            } else if (key.Key == "TAG" && (assigns || key.Operator == "+=") && key.Value == "uaccess") {
                access.Uaccess = true;
            } else if (key.Key == "GROUP" && assigns) {
                access.Group = key.Value;  // the last assignment is the one that holds
            } else if (key.Key == "MODE" && assigns) {
                // A later MODE that cannot be parsed clears an earlier good one, since the last
                // assignment counts.
                access.Mode = ParseMode(key.Value);
            }
        }
        if (vendorId && !matchesNoVendorId) {
            access.VendorId = *vendorId;
            lines.push_back(access);
        }
    }
    return lines;
}

}  // namespace

std::filesystem::path AccessRuleFile() { return SKORVALIN_ACCESS_RULE; }

// The macro is a string literal, as its use inside the rule text below requires, so the view stays
// valid for the whole run.
std::string_view AccessGroup() { return SKORVALIN_ACCESS_GROUP; }

std::string AccessRuleText(const std::vector<std::uint16_t>& vendorIds)
{
    std::string text =
        "# Written by \"skorvalin-cli setup-access\" from VendorIDs in TVRDEV.ini: run it\n"
        "# again after changing them. Lets the user logged in at the machine, and the\n"
        "# members of group " SKORVALIN_ACCESS_GROUP ", use the maker's USB devices; sorts before\n"
        "# 73-seat-late.rules, which grants the user's access.\n";
    // Keep these items in step with ReadRules: GrantsGroup accepts the file only if TAG, GROUP and
    // MODE are read back from it. With no vendor IDs the text is just the comment header, which
    // grants nothing.
    for (const std::uint16_t vendorId : vendorIds)
        text += Concat("SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"", VendorIdText(vendorId),
                       "\", TAG+=\"uaccess\", GROUP=\"", AccessGroup(), "\", MODE=\"0660\"\n");
    return text;
}

std::vector<std::uint16_t> GrantedVendorIds(std::string_view rules)
{
    // An ID that stands on two uaccess lines is listed twice.
    std::vector<std::uint16_t> granted;
    for (const LineAccess& line : ReadRules(rules))
        if (line.Uaccess)
            granted.push_back(line.VendorId);
    return granted;
}

std::vector<std::uint16_t> GroupGrantedVendorIds(std::string_view rules, std::string_view group)
{
    std::vector<std::uint16_t> granted;
    // A line without GROUP has an empty Group, so an empty `group` must be ruled out or it would
    // match such lines. Both bits are needed: 0660 & 060 is 060, but 0640 & 060 is only 040.
    for (const LineAccess& line : ReadRules(rules))
        if (!group.empty() && line.Group == group && line.Mode && (*line.Mode & kGroupReadWrite) == kGroupReadWrite)
            granted.push_back(line.VendorId);
    return granted;
}

bool GrantsGroup(std::string_view rules, std::string_view group)
{
    // The two grants may stand on different lines for the same ID. The check for an empty list is
    // needed because all_of is true for an empty range.
    const std::vector<std::uint16_t> granted = GrantedVendorIds(rules);
    const std::vector<std::uint16_t> toGroup = GroupGrantedVendorIds(rules, group);
    return !granted.empty() && std::all_of(granted.begin(), granted.end(), [&toGroup](std::uint16_t id) {
        return std::find(toGroup.begin(), toGroup.end(), id) != toGroup.end();
    });
}

QString VendorIdList(const std::vector<std::uint16_t>& vendorIds)
{
    QStringList texts;
    for (const std::uint16_t vendorId : vendorIds)
        texts << QString::fromStdString(VendorIdText(vendorId));
    return texts.join(QStringLiteral(", "));
}

}  // namespace skorvalin::cli
