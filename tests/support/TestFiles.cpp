#include "TestFiles.h"

#include "SystemFile.h"

#include <QString>

#include <fstream>
#include <stdexcept>

namespace skorvalin::test {

std::filesystem::path TestFolder::Write(std::string_view name, std::string_view bytes) const
{
    const auto path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string TestFolder::Read(std::string_view name) const
{
    std::string bytes;
    if (ReadSystemFile(Path(name), 256 * kMebibyte, bytes) != 0)
        throw std::runtime_error("cannot read " + Path(name).string());
    return bytes;
}

std::string Utf16LeFile(std::string_view utf8)
{
    std::string bytes = "\xFF\xFE";
    for (const QChar unit : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))) {
        bytes.push_back(char(unit.unicode() & 0xFF));
        bytes.push_back(char(unit.unicode() >> 8));
    }
    return bytes;
}

}  // namespace skorvalin::test
