#include "GeneratedInputs.h"

#include <cstdio>
#include <random>

namespace skorvalin::test {

namespace {

constexpr std::size_t kMegabyte = 1 << 20;

std::string Hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// Junk first, the valid section after it on a line of its own.
std::string After(std::string junk, std::string_view validSection)
{
    junk += '\n';
    junk += validSection;
    return junk;
}

std::string FiftyMegabytes(std::string_view validSection)
{
    std::string junk;
    junk.reserve(50 * kMegabyte + validSection.size() + 1);
    for (int section = 0; junk.size() < 50 * kMegabyte; ++section) {
        junk += "[Filler " + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 16; ++key)
            junk += "Key" + std::to_string(key) + " = a value of ordinary length\r\n";
    }
    return After(std::move(junk), validSection);
}

std::string RandomBinary(std::string_view validSection)
{
    std::mt19937 random(20240607);  // the same bytes in every run
    std::uniform_int_distribution<int> byte(0, 255);
    std::string junk(4 * kMegabyte, '\0');
    for (char& c : junk)
        c = char(byte(random));
    junk[0] = 'x';  // no byte-order mark: read as 8-bit text
    return After(std::move(junk), validSection);
}

std::string NulBytes(std::string_view validSection)
{
    static constexpr char kLines[] = "\0[\0]\n[Nul\0\n\0=x\nNom\0=y\n[Cut]\0\nNom=\0z\n";
    std::string junk(kMegabyte, '\0');
    for (int i = 0; i < 10000; ++i)
        junk.append(kLines, sizeof kLines - 1);
    junk += std::string(kMegabyte, '\0');
    return After(std::move(junk), validSection);
}

std::string MegabyteLines(std::string_view validSection)
{
    const std::string line(kMegabyte, 'x');
    std::string junk = "[" + line + "]\n";
    junk += line + "=value\n";
    junk += "Nom=" + line + "\n";
    junk += ";" + line + "\n";
    junk += line + "\n";  // no "=": not a key
    junk += std::string(kMegabyte, ' ') + "\n";
    junk += "[" + line + "\n";  // never closed
    junk += std::string(kMegabyte, '\r');
    return After(std::move(junk), validSection);
}

std::string SameNameSections(std::string_view validSection)
{
    const std::string_view name = validSection.substr(0, validSection.find(']') + 1);
    std::string file(validSection);
    for (int i = 1; i < 100'000; ++i) {
        file += '\n';
        file += name;
        file += "\nNom=Impostor\nProductID=0x9999\nSerialNumber=1\n";
    }
    return file;
}

}  // namespace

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
        const int section = catalogueSections * index / 32;
        text += "[Device " + std::to_string(index) + "]\nProductID=0x" + Hex(CatalogueProductId(section), 4)
                + "\nSerialNumber=0x" + Hex(0x5EED0000'00000000ull + std::uint64_t(index), 16)
                + "\nSpeedMode=0x00\n\n";
    }
    return text;
}

const std::vector<HostileInput>& HostileInputs()
{
    static const std::vector<HostileInput> inputs = {
        {"50 MB of sections and keys", FiftyMegabytes},
        {"4 MB of random binary", RandomBinary},
        {"NUL bytes everywhere", NulBytes},
        {"lines of 1 MB", MegabyteLines},
        {"100,000 sections with the same name", SameNameSections},
    };
    return inputs;
}

}  // namespace skorvalin::test
