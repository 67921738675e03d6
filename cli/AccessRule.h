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

// The rule file for these vendor IDs: one uaccess line per ID. Only the
// numbers go in, written by this program, so a settings file cannot put
// anything else into a rule.
std::string AccessRuleText(const std::vector<std::uint16_t>& vendorIds);

// The vendor IDs that the uaccess lines of a rule file name, in file order.
std::vector<std::uint16_t> GrantedVendorIds(std::string_view rules);

// "abcd, 12ef": vendor IDs as lsusb and udev write them.
QString VendorIdList(const std::vector<std::uint16_t>& vendorIds);

}  // namespace skorvalin::cli
