#include "catalogue/Catalogue.h"
#include "PeakMemory.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

// The program's first load of a catalogue in a process of its own, timed
// whole against the inih parser. With --memory it prints how far the load
// made resident memory grow at its peak, per byte of the file.
int main(int argc, char** argv)
{
    const bool memory = argc == 3 && std::strcmp(argv[1], "--memory") == 0;
    if (argc != 2 && !memory) {
        std::fprintf(stderr, "usage: %s [--memory] CATALOGUE\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path = argv[argc - 1];
    std::size_t products = 0;
    const auto load = [&] { products = skorvalin::LoadKnownPIDs(path).size(); };
    if (!memory) {
        load();
        std::printf("%zu\n", products);
        return 0;
    }
    std::error_code error;
    const auto fileSize = std::filesystem::file_size(path, error);
    const std::int64_t growth = skorvalin::bench::PeakGrowth(load);
    if (error || fileSize == 0 || growth < 0) {
        std::fprintf(stderr, "%s: cannot measure %s\n", argv[0], path.c_str());
        return 1;
    }
    std::printf("%zu products, %ju bytes, peak growth %jd bytes = %.2f bytes per byte\n", products,
                std::uintmax_t(fileSize), std::intmax_t(growth), double(growth) / double(fileSize));
    return 0;
}
