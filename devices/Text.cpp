#include "Text.h"

namespace skorvalin {

std::string_view Trim(std::string_view text, std::string_view set)
{
    const std::size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return text.substr(text.size());  // empty, but still pointing into the text
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

QString UpperHex(std::uint64_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

}  // namespace skorvalin
