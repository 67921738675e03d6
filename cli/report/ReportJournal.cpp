#include "ReportJournal.h"

#include "JournalWords.h"

#include <QDir>

#include <systemd/sd-id128.h>
#include <systemd/sd-journal.h>

#include <cerrno>
#include <memory>
#include <string>

namespace skorvalin::cli {

namespace {

struct JournalCloser {
    void operator()(sd_journal* journal) const { sd_journal_close(journal); }
};
using JournalHandle = std::unique_ptr<sd_journal, JournalCloser>;

// No field that the report reads comes near this; a long message or command
// line is left compressed.
constexpr std::size_t kDataThreshold = 4096;

JournalHandle OpenFiles(const std::vector<std::string>& paths, int& error)
{
    std::vector<const char*> list;
    for (const std::string& path : paths)
        list.push_back(path.c_str());
    list.push_back(nullptr);
    sd_journal* journal = nullptr;
    error = -sd_journal_open_files(&journal, list.data(), 0);
    return JournalHandle(error == 0 ? journal : nullptr);
}

bool IsJournalFile(const QString& name)
{
    return name.endsWith(QLatin1StringView(".journal")) || name.endsWith(QLatin1StringView(".journal~"));
}

bool IsMachineFolder(const QString& name)
{
    sd_id128_t id;
    return name.size() == 32 && sd_id128_from_string(name.toLatin1().constData(), &id) == 0;
}

// The journal files of a folder as journalctl --directory finds them: its
// own, and those of the folders of each machine in it. Errno when the folder
// itself cannot be read.
int ListJournalFiles(const QString& folder, std::vector<std::string>& files)
{
    const QDir dir(folder);
    if (!dir.exists())
        return ENOENT;
    if (!dir.isReadable())
        return EACCES;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                                                    QDir::Name)) {
        if (entry.isDir() && IsMachineFolder(entry.fileName())) {
            if (const int error = ListJournalFiles(entry.filePath(), files); error != 0 && error != ENOENT)
                return error;
        } else if (!entry.isDir() && IsJournalFile(entry.fileName())) {
            files.push_back(QFile::encodeName(entry.filePath()).toStdString());
        }
    }
    return 0;
}

bool IsStation(const QStringList& stations, std::string_view hostname)
{
    return stations.isEmpty() || stations.contains(QString::fromUtf8(hostname.data(), qsizetype(hostname.size())));
}

void ReadEntries(sd_journal* journal, const RecordScope& scope, ReportTally& tally)
{
    sd_journal_set_data_threshold(journal, kDataThreshold);
    // One match on one field: libsystemd seeks each match in every open
    // file at each step, so more fields cost many times more.
    sd_journal_add_match(journal, field::kProgramMatch.data(), field::kProgramMatch.size());
    if (scope.Since)
        sd_journal_seek_realtime_usec(journal, *scope.Since);
    JournalRecord record;
    while (sd_journal_next(journal) > 0) {
        JournalTime time = 0;
        if (sd_journal_get_realtime_usec(journal, &time) < 0) {
            tally.AddUnreadable();
            continue;
        }
        // A station's clock may have stepped back, so one entry past the end
        // does not mean that all after it are.
        if ((scope.Since && time < *scope.Since) || (scope.Until && time > *scope.Until))
            continue;
        EntryFields fields;
        const void* data = nullptr;
        std::size_t length = 0;
        int more = 0;
        sd_journal_restart_data(journal);
        while ((more = sd_journal_enumerate_available_data(journal, &data, &length)) > 0)
            fields.Take(std::string_view(static_cast<const char*>(data), length));
        if (fields.Hostname && !IsStation(scope.Stations, *fields.Hostname))
            continue;
        const EntryKind kind = more < 0 ? EntryKind::Unreadable : ReadRecord(fields, time, record);
        if (kind == EntryKind::Record)
            tally.Add(record);
        else if (kind == EntryKind::Unreadable)
            tally.AddUnreadable();
    }
}

}  // namespace

std::vector<QString> LocalJournalFolders()
{
    sd_id128_t machine;
    if (sd_id128_get_machine(&machine) < 0)
        return {};
    char id[SD_ID128_STRING_MAX];
    sd_id128_to_string(machine, id);
    return {QStringLiteral("/run/log/journal/") + QLatin1StringView(id),
            QStringLiteral("/var/log/journal/") + QLatin1StringView(id)};
}

JournalReading ReadJournal(const JournalSource& source, const RecordScope& scope, ReportTally& tally)
{
    JournalReading reading;
    const bool local = !source.Directory && source.Files.isEmpty();
    std::vector<std::string> files;
    if (!source.Files.isEmpty()) {
        for (const QString& file : source.Files)
            files.push_back(QFile::encodeName(file).toStdString());
    } else {
        for (const QString& folder : local ? LocalJournalFolders() : std::vector<QString>{*source.Directory})
            // The volatile journal is there only on machines that keep no other, and the other way round.
            if (const int error = ListJournalFiles(folder, files); error != 0 && !(local && error == ENOENT))
                reading.Unread.push_back({folder, error});
    }
    std::vector<std::string> readable;
    for (const std::string& file : files) {
        int error = 0;
        if (OpenFiles({file}, error))
            readable.push_back(file);
        else
            reading.Unread.push_back({QFile::decodeName(file.c_str()), error});
    }
    for (const UnreadableJournal& unread : reading.Unread)
        reading.LocalAccessDenied = reading.LocalAccessDenied || (local && (unread.Error == EACCES || unread.Error == EPERM));
    if (reading.LocalAccessDenied)
        return reading;
    if (readable.empty())
        return reading;
    int error = 0;
    const JournalHandle journal = OpenFiles(readable, error);
    if (!journal) {
        // Each of them opened alone a moment ago.
        for (const std::string& file : readable)
            reading.Unread.push_back({QFile::decodeName(file.c_str()), error});
        return reading;
    }
    reading.AnyRead = true;
    ReadEntries(journal.get(), scope, tally);
    return reading;
}

}  // namespace skorvalin::cli
