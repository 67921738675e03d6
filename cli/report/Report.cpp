/*
 * Reads journal records into a tally and prints it as CSV, JSON or text. Journals that could not
 * be read are named on standard error first, and if nothing can be counted the function returns
 * before printing any report. The exit status then comes from the devices not set and from the
 * unread files.
 */
#include "Report.h"

#include "ExitStatus.h"
#include "ReportJournal.h"
#include "ReportPrint.h"
#include "Text.h"

#include <QFile>
#include <QJsonDocument>

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>

namespace skorvalin::cli {

namespace {

// The group that systemd-journal-remote gives the files it collects: its
// members may read them, as root may, while adm and systemd-journal may not.
constexpr char kCollectorGroup[] = "systemd-journal-remote";

bool BelongsToCollector(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // getgrgid gives null for a group ID without an entry. The string_view makes the comparison
    // one of characters, not of pointers.
    const group* owner = ::getgrgid(status.st_gid);
    return owner && std::string_view(owner->gr_name) == kCollectorGroup;
}

void NameUnread(const JournalReading& reading, QTextStream& err)
{
    bool collected = false;
    for (const UnreadableJournal& unread : reading.Unread) {
        err << "skorvalin-cli: report: cannot read " << UnreadText(unread)
            << (reading.AnyRead ? "; the others are read\n" : "\n");
        // Collected over the whole loop so that the advice on group membership is printed once,
        // however many files need it.
        collected = collected || (unread.Error == EACCES && BelongsToCollector(unread.Path));
    }
    if (collected)
        err << "skorvalin-cli: report: the collected files belong to the group\n" << kCollectorGroup
            << ": root may read them, and so may its members:\nsudo usermod -aG " << kCollectorGroup
            << " USER, then log in again.\n";
}

}  // namespace

int Report(const ReportChoice& choice, bool json, QTextStream& out, QTextStream& err)
{
    ReportTally tally;
    // ReadJournal fills the tally, so the summary and the device lists below must be taken after
    // it.
    const JournalReading reading = ReadJournal(choice.Source, choice.Scope, tally);
    NameUnread(reading, err);
    if (reading.LocalAccessDenied) {
        err << "skorvalin-cli: report: this user may not read the whole journal of this machine, so its records\n"
               "cannot be counted. Root may, and so may the members of the groups adm and\n"
               "systemd-journal: sudo usermod -aG systemd-journal USER, then log in again.\n";
        return kCannotRead;
    }
    if (!reading.AnyRead) {
        // With unread files present, NameUnread has already given the reason, so this message is
        // only for finding no journal at all.
        if (reading.Unread.empty()) {
            QStringList folders;
            for (const QString& folder : LocalJournalFolders())
                folders.append(folder);
            err << "skorvalin-cli: report: there is no journal to read in "
                << (choice.Source.Directory ? Echo(*choice.Source.Directory) : folders.join(QStringLiteral(" or "))) << '\n';
        }
        return kCannotRead;
    }
    const ReportSummary summary = tally.Summary();
    // Taken for every format, CSV included, because the exit status depends on it.
    const std::vector<DeviceRecord> notSet = tally.Devices(true);
    if (choice.Csv) {
        PrintReportCsv(tally.Devices(false), out);
        if (summary.Unreadable != 0)
            err << "skorvalin-cli: report: " << summary.Unreadable
                << " other entries of skorvalin-cli are no record of this release: not counted\n";
    } else if (json) {
        out << QJsonDocument(ReportJson(choice.Scope, summary, notSet, reading.Unread)).toJson(QJsonDocument::Indented);
    } else {
        PrintReportText(choice.Scope, summary, notSet, reading.Unread, out);
    }
    // A device not set outranks an unread file: with both, the status is 1; with only the unread
    // file, it is 4.
    if (!notSet.empty())
        return kFailed;
    return reading.Unread.empty() ? kSucceeded : kIncomplete;
}

}  // namespace skorvalin::cli
