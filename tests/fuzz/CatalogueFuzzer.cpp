#include "FuzzCheck.h"
#include "catalogue/Catalogue.h"
#include "catalogue/IniReader.h"

#include <QUtf8StringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

using namespace skorvalin;
using fuzz::Check;

// The catalogue reader takes any bytes without a crash, and everything it
// hands on lies inside the text and is found again by name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IniFile file = IniFile::Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::size_t textSize = file.Text().size();
    for (std::size_t i = 0; i < file.Sections().size(); ++i) {
        const IniSection& section = file.Sections()[i];
        Check(!section.Name.empty(), "listed sections have a name");
        Check(section.BodyBegin <= section.BodyEnd && section.BodyEnd <= textSize, "a section lies in the text");
        const IniSection* found = file.FindSection(section.Name);
        Check(found && found <= &section && EqualsIgnoringAsciiCase(found->Name, section.Name),
              "a name finds the first section of that name");
        file.ForEachKey(section, [&](const IniKey& key) {
            Check(!key.Name.empty(), "keys have a name");
            Check(key.ValueBegin <= key.ValueEnd && key.ValueEnd <= section.BodyEnd, "a value lies in its section");
            Check(file.FindKey(section, key.Name).has_value(), "a key is found by its name");
            return true;
        });
    }
    for (const TKnownPIDData& product : ReadKnownPIDs(file)) {
        Check(product.PID >= 0 && product.PID <= 0xFFFF, "product IDs have four hexadecimal digits");
        Check(!product.Name.empty(), "products have a name");
        Check(QUtf8StringView(product.Name).isValidUtf8() && QUtf8StringView(product.Firmware).isValidUtf8(),
              "names are shown as UTF-8");
        Check(!product.DefaultFirmware || !product.Firmware.empty(), "a default firmware has a name");
    }
    return 0;
}
