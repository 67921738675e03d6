/*
 * Gives tests files on disk and text in chosen encodings. TestFolder owns a temporary folder, and
 * its Write and Read take names that Path resolves inside it, turning failures into exceptions so
 * that a test stops at the cause. The UTF-16 helpers only build bytes, which can then go through
 * Write unchanged.
 */
#include "TestFiles.h"

#include "ExecutableDirectory.h"
#include "SystemFile.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <fstream>
#include <stdexcept>

namespace skorvalin::test {

namespace {

QString TemplateIn(const std::filesystem::path& parent)
{
    // QTemporaryDir makes only the last folder of its path, so the parents must exist before the
    // template reaches it.
    std::filesystem::create_directories(parent);
    return QString::fromStdString((parent / "XXXXXX").string());
}

}  // namespace

TestFolder::TestFolder(const std::filesystem::path& parent) : Folder(TemplateIn(parent))
{
    // QTemporaryDir reports failure through isValid() and does not throw.
    if (!Folder.isValid())
        throw std::runtime_error("cannot make a folder in " + parent.string() + ": " + Folder.errorString().toStdString());
}

std::filesystem::path TestFolder::Write(std::string_view name, std::string_view bytes) const
{
    const auto path = Path(name);
    // Binary mode keeps Windows from turning line feeds into CR LF, which would damage UTF-16 data
    // and exact comparisons.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open leaves the stream failed, so this check catches that as well as a failed
    // write.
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

std::filesystem::path ProgramsFolder() { return ExecutableDirectory() / "test-programs"; }

namespace {

std::string Utf16File(std::string_view utf8, QStringConverter::Encoding encoding, std::string_view mark)
{
    // A mark at the start of the text stays text: only the one written first is the file's mark.
    constexpr auto kMarksAreText = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder fromUtf8(QStringConverter::Utf8, kMarksAreText);
    QStringEncoder toUtf16(encoding, kMarksAreText);
    const QString text = fromUtf8(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    const QByteArray units = toUtf16(text);
    // The size is passed because UTF-16 text holds zero bytes: "A" in little-endian order gives FF
    // FE 41 00.
    return std::string(mark) + std::string(units.constData(), std::size_t(units.size()));
}

}  // namespace

std::string Utf16LeFile(std::string_view utf8) { return Utf16File(utf8, QStringConverter::Utf16LE, "\xFF\xFE"); }

std::string Utf16BeFile(std::string_view utf8) { return Utf16File(utf8, QStringConverter::Utf16BE, "\xFE\xFF"); }

}  // namespace skorvalin::test
