#pragma once

#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace skorvalin {

class IniFile;

inline constexpr char kCatalogueFileName[] = "Skorvalin PID.ini";

// One known product of the catalogue.
struct TKnownPIDData {
    std::int32_t PID = 0;
    QString Name;             // never empty
    QString Firmware;         // FirmDef, or FirmOpt when FirmDef is empty
    bool DefaultFirmware = false;  // true exactly when FirmDef was given
};

// The accepted product sections, in file order. A missing or unreadable file
// gives an empty catalogue; a bad section is skipped without a message.
std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue);
std::vector<TKnownPIDData> ReadKnownPIDs(const IniFile& file);

// The catalogue beside the running executable.
std::filesystem::path CataloguePath();

// Text of an 8-bit file as shown: UTF-8 when all of it is valid UTF-8,
// Windows-1252 otherwise, so that names saved on Windows show correctly.
class DisplayDecoder {
public:
    QString operator()(std::string_view raw);

private:
    // A byte-order mark inside a name is a character of the name: Qt would
    // otherwise drop it, and a name of nothing else would show as empty.
    QStringDecoder Utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    // Opened for the first name that is not UTF-8: opening it loads the
    // system's conversion tables, which most catalogues never need.
    std::optional<QStringDecoder> Windows1252;
};

}  // namespace skorvalin
