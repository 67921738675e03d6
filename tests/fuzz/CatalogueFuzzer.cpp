#include "FuzzCheck.h"
#include "Number.h"
#include "catalogue/Catalogue.h"
#include "catalogue/IniReader.h"

#include <QUtf8StringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace skorvalin;
using fuzz::Check;

namespace {

// The whole text's sections, keys and values are found again by name.
void CheckSections(const IniFile& file)
{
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
}

// A text as shown equals what the file says, where that is valid UTF-8
// already; other texts are converted for display.
bool ShownAs(const std::string& shown, std::string_view written)
{
    return !QUtf8StringView(written).isValidUtf8() || shown == written;
}

// The catalogue, read in one pass, lists what looking each product section
// up by name in the whole text gives.
void CheckProducts(const IniFile& file, const std::vector<TKnownPIDData>& products)
{
    std::size_t next = 0;
    for (const IniSection& section : file.Sections()) {
        const auto pid = ReadHexDigits(section.Name, 4);
        if (!pid)
            continue;
        const IniSection& first = *file.FindSection(section.Name);
        const auto name = file.FindKey(first, "Nom");
        if (!name || name->Value.empty())
            continue;
        const auto firmDef = file.FindKey(first, "FirmDef");
        const bool isDefault = firmDef && !firmDef->Value.empty();
        const auto firmware = isDefault ? firmDef : file.FindKey(first, "FirmOpt");
        Check(next < products.size(), "every product section with a name is listed");
        const TKnownPIDData& product = products[next++];
        Check(product.PID == std::int32_t(*pid) && product.DefaultFirmware == isDefault, "a product is its section's");
        Check(ShownAs(product.Name, name->Value) && ShownAs(product.Firmware, firmware ? firmware->Value : ""),
              "a product's texts are its section's");
    }
    Check(next == products.size(), "nothing else is listed");
    for (const TKnownPIDData& product : products) {
        Check(!product.Name.empty(), "products have a name");
        Check(QUtf8StringView(product.Name).isValidUtf8() && QUtf8StringView(product.Firmware).isValidUtf8(),
              "names are shown as UTF-8");
        Check(!product.DefaultFirmware || !product.Firmware.empty(), "a default firmware has a name");
    }
}

}  // namespace

// The readers take any bytes without a crash; and the catalogue, read in
// pieces of any size, gives the products that the whole text gives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const IniFile file = IniFile::Parse(bytes);
    CheckSections(file);
    const std::vector<TKnownPIDData> products = ReadKnownPIDs(bytes);
    CheckProducts(file, products);
    // Small pieces put every boundary inside a line, a mark, a byte pair and a surrogate pair.
    for (const std::size_t pieceSize : {1, 2, 3, 7, 64})
        Check(ReadKnownPIDs(bytes, pieceSize) == products, "a catalogue read in pieces gives the same products");
    return 0;
}
