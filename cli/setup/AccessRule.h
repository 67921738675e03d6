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

// The rule holds a line per vendor ID; the limit only keeps a link to
// something else (a device, a huge file) from taking all memory.
inline constexpr std::uint64_t kMaxAccessRuleFileSize = std::uint64_t(1) << 20;

// The group whose members may use the maker's devices whoever is logged in at
// the machine: the account that the package makes and the watch service runs as.
std::string_view AccessGroup();

// The rule file for these vendor IDs: one line per ID that gives the user at
// the machine access (uaccess) and the access group read and write. Only the
// numbers go in, written by this program, so a settings file cannot put
// anything else into a rule.
std::string AccessRuleText(const std::vector<std::uint16_t>& vendorIds);

// How an installed rule file differs from the text that AccessRuleText gives
// for these vendor IDs, line by line; comments and blank lines aside. A line
// that names a vendor ID as setup-access does, but gives another group or
// mode, is told from one that names none.
struct RuleDifference {
    std::vector<std::uint16_t> Granted;        // by a line as setup-access writes it, in file order
    std::vector<std::uint16_t> Missing;        // named by the settings, without a line of their own
    std::vector<std::uint16_t> NoLongerNamed;  // with a line, but not named by the settings
    std::vector<std::uint16_t> OtherAccess;    // with a line that gives another group or mode
    std::vector<int> OtherLines;               // the numbers of lines that setup-access never writes

    bool None() const
    {
        return Missing.empty() && NoLongerNamed.empty() && OtherAccess.empty() && OtherLines.empty();
    }
};
RuleDifference CompareAccessRule(std::string_view installed, const std::vector<std::uint16_t>& vendorIds);

// "abcd, 12ef": vendor IDs as lsusb and udev write them.
QString VendorIdList(const std::vector<std::uint16_t>& vendorIds);

}  // namespace skorvalin::cli
