#include "Catalogue.h"

#include "HexDigits.h"
#include "IniReader.h"

#include <QUtf8StringView>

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
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    return Windows1252.decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
}

std::vector<TKnownPIDData> ReadKnownPIDs(const IniFile& file)
{
    // Every listing of a name reads the first section of that name; reading
    // each first section once keeps files with many duplicates linear.
    std::vector<std::optional<std::optional<TKnownPIDData>>> read(file.Sections().size());
    DisplayDecoder decode;
    std::vector<TKnownPIDData> known;
    for (std::size_t i = 0; i < file.Sections().size(); ++i) {
        auto& product = read[file.FirstIndexOf(i)];
        if (!product)
            product = ReadProduct(file, file.Sections()[file.FirstIndexOf(i)], decode);
        if (*product)
            known.push_back(**product);
    }
    return known;
}

std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue)
{
    return ReadKnownPIDs(IniFile::Load(catalogue));
}

std::filesystem::path ExecutableDirectory()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : executable.parent_path();
}

std::filesystem::path CataloguePath() { return ExecutableDirectory() / kCatalogueFileName; }

}  // namespace skorvalin
