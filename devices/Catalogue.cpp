#include "Catalogue.h"

#include "ExecutableDirectory.h"
#include "HexDigits.h"
#include "IniReader.h"

#include <QUtf8StringView>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace skorvalin {

namespace {

std::optional<std::int32_t> ProductIdOf(std::string_view sectionName)
{
    const auto pid = ParseHexDigits(sectionName, 4);
    return pid ? std::optional(std::int32_t(*pid)) : std::nullopt;
}

std::optional<TKnownPIDData> ReadProduct(const IniFile& file, const IniSection& section,
                                         DisplayDecoder& decode)
{
    const auto pid = ProductIdOf(section.Name);
    if (!pid)
        return std::nullopt;
    std::optional<IniKey> name, firmDef, firmOpt;
    file.ForEachKey(section, [&](const IniKey& key) {
        for (auto [wanted, slot] : {std::pair{"Nom", &name}, {"FirmDef", &firmDef}, {"FirmOpt", &firmOpt}})
            if (!*slot && EqualsIgnoringAsciiCase(key.Name, wanted))
                *slot = key;
        return !(name && firmDef && firmOpt);
    });
    if (!name || name->Value.empty())
        return std::nullopt;
    TKnownPIDData product{*pid, decode(name->Value), {}, false};
    if (firmDef && !firmDef->Value.empty()) {
        product.Firmware = decode(firmDef->Value);
        product.DefaultFirmware = true;
    } else if (firmOpt) {
        product.Firmware = decode(firmOpt->Value);
    }
    return product;
}

}  // namespace

QString DisplayDecoder::operator()(std::string_view raw)
{
    if (QUtf8StringView(raw.data(), qsizetype(raw.size())).isValidUtf8())
        return Utf8.decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
    if (!Windows1252)
        Windows1252.emplace("windows-1252", QStringDecoder::Flag::Stateless);
    return Windows1252->decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
}

std::vector<TKnownPIDData> ReadKnownPIDs(const IniFile& file)
{
    const auto& sections = file.Sections();
    // Every listing of a name reads the first section of that name. Each first
    // section is read once, and a later listing shares the product read then,
    // which keeps files with many duplicates linear and small.
    constexpr std::size_t kNotRead = SIZE_MAX;
    constexpr std::size_t kRejected = SIZE_MAX - 1;
    std::vector<std::size_t> productOfSection(sections.size(), kNotRead);
    std::vector<TKnownPIDData> known;
    // Reserved at the most there can be, so that no product is ever moved:
    // at start-up every page of memory touched costs time.
    known.reserve(std::size_t(std::count_if(sections.begin(), sections.end(),
                                            [](const IniSection& s) { return ProductIdOf(s.Name).has_value(); })));
    DisplayDecoder decode;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::size_t& product = productOfSection[file.FirstIndexOf(i)];
        if (product == kNotRead) {
            auto read = ReadProduct(file, sections[file.FirstIndexOf(i)], decode);
            product = read ? known.size() : kRejected;
            if (read)
                known.push_back(std::move(*read));
        } else if (product != kRejected) {
            known.push_back(known[product]);
        }
    }
    return known;
}

std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue)
{
    return ReadKnownPIDs(IniFile::Load(catalogue));
}

std::filesystem::path CataloguePath() { return ExecutableDirectory() / kCatalogueFileName; }

}  // namespace skorvalin
