/*
 * Turns entries into a journal file in two steps: ExportEntry makes the text of one entry, which
 * the caller saves to a file, and WriteJournalFile has systemd-journal-remote convert that file.
 * Failures come back as text, with an empty string for success.
 */
#include "JournalFiles.h"

#include <QProcess>

namespace skorvalin::test {

namespace {

constexpr char kJournalRemote[] = "/lib/systemd/systemd-journal-remote";

void AppendLittleEndian(std::string& text, std::uint64_t value)
{
    // Lowest byte first whatever the machine's own order: 300 is written as 2C 01 and six zero
    // bytes.
    for (int byte = 0; byte < 8; ++byte)
        text += char((value >> (8 * byte)) & 0xFF);
}

}  // namespace

std::string ExportEntry(std::uint64_t time, const std::vector<std::string>& fields)
{
    std::string text = "__REALTIME_TIMESTAMP=" + std::to_string(time) + '\n';
    for (const std::string& field : fields) {
        const std::size_t equals = field.find('=');
        if (field.find('\n') == std::string::npos || equals == std::string::npos) {
            text += field;
        } else {
            // For "MESSAGE=a\nb" this writes MESSAGE, a line break, the length 3 in eight bytes,
            // then the value. The length tells a reader where the value ends, as its line breaks
            // cannot.
            text.append(field, 0, equals);
            text += '\n';
            AppendLittleEndian(text, field.size() - equals - 1);
            text.append(field, equals + 1);
        }
        text += '\n';
    }
    // The empty line closes the entry, so that entries can simply be joined.
    return text + '\n';
}

std::string WriteJournalFile(const std::filesystem::path& journal, const std::filesystem::path& exportFile,
                             int patienceMs)
{
    QProcess remote;
    remote.setProcessChannelMode(QProcess::MergedChannels);
    remote.start(QString::fromLatin1(kJournalRemote),
                 {QStringLiteral("--output=") + QString::fromStdString(journal.string()),
                  QString::fromStdString(exportFile.string())});
    if (!remote.waitForStarted(patienceMs))
        return std::string(kJournalRemote) + " did not start (install systemd-journal-remote): "
               + remote.errorString().toStdString();
    if (!remote.waitForFinished(patienceMs)) {
        remote.kill();
        // Collects the killed process before the QProcess is destroyed.
        remote.waitForFinished(patienceMs);
        return std::string(kJournalRemote) + " did not finish in time";
    }
    if (remote.exitStatus() != QProcess::NormalExit || remote.exitCode() != 0)
        return std::string(kJournalRemote) + " failed: " + remote.readAll().toStdString();
    return {};
}

}  // namespace skorvalin::test
