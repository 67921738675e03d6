#pragma once

#include "catalogue/IniReader.h"
#include "SystemFile.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string_view>
#include <vector>

namespace skorvalin {

inline constexpr char kCatalogueFileName[] = "Skorvalin PID.ini";
// Far above any real file: a catalogue of 100,000 products is about 10 MB.
// The limit only keeps a device such as /dev/zero from taking all memory.
inline constexpr std::uint64_t kMaxCatalogueFileSize = 256 * kMebibyte;

// A read catalogue file, shared by the products read from it.
class CatalogueSource : public QSharedData {
public:
    explicit CatalogueSource(IniText text) : Text(std::move(text)) {}

    const IniText Text;
};

// One known product of the catalogue. Only the product ID is kept; the name
// and firmware are read from the catalogue's text when asked for, so that a
// catalogue costs little more than its file, however many products it holds.
struct TKnownPIDData {
    std::int32_t PID = 0;
    std::uint32_t Section = 0;  // the product's section in Source's text, as IniText::PlaceOf gives it
    QExplicitlySharedDataPointer<const CatalogueSource> Source;

    QString Name() const;           // never empty
    QString Firmware() const;       // FirmDef, or FirmOpt when FirmDef is empty
    bool DefaultFirmware() const;   // true exactly when FirmDef was given
};

// Room for a product list of `bytes` bytes, to be freed with std::free; a
// large list gets whole huge pages, as a large catalogue's text does.
void* AllocateProductList(std::size_t bytes);

template <class T>
struct ProductListAllocator {
    using value_type = T;

    ProductListAllocator() = default;
    template <class U>
    constexpr ProductListAllocator(const ProductListAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateProductList(count * sizeof(T)));
    }
    void deallocate(T* list, std::size_t) noexcept { std::free(list); }

    bool operator==(const ProductListAllocator&) const = default;
};

// The known products, in catalogue order.
using KnownPIDList = std::vector<TKnownPIDData, ProductListAllocator<TKnownPIDData>>;

struct LoadedCatalogue {
    KnownPIDList Products;
    int ReadError = 0;  // the errno of a file that is there but cannot be read; no products then
};

// The accepted product sections, in file order. A missing file gives an
// empty catalogue; so does an unreadable one, which also sets ReadError (a
// special file or one above kMaxCatalogueFileSize is refused as SystemFile
// says). A bad section is skipped without a message.
LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogue);
KnownPIDList LoadKnownPIDs(const std::filesystem::path& catalogue);  // LoadCatalogue's products
KnownPIDList ReadKnownPIDs(IniText text);

// The catalogue beside the running executable.
std::filesystem::path CataloguePath();

// A name or value of a file as shown. A file with a byte-order mark is
// Unicode text, so its names are UTF-8, each invalid sequence a U+FFFD. An
// 8-bit file's name is UTF-8 when all of it is valid UTF-8, Windows-1252
// otherwise, so that names saved on Windows show correctly.
QString DisplayText(std::string_view raw, IniEncoding encoding);

}  // namespace skorvalin
