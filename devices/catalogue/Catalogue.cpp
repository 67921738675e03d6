#include "catalogue/Catalogue.h"

#include "ExecutableDirectory.h"
#include "HexDigits.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

namespace skorvalin {

namespace {

constexpr std::size_t kProductIds = 0x10000;

// Below a product section with a name and its firmware, about 95 bytes.
constexpr std::size_t kGuessedProductBytes = 32;

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// For each product ID, where its first section stands and what that section
// held: the working table of one read of a catalogue. All zero is "not
// listed yet", so that zeroed memory is a fresh table.
struct FirstSections {
    enum class Seen : std::uint8_t { No, Unnamed, Named };
    std::uint32_t Place[kProductIds];  // as IniText::PlaceOf gives it
    Seen State[kProductIds];
};

std::size_t RoundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

// Each fresh page of memory costs a fault when first written, and on a
// virtual machine a fault costs microseconds: reading 10 MB into 4 KiB pages
// took longer than parsing it. A catalogue of at least this size therefore
// goes into whole huge pages (2 MiB), one fault each where the system offers
// them (transparent huge pages in "madvise" mode); elsewhere the advice
// changes nothing. The room then exceeds the file by less than one huge page,
// and that spare room holds the read's table, already resident.
constexpr std::size_t kWholeHugePagesFrom = kHugePage / 4;

// Room of `bytes` rounded up to whole huge pages, to be freed with std::free;
// null when there is no memory.
void* AllocateWholeHugePages(std::size_t bytes)
{
    const std::size_t whole = RoundUp(bytes, kHugePage);
    void* room = std::aligned_alloc(kHugePage, whole);
    if (room)
        (void)::madvise(room, whole, MADV_HUGEPAGE);
    return room;
}

std::size_t TableOffset(std::size_t fileSize) { return RoundUp(fileSize, alignof(FirstSections)); }

// Room for a catalogue of `size` bytes, to be freed with std::free. In whole
// huge pages, it also holds a cleared table behind the file's bytes.
char* RoomForFile(std::size_t size, FirstSections*& table)
{
    table = nullptr;
    if (size < kWholeHugePagesFrom)
        return static_cast<char*>(std::malloc(size));
    void* room = AllocateWholeHugePages(TableOffset(size) + sizeof(FirstSections));
    if (!room)
        return nullptr;
    table = new (static_cast<char*>(room) + TableOffset(size)) FirstSections{};
    return static_cast<char*>(room);
}

}  // namespace

void* AllocateProductList(std::size_t bytes)
{
    // A list of 2 MiB or more is reserved at a guess for a large catalogue
    // (100,000 products take 1.6 MB), and its fresh small pages cost the load
    // as much as the text's would.
    void* list = bytes < kHugePage ? std::malloc(bytes) : AllocateWholeHugePages(bytes);
    if (!list && bytes != 0)
        throw std::bad_alloc();
    return list;
}

namespace {

// The product list is written front to back, and each fresh 4 KiB page of
// it would cost a fault when first written. Made resident a step ahead of
// the writes, in one call for each step (MADV_POPULATE_WRITE, Linux 5.14),
// a page costs half as much. Only steps the list reaches are made resident,
// and only inside its reserved room; elsewhere the advice changes nothing.
constexpr std::size_t kProductsPerStep = 4096;  // 64 KiB

void MakeResidentAhead(const KnownPIDList& known)
{
    static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto room = reinterpret_cast<std::uintptr_t>(known.data());
    const std::size_t end = std::min(known.size() + kProductsPerStep, known.capacity());
    const std::uintptr_t from = (room + known.size() * sizeof(TKnownPIDData)) & ~(page - 1);
    const std::uintptr_t to = (room + end * sizeof(TKnownPIDData)) & ~(page - 1);
    if (to > from)
        (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

std::optional<std::int32_t> ProductIdOf(std::string_view sectionName)
{
    const auto pid = ParseHexDigits(sectionName, 4);
    return pid ? std::optional(std::int32_t(*pid)) : std::nullopt;
}

// The value of a key of the product's section, without regard to case; the
// first of two equal keys counts.
std::optional<IniKey> ProductKey(const TKnownPIDData& product, std::string_view key)
{
    const IniText& text = product.Source->Text;
    return text.FindKey(text.SectionAt(product.Section), key);
}

QString DisplayValue(const TKnownPIDData& product, const std::optional<IniKey>& key)
{
    return key ? DisplayText(key->Value, product.Source->Text.Encoding()) : QString();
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

namespace {

KnownPIDList ReadKnownPIDs(IniText text, FirstSections* table)
{
    // Without a table from the caller, a zeroed one of its own: only the
    // pages of the IDs that a catalogue uses are ever made resident (a few of
    // the table's 80 for a small catalogue).
    std::unique_ptr<FirstSections, FreeMemory> ownTable;
    if (!table) {
        ownTable.reset(static_cast<FirstSections*>(std::calloc(1, sizeof(FirstSections))));
        if (!ownTable)
            throw std::bad_alloc();
        table = ownTable.get();
    }
    const QExplicitlySharedDataPointer<const CatalogueSource> source(new CatalogueSource(std::move(text)));
    const IniText& read = source->Text;
    // Every listing of a name reads the first section of that name. A
    // product's name is four hexadecimal digits, so two such names are the
    // same name, whatever their case, exactly when they give the same product
    // ID: the first section of each ID is read once, and a later listing
    // repeats what was found then. No index of all sections is needed.
    KnownPIDList known;
    // Reserved once at a guess above common catalogues, so that the list is
    // not copied while it grows: at start-up every page of memory touched
    // costs time, and pages reserved but never written cost nothing.
    known.reserve(read.Text().size() / kGuessedProductBytes);
    read.ForEachSection([&](const IniSection& section) {
        const auto pid = ProductIdOf(section.Name);
        if (!pid)
            return true;
        const auto id = std::size_t(*pid);
        auto& seen = table->State[id];
        if (seen == FirstSections::Seen::No) {
            table->Place[id] = read.PlaceOf(section);
            // A product needs a name; it is decoded only when it is shown.
            seen = HasValue(read.FindKey(section, "Nom")) ? FirstSections::Seen::Named : FirstSections::Seen::Unnamed;
        }
        if (seen == FirstSections::Seen::Named) {
            if (known.size() % kProductsPerStep == 0)
                MakeResidentAhead(known);
            known.push_back(TKnownPIDData{*pid, table->Place[id], source});
        }
        return true;
    });
    return known;
}

}  // namespace

KnownPIDList ReadKnownPIDs(IniText text) { return ReadKnownPIDs(std::move(text), nullptr); }

LoadedCatalogue LoadCatalogue(const std::filesystem::path& catalogue)
{
    std::shared_ptr<const void> owner;
    FirstSections* table = nullptr;
    const auto place = [&owner, &table](std::size_t size) {
        char* room = RoomForFile(size, table);
        owner = std::shared_ptr<const void>(room, FreeMemory());
        return room;
    };
    std::size_t size = 0;
    if (const int error = ReadSystemFile(catalogue, kMaxCatalogueFileSize, place, size))
        return {{}, error == ENOENT ? 0 : error};
    const auto* bytes = static_cast<const char*>(owner.get());
    // The room stays held here while the table in it is used: a UTF-16 file's
    // text is a converted copy, which lets the room go.
    return {ReadKnownPIDs(IniText::Decode(owner, std::string_view(bytes, size)), table)};
}

KnownPIDList LoadKnownPIDs(const std::filesystem::path& catalogue)
{
    return LoadCatalogue(catalogue).Products;
}

std::filesystem::path CataloguePath() { return ExecutableDirectory() / kCatalogueFileName; }

}  // namespace skorvalin
