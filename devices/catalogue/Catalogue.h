#pragma once

#include "Diagnostics.h"
#include "SystemFile.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skorvalin {

inline constexpr char kCatalogueFileName[] = "Skorvalin PID.ini";
// Far above any catalogue that can exist: 65,536 product sections take about
// 6 MB. The limit only keeps a runaway file from taking all memory.
inline constexpr std::uint64_t kMaxCatalogueFileSize = 256 * kMebibyte;

// One known product of the catalogue, as its section gave it. Texts are
// UTF-8, as they are shown.
struct TKnownPIDData {
    std::int32_t PID = 0;
    std::string Name;              // "Nom", never empty
    std::string Firmware;          // "FirmDef", or "FirmOpt" when FirmDef is empty
    bool DefaultFirmware = false;  // true exactly when FirmDef was given

    friend bool operator==(const TKnownPIDData&, const TKnownPIDData&) = default;
};

struct LoadedCatalogue {
    std::vector<TKnownPIDData> Products;  // in file order
    bool Missing = false;
    // The errno of a file that is there but cannot be read, or
    // kEncodingNotRead; no products then.
    int ReadError = 0;
};

// The accepted product sections, in file order. A missing file gives an
// empty catalogue; so does an unreadable one, which also sets ReadError (a
// special file or one above kMaxCatalogueFileSize is refused as SystemFile
// says). A bad section is skipped without a message.
LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogue);
std::vector<TKnownPIDData> LoadKnownPIDs(const std::filesystem::path& catalogue);  // LoadCatalogue's products
// The products of a catalogue's bytes, read in one piece, or in pieces of
// pieceSize bytes as its file is read.
std::vector<TKnownPIDData> ReadKnownPIDs(std::string_view bytes, std::size_t pieceSize = std::string_view::npos);

// The one text of every program when every product shows as unknown because
// the catalogue is missing or cannot be read; nothing when it was read.
std::optional<Diagnostic> CatalogueDiagnostic(const LoadedCatalogue& loaded, const std::filesystem::path& catalogue);

// The catalogue beside the running executable.
std::filesystem::path CataloguePath();

}  // namespace skorvalin
