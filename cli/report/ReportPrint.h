#pragma once

#include "ReportChoice.h"
#include "ReportJournal.h"
#include "ReportTally.h"

#include <QJsonObject>
#include <QTextStream>

#include <vector>

namespace skorvalin::cli {

// The report for people, in 80 columns: what was read and what could not
// be, a table of stations, one of products, the totals, then each device not
// set with its last failure. Times are local, as journalctl shows them.
void PrintReportText(const RecordScope& scope, const ReportSummary& summary, const std::vector<DeviceRecord>& notSet,
                     const std::vector<UnreadableJournal>& unread, QTextStream& out);

// The report as `report --json` prints it (the schema's "report").
QJsonObject ReportJson(const RecordScope& scope, const ReportSummary& summary,
                       const std::vector<DeviceRecord>& notSet, const std::vector<UnreadableJournal>& unread);

// "PATH: ERROR 74: Bad message", the path cut short when it is long.
QString UnreadText(const UnreadableJournal& unread);

// One line per device with its last record, after a line of column names,
// for spreadsheets: quoted where a value needs it, and a value that a
// spreadsheet would take for a formula starts with a quotation mark.
void PrintReportCsv(const std::vector<DeviceRecord>& devices, QTextStream& out);

}  // namespace skorvalin::cli
