#include "catalogue/Catalogue.h"

#include "ExecutableDirectory.h"
#include "Number.h"
#include "Text.h"
#include "catalogue/IniReader.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <algorithm>

namespace skorvalin {

namespace {

// Names and values as shown, in UTF-8. A file with a byte-order mark is
// Unicode text, so its texts are UTF-8, each invalid sequence a U+FFFD. An
// 8-bit file's text is UTF-8 when all of it is valid UTF-8, Windows-1252
// otherwise, so that names saved on Windows show correctly.
class ShownText {
public:
    void Show(std::string& text, IniEncoding encoding)
    {
        if (QUtf8StringView(text).isValidUtf8())
            return;
        if (encoding != IniEncoding::EightBit) {
            text = FromUtf8(text).toStdString();
            return;
        }
        const QByteArrayView bytes(text.data(), qsizetype(text.size()));
        // Opened for the first such name: opening it loads the system's
        // conversion tables, which most catalogues never need.
        if (!Windows1252)
            Windows1252.emplace("windows-1252", QStringDecoder::Flag::Stateless);
        text = QString(Windows1252->decode(bytes)).toStdString();
    }

private:
    std::optional<QStringDecoder> Windows1252;
};

// Reads a catalogue in one pass over its lines, from its bytes given in
// pieces, and keeps only the products: the file's text is never held whole.
class CatalogueReader {
public:
    // The next piece of the file; `last` with the last piece, which may be empty.
    void Read(std::string_view piece, bool last)
    {
        Lines.Split(Decoder.Decode(piece, last), last, [this](const IniRawLine& line) {
            ReadLine(ReadIniLine(line.Text));
            return true;
        });
        if (last)
            EndSection();
    }

    IniEncoding Encoding() const { return Decoder.Encoding(); }

    // The products, once the last piece has been read.
    std::vector<TKnownPIDData> TakeProducts() { return std::move(Known); }

private:
    static constexpr std::int32_t kNotRead = -1;
    static constexpr std::int32_t kNoProduct = -2;

    void ReadLine(const IniLine& line)
    {
        if (line.Is == IniLine::Kind::Section) {
            EndSection();
            BeginSection(line.Name);
        } else if (line.Is == IniLine::Kind::Key && Reading) {
            // The first of two equal keys counts. Texts are built at their
            // size: assigned to an empty string they would reserve twice the memory.
            if (EqualsIgnoringAsciiCase(line.Name, "Nom")) {
                if (!HasName)
                    Product.Name = std::string(line.Value);
                HasName = true;
            } else if (EqualsIgnoringAsciiCase(line.Name, "FirmDef")) {
                if (!HasFirmDef)
                    Product.Firmware = std::string(line.Value);
                HasFirmDef = true;
            } else if (EqualsIgnoringAsciiCase(line.Name, "FirmOpt")) {
                if (!HasFirmOpt)
                    FirmOpt.assign(line.Value);  // one buffer for all: mostly FirmDef is given
                HasFirmOpt = true;
            }
        }
    }

    // Every listing of a name reads the first section of that name. A
    // product's name is four hexadecimal digits, so two such names are the
    // same name, whatever their case, exactly when they give the same product
    // ID: the first section of each ID is read once, and a later listing
    // repeats the product read then.
    void BeginSection(std::string_view name)
    {
        const auto pid = ReadHexDigits(name, 4);
        if (!pid)
            return;
        if (*pid >= FirstProduct.size())
            FirstProduct.resize(std::size_t(*pid) + 1, kNotRead);
        const std::int32_t first = FirstProduct[*pid];
        if (first == kNotRead) {
            Reading = true;
            HasName = HasFirmDef = HasFirmOpt = false;
            Product = TKnownPIDData{std::int32_t(*pid), {}, {}, false};
        } else if (first != kNoProduct) {
            Known.push_back(TKnownPIDData(Known[std::size_t(first)]));
        }
    }

    void EndSection()
    {
        if (!Reading)
            return;
        Reading = false;
        std::int32_t& first = FirstProduct[std::size_t(Product.PID)];
        if (Product.Name.empty()) {
            first = kNoProduct;
            return;
        }
        if (!Product.Firmware.empty())
            Product.DefaultFirmware = true;
        else if (HasFirmOpt)
            Product.Firmware = std::string(FirmOpt);
        Shown.Show(Product.Name, Encoding());
        Shown.Show(Product.Firmware, Encoding());
        first = std::int32_t(Known.size());
        Known.push_back(std::move(Product));
    }

    IniDecoder Decoder;
    IniLineSplitter Lines;
    ShownText Shown;
    // Per product ID up to the highest one met: its first product's index in Known.
    std::vector<std::int32_t> FirstProduct;
    std::vector<TKnownPIDData> Known;
    // The product section being read, the first of its ID.
    bool Reading = false;
    TKnownPIDData Product;
    bool HasName = false;
    bool HasFirmDef = false;
    bool HasFirmOpt = false;
    std::string FirmOpt;
};

}  // namespace

std::vector<TKnownPIDData> ReadKnownPIDs(std::string_view bytes, std::size_t pieceSize)
{
    CatalogueReader reader;
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        reader.Read(bytes.substr(at, pieceSize), false);
    reader.Read({}, true);
    return reader.TakeProducts();
}

LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogue)
{
    LoadedCatalogue loaded;
    CatalogueReader reader;
    const int error = ReadSystemFileInPieces(catalogue, kMaxCatalogueFileSize,
                                             [&](std::string_view piece) { reader.Read(piece, false); });
    if (error) {
        loaded.Missing = error == ENOENT;
        loaded.ReadError = loaded.Missing ? 0 : error;
        return loaded;
    }
    reader.Read({}, true);
    if (reader.Encoding() == IniEncoding::Utf16Be)
        loaded.ReadError = kEncodingNotRead;
    else
        loaded.Products = reader.TakeProducts();
    return loaded;
}

std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue)
{
    return LoadCatalogue(catalogue).Products;
}

std::optional<Diagnostic> CatalogueDiagnostic(const LoadedCatalogue& loaded, const std::filesystem::path& catalogue)
{
    const std::string quoted = Concat("The product catalogue \"", catalogue.string(), "\"");
    const char* const unknown = "every product shows as \"Unknown PID\".";
    if (loaded.Missing)
        return Diagnostic{DiagnosticCause::CatalogueUnread, catalogue, Concat(quoted, " is missing; ", unknown)};
    if (loaded.ReadError)
        return Diagnostic{DiagnosticCause::CatalogueUnread, catalogue,
                          Concat(quoted, " cannot be read: ", FileErrorText(loaded.ReadError, kMaxCatalogueFileSize), "; ", unknown)};
    return std::nullopt;
}

std::filesystem::path CataloguePath() { return ExecutableDirectory() / kCatalogueFileName; }

}  // namespace skorvalin
