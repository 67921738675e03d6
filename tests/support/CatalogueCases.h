#pragma once

#include "support/TestFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace skorvalin::test {

// A catalogue that leaves every product unknown, for every program that
// must say why: how to make it in place of the catalogue, and the reason.
struct UnreadCatalogueCase {
    const char* What;
    bool (*Make)(const std::filesystem::path& catalogue);
    const char* Why;        // after "The product catalogue \"PATH\" "
    bool WindowSaysIt;      // the window is silent about a missing catalogue
};

inline const UnreadCatalogueCase kUnreadCatalogues[] = {
    {"missing", [](const std::filesystem::path&) { return true; }, "is missing", false},
    {"a folder",
     [](const std::filesystem::path& catalogue) { return std::filesystem::create_directory(catalogue); },
     "cannot be read: Not a regular file", true},
    // A reader that opened it would wait for a writer for ever.
    {"FIFO without a writer", [](const std::filesystem::path& catalogue) { return ::mkfifo(catalogue.c_str(), 0600) == 0; },
     "cannot be read: Not a regular file", true},
    {"UTF-16BE",
     [](const std::filesystem::path& catalogue) {
         return bool(std::ofstream(catalogue, std::ios::binary) << Utf16BeFile("[1234]\r\nNom=Bridge\r\n"));
     },
     "cannot be read: Encoded as UTF-16BE, which is not read", true},
};

// The one sentence every program says of such a catalogue.
inline std::string UnreadCatalogueSentence(const std::filesystem::path& catalogue, const UnreadCatalogueCase& unread)
{
    return "The product catalogue \"" + catalogue.string() + "\" " + unread.Why
           + "; every product shows as \"Unknown PID\".";
}

}  // namespace skorvalin::test
