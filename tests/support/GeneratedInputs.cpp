/*
 * Builds catalogues, device files and hostile files as text in memory, with the same content for
 * the same arguments. CatalogueText and DeviceFileText both name products through
 * CatalogueProductId, which is what makes the devices of one match the sections of the other. The
 * hostile makers share one signature and are reached through the table in HostileInputs; they
 * surround or follow a valid section with junk, in an amount that Scaled picks by size.
 */
#include "GeneratedInputs.h"

#include <cstdio>
#include <random>

namespace skorvalin::test {

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// Upper-case, padded with zeros to at least `digits`: 0x1A with 4 digits gives 001A. The buffer
// has room for the 16 digits of a full 64-bit value.
std::string Hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Junk first, the valid section after it on a line of its own.
std::string After(std::string junk, std::string_view validSection)
{
    // Ends whatever line the junk left open, so that the valid section's "[name]" starts a line.
    junk += '\n';
    junk += validSection;
    return junk;
}

constexpr std::size_t kKilobyte = 1 << 10;

std::size_t Scaled(HostileSize size, std::size_t small, std::size_t large)
{
    return size == HostileSize::Small ? small : large;
}

// Small, still past the 16,384 bytes at which the profile service cut its
// list of section names: about 1,650 sections of one key.
std::string SectionsAndKeys(std::string_view validSection, HostileSize size)
{
    const std::size_t bytes = Scaled(size, 80 * kKilobyte, 50 * kMegabyte);
    const int keys = size == HostileSize::Small ? 1 : 16;
    std::string junk;
    junk.reserve(bytes + validSection.size() + 1);
    // The size is checked between sections, so the junk ends on a whole section and may run
    // slightly past `bytes`.
    for (int section = 0; junk.size() < bytes; ++section) {
        junk += "[Filler " + std::to_string(section) + "]\r\n";
        for (int key = 0; key < keys; ++key)
            junk += "Key" + std::to_string(key) + " = a value of ordinary length\r\n";
    }
    return After(std::move(junk), validSection);
}

std::string RandomBinary(std::string_view validSection, HostileSize size)
{
    std::mt19937 random(20240607);  // the same bytes in every run
    std::uniform_int_distribution<int> byte(0, 255);
    std::string junk(Scaled(size, 4 * kKilobyte, 4 * kMegabyte), '\0');
    for (char& c : junk)
        c = char(byte(random));
    junk[0] = 'x';  // no byte-order mark: read as 8-bit text
    return After(std::move(junk), validSection);
}

std::string NulBytes(std::string_view validSection, HostileSize size)
{
    static constexpr char kLines[] = "\0[\0]\n[Nul\0\n\0=x\nNom\0=y\n[Cut]\0\nNom=\0z\n";
    const std::size_t run = Scaled(size, kKilobyte, kMegabyte);
    std::string junk(run, '\0');
    // The length is passed because the text holds NULs, at which a plain C string would stop; the
    // 1 taken off is the literal's own closing NUL.
    for (std::size_t i = 0; i < Scaled(size, 20, 10000); ++i)
        junk.append(kLines, sizeof kLines - 1);
    junk += std::string(run, '\0');
    return After(std::move(junk), validSection);
}

// Small, still longer than the profile service's longest value, 2,047 characters.
std::string LongLines(std::string_view validSection, HostileSize size)
{
    const std::size_t length = Scaled(size, 4 * kKilobyte, kMegabyte);
    const std::string line(length, 'x');
    std::string junk = "[" + line + "]\n";
    junk += line + "=value\n";
    junk += "Nom=" + line + "\n";
    junk += ";" + line + "\n";
    junk += line + "\n";  // no "=": not a key
    junk += std::string(length, ' ') + "\n";
    junk += "[" + line + "\n";  // never closed
    junk += std::string(length, '\r');
    return After(std::move(junk), validSection);
}

std::string SameNameSections(std::string_view validSection, HostileSize size)
{
    // The name with both brackets, such as "[Device 0]"; the section must begin with it.
    const std::string_view name = validSection.substr(0, validSection.find(']') + 1);
    std::string file(validSection);
    // Starts at 1 because the valid section counts as the first: the small file has 99 impostors
    // after it. Here the valid section leads, so a reader finds it by taking the first of equal
    // names.
    for (std::size_t i = 1; i < Scaled(size, 100, 65'536); ++i) {
        file += '\n';
        file += name;
        file += "\nNom=Impostor\nProductID=0x9999\nSerialNumber=1\n";
    }
    return file;
}

}  // namespace

// Section 65535 gives 0xFFFF and section 65536 gives 0x0000 again.
std::uint32_t CatalogueProductId(int section) { return std::uint32_t(section) % 0x10000; }

std::string CatalogueText(int sections)
{
    std::string text = "; generated catalogue\r\n[General]\r\nVersion=1\r\n";
    for (int section = 0; section < sections; ++section) {
        const std::string pid = Hex(CatalogueProductId(section), 4);
        text += "\r\n[" + pid + "]\r\nNom=Skorvalin Product " + pid + "\r\nFirmDef=product-" + pid
                + ".hex\r\nFirmOpt=product-" + pid + "-safe.hex\r\n";
    }
    return text;
}

std::string DeviceFileText(int catalogueSections)
{
    std::string text;
    for (int index = 0; index < 32; ++index) {
        // Multiplies before dividing, to spread the devices evenly: with 100 sections, index 1
        // takes section 3 and index 31 takes section 96. With fewer than 32 sections, neighbouring
        // devices share a product.
        const int section = catalogueSections * index / 32;
        text += "[Device " + std::to_string(index) + "]\nProductID=0x" + Hex(CatalogueProductId(section), 4)
                + "\nSerialNumber=0x" + Hex(0x5EED0000'00000000ull + std::uint64_t(index), 16)
                + "\nSpeedMode=0x00\n\n";
    }
    return text;
}

std::string DeviceFileWithLongNote(std::size_t noteBytes, std::size_t fileBytes)
{
    std::string text = "[Device 0]\nProductID=0x1234\nSerialNumber=0x1A2B3C4D5E\nSpeedMode=0x00\n";
    if (noteBytes > 0)
        text += "Note=" + std::string(noteBytes, 'n') + '\n';
    // 80 bytes with its line break. Only whole lines are added, so the file may end up to 79 bytes
    // short of `fileBytes`; a text already longer than that is left uncut.
    const std::string comment = "; " + std::string(77, 'c') + '\n';
    while (text.size() + comment.size() <= fileBytes)
        text += comment;
    return text;
}

const std::vector<HostileInput>& HostileInputs()
{
    static const std::vector<HostileInput> inputs = {
        {"many sections and keys", SectionsAndKeys},
        {"random binary", RandomBinary},
        {"NUL bytes everywhere", NulBytes},
        {"long lines", LongLines},
        {"many sections with the same name", SameNameSections},
    };
    return inputs;
}

}  // namespace skorvalin::test
