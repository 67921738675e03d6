#include "catalogue/Catalogue.h"
#include "support/GeneratedInputs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Writes a benchmark's inputs into a folder: a catalogue of PRODUCTS products
// (10,000 unless given) under the name the program looks for, and a device
// file of 32 devices spread over it. With --long-note, device files of one
// device instead: one-device.ini; long-note.ini, 30 MB with a note of 20 MB;
// largest.ini, 64 MiB, the largest a device file may be, nearly all one note.
int main(int argc, char** argv)
{
    using skorvalin::test::DeviceFileWithLongNote;
    const bool longNote = argc == 3 && std::string(argv[1]) == "--long-note";
    const int products = argc == 3 && !longNote ? std::atoi(argv[2]) : 10'000;
    if ((argc != 2 && argc != 3) || products <= 0) {
        std::fprintf(stderr, "usage: %s FOLDER [PRODUCTS]\n       %s --long-note FOLDER\n", argv[0], argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[longNote ? 2 : 1];
    constexpr std::size_t kMiB = 1 << 20;
    const auto files = longNote
        ? std::vector{std::pair{std::string("one-device.ini"), DeviceFileWithLongNote(0, 0)},
                      std::pair{std::string("long-note.ini"), DeviceFileWithLongNote(20'000'000, 30'000'000)},
                      std::pair{std::string("largest.ini"), DeviceFileWithLongNote(60 * kMiB, 64 * kMiB)}}
        : std::vector{std::pair{std::string(skorvalin::kCatalogueFileName), skorvalin::test::CatalogueText(products)},
                      std::pair{std::string("devices.ini"), skorvalin::test::DeviceFileText(products)}};
    for (const auto& [name, text] : files) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
