#include "Catalogue.h"

#include "ExecutableDirectory.h"
#include "HexDigits.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <cstdint>
#include <optional>

namespace skorvalin {

namespace {

std::optional<std::int32_t> ProductIdOf(std::string_view sectionName)
{
    const auto pid = ParseHexDigits(sectionName, 4);
    return pid ? std::optional(std::int32_t(*pid)) : std::nullopt;
}

// The value of a key of the product's section, without regard to case; the
// first of two equal keys counts.
std::optional<IniKey> ProductKey(const TKnownPIDData& product, std::string_view key)
{
    const IniFile& file = product.Source->File;
    return file.FindKey(file.Sections()[product.Section], key);
}

QString DisplayValue(const TKnownPIDData& product, const std::optional<IniKey>& key)
{
    return key ? DisplayText(key->Value, product.Source->File.Encoding()) : QString();
}

bool HasValue(const std::optional<IniKey>& key) { return key && !key->Value.empty(); }

}  // namespace

QString DisplayText(std::string_view raw, IniEncoding encoding)
{
    const QByteArrayView bytes(raw.data(), qsizetype(raw.size()));
    if (encoding != IniEncoding::EightBit || QUtf8StringView(raw.data(), qsizetype(raw.size())).isValidUtf8()) {
        // A byte-order mark inside a name is a character of the name: Qt would
        // otherwise drop it, and a name of nothing else would show as empty.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8(bytes);
    }
    // Opened only for a name that is not UTF-8: opening it loads the system's
    // conversion tables, which most catalogues never need.
    QStringDecoder windows1252("windows-1252", QStringDecoder::Flag::Stateless);
    return windows1252(bytes);
}

QString TKnownPIDData::Name() const { return DisplayValue(*this, ProductKey(*this, "Nom")); }

QString TKnownPIDData::Firmware() const
{
    const auto firmDef = ProductKey(*this, "FirmDef");
    return DisplayValue(*this, HasValue(firmDef) ? firmDef : ProductKey(*this, "FirmOpt"));
}

bool TKnownPIDData::DefaultFirmware() const { return HasValue(ProductKey(*this, "FirmDef")); }

std::vector<TKnownPIDData> ReadKnownPIDs(IniFile file)
{
    const QExplicitlySharedDataPointer<const CatalogueSource> source(new CatalogueSource(std::move(file)));
    const IniFile& read = source->File;
    const auto& sections = read.Sections();
    // Every listing of a name reads the first section of that name. Each first
    // section is read once, and a later listing repeats what was found then;
    // two bits a section keep files with many duplicates linear and small.
    std::vector<bool> seen(sections.size()), accepted(sections.size());
    std::vector<TKnownPIDData> known;
    // Reserved at the most there can be, so that no product is ever moved:
    // at start-up every page of memory touched costs time, and pages reserved
    // but never written cost nothing.
    known.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto pid = ProductIdOf(sections[i].Name);
        if (!pid)
            continue;
        const std::size_t first = read.FirstIndexOf(i);
        const TKnownPIDData product{*pid, std::uint32_t(first), source};
        if (!seen[first]) {
            seen[first] = true;
            // A product needs a name; it is decoded only when it is shown.
            accepted[first] = HasValue(ProductKey(product, "Nom"));
        }
        if (accepted[first])
            known.push_back(product);
    }
    return known;
}

LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogue)
{
    std::string bytes;
    if (const int error = ReadSystemFile(catalogue, kMaxCatalogueFileSize, bytes))
        return {{}, error == ENOENT ? 0 : error};
    return {ReadKnownPIDs(IniFile::Parse(std::move(bytes)))};
}

std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue)
{
    return LoadCatalogue(catalogue).Products;
}

std::filesystem::path CataloguePath() { return ExecutableDirectory() / kCatalogueFileName; }

}  // namespace skorvalin
