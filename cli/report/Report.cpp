#include "Report.h"

#include "ExitStatus.h"
#include "ReportJournal.h"
#include "ReportPrint.h"
#include "SystemErrorText.h"

#include <QJsonDocument>

#include <cerrno>

namespace skorvalin::cli {

namespace {

QString WhyUnread(int error)
{
    // The journal's own words for the two ways a file goes bad.
    if (error == EBADMSG)
        return QStringLiteral("the file is damaged");
    if (error == ENODATA)
        return QStringLiteral("the file is truncated");
    return ErrorText(StatusCode(error));
}

void NameUnread(const JournalReading& reading, QTextStream& err)
{
    for (const UnreadableJournal& unread : reading.Unread)
        err << "skorvalin-cli: report: cannot read " << (unread.Path.isEmpty() ? QStringLiteral("the journal") : unread.Path)
            << ": " << WhyUnread(unread.Error) << (reading.AnyRead ? "; the others are read\n" : "\n");
}

}  // namespace

int Report(const ReportChoice& choice, bool json, QTextStream& out, QTextStream& err)
{
    ReportTally tally;
    const JournalReading reading = ReadJournal(choice.Source, choice.Scope, tally);
    NameUnread(reading, err);
    if (reading.LocalAccessDenied) {
        err << "skorvalin-cli: report: this user may not read the whole journal of this machine, so its records\n"
               "cannot be counted. Root may, and so may the members of the groups adm and\n"
               "systemd-journal: sudo usermod -aG systemd-journal USER, then log in again.\n";
        return kCannotRead;
    }
    if (!reading.AnyRead) {
        if (reading.Unread.empty()) {
            QStringList folders;
            for (const QString& folder : LocalJournalFolders())
                folders.append(folder);
            err << "skorvalin-cli: report: there is no journal to read in "
                << (choice.Source.Directory ? *choice.Source.Directory : folders.join(QStringLiteral(" or "))) << '\n';
        }
        return kCannotRead;
    }
    const ReportSummary summary = tally.Summary();
    const std::vector<DeviceRecord> notSet = tally.Devices(true);
    if (choice.Csv) {
        PrintReportCsv(tally.Devices(false), out);
        if (summary.Unreadable != 0)
            err << "skorvalin-cli: report: " << summary.Unreadable
                << " other entries of skorvalin-cli are no record of this release: not counted\n";
    } else if (json) {
        out << QJsonDocument(ReportJson(choice.Scope, summary, notSet, reading.Unread)).toJson(QJsonDocument::Indented);
    } else {
        PrintReportText(summary, notSet, out);
    }
    return notSet.empty() ? kSucceeded : kFailed;
}

}  // namespace skorvalin::cli
