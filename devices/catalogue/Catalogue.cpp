#include "catalogue/Catalogue.h"

#include "ExecutableDirectory.h"
#include "HexDigits.h"
#include "Text.h"

#include <QStringDecoder>
#include <QUtf8StringView>

namespace skorvalin {

namespace {

std::optional<std::int32_t> ProductIdOf(std::string_view sectionName)
{
    const auto pid = ParseHexDigits(sectionName, 4);
    return pid ? std::optional(std::int32_t(*pid)) : std::nullopt;
}

// Names and values as shown, in UTF-8. A file with a byte-order mark is
// Unicode text, so its texts are UTF-8, each invalid sequence a U+FFFD. An
// 8-bit file's text is UTF-8 when all of it is valid UTF-8, Windows-1252
// otherwise, so that names saved on Windows show correctly.
class ShownText {
public:
    explicit ShownText(IniEncoding encoding) : Encoding(encoding) {}

    std::string operator()(std::string_view raw)
    {
        if (QUtf8StringView(raw.data(), qsizetype(raw.size())).isValidUtf8())
            return std::string(raw);
        const QByteArrayView bytes(raw.data(), qsizetype(raw.size()));
        if (Encoding != IniEncoding::EightBit) {
            // A byte-order mark inside a name is a character of the name: Qt
            // would otherwise drop it.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            return QString(utf8(bytes)).toStdString();
        }
        // Opened for the first such name: opening it loads the system's
        // conversion tables, which most catalogues never need.
        if (!Windows1252)
            Windows1252.emplace("windows-1252", QStringDecoder::Flag::Stateless);
        return QString(Windows1252->decode(bytes)).toStdString();
    }

private:
    IniEncoding Encoding;
    std::optional<QStringDecoder> Windows1252;
};

std::optional<TKnownPIDData> ReadProduct(const IniText& text, const IniSection& section, std::int32_t pid,
                                         ShownText& shown)
{
    // The first of two equal keys counts.
    std::optional<IniKey> name, firmDef, firmOpt;
    text.ForEachKey(section, [&](const IniKey& key) {
        for (auto [wanted, slot] : {std::pair{"Nom", &name}, {"FirmDef", &firmDef}, {"FirmOpt", &firmOpt}})
            if (!*slot && EqualsIgnoringAsciiCase(key.Name, wanted))
                *slot = key;
        return !(name && firmDef && firmOpt);
    });
    if (!name || name->Value.empty())
        return std::nullopt;
    TKnownPIDData product{pid, shown(name->Value), {}, false};
    if (firmDef && !firmDef->Value.empty()) {
        product.Firmware = shown(firmDef->Value);
        product.DefaultFirmware = true;
    } else if (firmOpt) {
        product.Firmware = shown(firmOpt->Value);
    }
    return product;
}

}  // namespace

std::vector<TKnownPIDData> ReadKnownPIDs(const IniText& text)
{
    // Every listing of a name reads the first section of that name. A
    // product's name is four hexadecimal digits, so two such names are the
    // same name, whatever their case, exactly when they give the same product
    // ID: the first section of each ID is read once, and a later listing
    // repeats the product read then.
    constexpr std::int32_t kNotRead = -1;
    constexpr std::int32_t kNoProduct = -2;
    // Per product ID up to the highest one met: its first product's index in `known`.
    std::vector<std::int32_t> firstProduct;
    std::vector<TKnownPIDData> known;
    ShownText shown(text.Encoding());
    text.ForEachSection([&](const IniSection& section) {
        const auto pid = ProductIdOf(section.Name);
        if (!pid)
            return true;
        if (std::size_t(*pid) >= firstProduct.size())
            firstProduct.resize(std::size_t(*pid) + 1, kNotRead);
        std::int32_t& first = firstProduct[std::size_t(*pid)];
        if (first == kNotRead) {
            auto product = ReadProduct(text, section, *pid, shown);
            first = product ? std::int32_t(known.size()) : kNoProduct;
            if (product)
                known.push_back(std::move(*product));
        } else if (first != kNoProduct) {
            known.push_back(TKnownPIDData(known[std::size_t(first)]));
        }
        return true;
    });
    return known;
}

LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogue)
{
    LoadedCatalogue loaded;
    std::string bytes;
    if (const int error = ReadSystemFile(catalogue, kMaxCatalogueFileSize, bytes)) {
        loaded.Missing = error == ENOENT;
        loaded.ReadError = loaded.Missing ? 0 : error;
        return loaded;
    }
    const IniText text = IniText::Decode(std::move(bytes));
    if (text.Encoding() == IniEncoding::Utf16Be)
        loaded.ReadError = kEncodingNotRead;
    else
        loaded.Products = ReadKnownPIDs(text);
    return loaded;
}

std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue)
{
    return LoadCatalogue(catalogue).Products;
}

std::string CatalogueErrorText(int readError)
{
    if (readError == kEncodingNotRead)
        return "Encoded as UTF-16BE, which is not read";
    return FileErrorText(readError, kMaxCatalogueFileSize);
}

std::optional<Diagnostic> CatalogueDiagnostic(const LoadedCatalogue& loaded, const std::filesystem::path& catalogue)
{
    const std::string quoted = Concat("The product catalogue \"", catalogue.string(), "\"");
    const char* const unknown = "every product shows as \"Unknown PID\".";
    if (loaded.Missing)
        return Diagnostic{DiagnosticCause::CatalogueUnread, catalogue, Concat(quoted, " is missing; ", unknown)};
    if (loaded.ReadError)
        return Diagnostic{DiagnosticCause::CatalogueUnread, catalogue,
                          Concat(quoted, " cannot be read: ", CatalogueErrorText(loaded.ReadError), "; ", unknown)};
    return std::nullopt;
}

std::filesystem::path CataloguePath() { return ExecutableDirectory() / kCatalogueFileName; }

}  // namespace skorvalin
