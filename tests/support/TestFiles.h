#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <string_view>

namespace skorvalin::test {

// A private folder for one test's files, removed afterwards: in the system's
// folder for temporary files, or in `parent`, which is made when missing.
class TestFolder {
public:
    TestFolder() = default;
    explicit TestFolder(const std::filesystem::path& parent);

    std::filesystem::path Path(std::string_view name) const
    {
        return std::filesystem::path(Folder.path().toStdString()) / name;
    }

    std::filesystem::path Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;

private:
    QTemporaryDir Folder;
};

// Where a test puts the programs that it runs: a folder beside the test
// program, in the build tree, since the system's folder for temporary files
// may forbid running programs.
std::filesystem::path ProgramsFolder();

// UTF-16LE or UTF-16BE bytes, with the byte-order mark, of ASCII or UTF-8 text.
std::string Utf16LeFile(std::string_view utf8);
std::string Utf16BeFile(std::string_view utf8);

}  // namespace skorvalin::test
