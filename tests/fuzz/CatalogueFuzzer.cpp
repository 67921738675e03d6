#include "FuzzCheck.h"
#include "catalogue/Catalogue.h"
#include "catalogue/IniReader.h"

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
        Check(file.FindSection(section.Name) == &file.Sections()[file.FirstIndexOf(i)],
              "a name finds the first section of that name");
        const IniSection again = file.SectionAt(file.PlaceOf(section));
        Check(again.Name == section.Name && again.BodyBegin == section.BodyBegin && again.BodyEnd == section.BodyEnd,
              "a section is found again from its place");
        file.ForEachKey(section, [&](const IniKey& key) {
            Check(!key.Name.empty(), "keys have a name");
            Check(key.ValueBegin <= key.ValueEnd && key.ValueEnd <= section.BodyEnd, "a value lies in its section");
            Check(file.FindKey(section, key.Name).has_value(), "a key is found by its name");
            return true;
        });
    }
    for (const TKnownPIDData& product : ReadKnownPIDs(std::move(file))) {
        Check(product.PID >= 0 && product.PID <= 0xFFFF, "product IDs have four hexadecimal digits");
        Check(!product.Name().isEmpty(), "products have a name");
        Check(!product.DefaultFirmware() || !product.Firmware().isEmpty(), "a default firmware has a name");
    }
    return 0;
}
