#include "Catalogue.h"
#include "support/GeneratedInputs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

// Writes the start-up benchmark's inputs into a folder: a 10,000-product
// catalogue under the name the program looks for, and a device file of 32 devices.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    constexpr int kProducts = 10'000;
    const std::filesystem::path folder = argv[1];
    for (const auto& [name, text] : {std::pair{std::string(skorvalin::kCatalogueFileName),
                                               skorvalin::test::CatalogueText(kProducts)},
                                     std::pair{std::string("devices.ini"), skorvalin::test::DeviceFileText(kProducts)}}) {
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
