#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Catalogues, device files and hostile files made on the spot, for the tests
// and the benchmarks; large inputs are never kept in the repository.

namespace skorvalin::test {

// A catalogue of `sections` product sections, each with "Nom", "FirmDef" and
// "FirmOpt". Section N is named by CatalogueProductId(N); the names run
// through all 65,536 product IDs and start over, so larger catalogues repeat them.
std::string CatalogueText(int sections);
std::uint32_t CatalogueProductId(int section);

// A device at every one of the 32 device indexes, each with a serial number,
// whose products are spread over the first `catalogueSections` sections of CatalogueText.
std::string DeviceFileText(int catalogueSections);

// A device file of one device, product 0x1234 with a serial number, whose
// section holds one `Note=` value of `noteBytes` bytes (none for 0), padded
// with comment lines to `fileBytes` bytes: what a file may say that no
// message can repeat.
std::string DeviceFileWithLongNote(std::size_t noteBytes, std::size_t fileBytes);

// How large a hostile file is. A small one shows each fault a reader could
// have, and the tests take it; the benchmarks take the large one, which
// shows what the reader costs in time and memory.
enum class HostileSize { Small, Large };

// A file meant to upset a reader, built around one valid section (text from
// its "[name]" line on): the section stays the one that a reader finds by its name.
struct HostileInput {
    const char* What;
    std::string (*Make)(std::string_view validSection, HostileSize size);
};

const std::vector<HostileInput>& HostileInputs();

}  // namespace skorvalin::test
