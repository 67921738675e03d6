#include "catalogue/Catalogue.h"
#include "support/GeneratedInputs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

// Writes a benchmark's inputs into a folder: a catalogue of PRODUCTS products
// (10,000 unless given) under the name the program looks for, and a device
// file of 32 devices spread over it.
int main(int argc, char** argv)
{
    const int products = argc == 3 ? std::atoi(argv[2]) : 10'000;
    if ((argc != 2 && argc != 3) || products <= 0) {
        std::fprintf(stderr, "usage: %s FOLDER [PRODUCTS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const auto& [name, text] : {std::pair{std::string(skorvalin::kCatalogueFileName),
                                               skorvalin::test::CatalogueText(products)},
                                     std::pair{std::string("devices.ini"), skorvalin::test::DeviceFileText(products)}}) {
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
