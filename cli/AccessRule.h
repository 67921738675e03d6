#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin::cli {

// The udev rule that gives the user at the machine access to the maker's
// devices. setup-access writes it from the vendor IDs of TVRDEV.ini; it has
// the name of the package's placeholder rule, which it takes the place of,
// and purging the package removes it.
std::filesystem::path AccessRuleFile();

// The group whose members may use the maker's devices whoever is logged in at
// the machine: the account that the package makes and the watch service runs as.
std::string_view AccessGroup();

// The rule file for these vendor IDs: one line per ID that gives the user at
// the machine access (uaccess) and the access group read and write. Only the
// numbers go in, written by this program, so a settings file cannot put
// anything else into a rule.
std::string AccessRuleText(const std::vector<std::uint16_t>& vendorIds);

// The vendor IDs that the uaccess lines of a rule file name, in file order.
std::vector<std::uint16_t> GrantedVendorIds(std::string_view rules);

// The vendor IDs whose lines give `group` read and write, in file order: the
// line sets GROUP to it and a MODE with the group's read and write bits. A
// line without MODE does not count, since the node's mode then depends on
// udev's other rules.
std::vector<std::uint16_t> GroupGrantedVendorIds(std::string_view rules, std::string_view group);

// True when the rule file grants some vendor ID through uaccess and gives
// `group` read and write to every one of them, as setup-access writes it; a
// rule written before the group existed does not.
bool GrantsGroup(std::string_view rules, std::string_view group);

// "abcd, 12ef": vendor IDs as lsusb and udev write them.
QString VendorIdList(const std::vector<std::uint16_t>& vendorIds);

}  // namespace skorvalin::cli
