/*
 * Turns finished counts and device records into text for people, a JSON object, or CSV lines. The
 * text and JSON forms draw on the same summary, list of devices not set and list of unread files,
 * while the CSV form takes device records alone and has no totals. Nothing is counted or kept
 * here: the small helpers format one value, row or cell, and the three public printers put them
 * together. The text cuts long values to the line; JSON and CSV carry them whole.
 */
#include "ReportPrint.h"

#include "DeviceList.h"
#include "Json.h"
#include "SystemErrorText.h"
#include "Text.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace skorvalin::cli {

namespace {

constexpr int kLineWidth = 79;
// The column widths below add up to 61, and 18 + 61 = 79, so a wider column must take its blanks
// from here.
constexpr int kNameWidth = 18;

struct Column {
    const char* Heading;
    int Width;  // the heading right-aligned, with the blanks before it
};
// Devices, Set, Not set, its three outcomes as kFailures, Left: 79 columns with the names.
constexpr Column kColumns[] = {{"Devices", 8}, {"Set", 8}, {"Not set", 9}, {"Write", 8},
                               {"Read-back", 11}, {"Differs", 9}, {"Left", 8}};

// An explicit null keeps its key in the object, where inserting an undefined value would drop it.
QJsonValue Null() { return QJsonValue(QJsonValue::Null); }

// A name from the journal, whole when it fits the line, cut short otherwise.
QString Fitted(const QString& text, int width = kLineWidth)
{
    // The dots count in the width: 100 characters become the first 76 and three dots, 79 again.
    return text.size() <= width ? text : text.left(width - 3) + QStringLiteral("...");
}

QString LocalTime(JournalTime time)
{
    // Journal times are microseconds and Qt takes milliseconds, hence the division; without a zone
    // argument Qt gives local time.
    return QDateTime::fromMSecsSinceEpoch(qint64(time / 1000)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonValue UtcTime(std::optional<JournalTime> time)
{
    if (!time)
        return Null();
    // Qt writes a UTC time in this format with a closing Z and without the milliseconds.
    return QDateTime::fromMSecsSinceEpoch(qint64(*time / 1000), Qt::UTC).toString(Qt::ISODate);
}

QString ProductLabel(const std::optional<std::uint32_t>& productId, const std::optional<std::string>& name)
{
    const std::optional<QString> named = name ? std::optional(FromUtf8(*name)) : std::nullopt;
    if (!productId)
        return named.value_or(QStringLiteral("No product ID"));
    // With a name the ID follows in brackets, which keeps apart two products that share a name.
    const QString text = ProductText(*productId, named);
    return named ? text + QStringLiteral(" [%1]").arg(UpperHex(*productId, 4)) : text;
}

void PrintRow(QTextStream& out, const QString& name, const DeviceCounts& counts)
{
    QString line = Fitted(name);
    // A name of 18 characters still shares the line with its counts. A longer one gets a line of
    // its own, and the cleared line is then padded with 18 blanks, so the counts stay under their
    // headings.
    if (line.size() > kNameWidth) {
        out << line << '\n';
        line.clear();
    }
    line = line.leftJustified(kNameWidth);
    // Same order and number as kColumns, since the loop pairs them by index; the three NotSet
    // values follow the order of kFailures. Padding does not cut, so a count wider than its column
    // pushes the rest to the right.
    const std::uint64_t values[] = {counts.Devices, counts.Set, counts.NotSetInAll(), counts.NotSet[0],
                                    counts.NotSet[1], counts.NotSet[2], counts.Left};
    for (std::size_t i = 0; i < std::size(values); ++i)
        line += QString::number(values[i]).rightJustified(kColumns[i].Width);
    out << line << '\n';
}

void PrintHeading(QTextStream& out, const char* first)
{
    QString line = QString::fromLatin1(first).leftJustified(kNameWidth);
    for (const Column& column : kColumns)
        line += QString::fromLatin1(column.Heading).rightJustified(column.Width);
    out << line << '\n';
}

QJsonObject CountsJson(const DeviceCounts& counts)
{
    QJsonObject byOutcome;
    // NotSet is indexed as kFailures is, so the position gives each count its word. An outcome
    // with no device is still written, as 0. The casts are needed because QJsonValue has no
    // constructor for unsigned 64-bit numbers.
    for (std::size_t i = 0; i < kFailures.size(); ++i)
        byOutcome.insert(QString::fromUtf8(OutcomeWord(kFailures[i])), qint64(counts.NotSet[i]));
    return {{"devices", qint64(counts.Devices)}, {"set", qint64(counts.Set)},
            {"notSet", qint64(counts.NotSetInAll())}, {"notSetByOutcome", byOutcome}, {"left", qint64(counts.Left)}};
}

QJsonValue OptionalText(const std::optional<std::string>& text)
{
    return text ? QJsonValue(QString::fromStdString(*text)) : Null();
}

// RFC 4180 quoting; a leading = + - @ or control character would make a
// spreadsheet run the text as a formula.
QString CsvCell(const QString& text)
{
    QString cell = text;
    // The apostrophe goes in before the quoting, so that it ends up inside the quotes: =A1,B1
    // becomes '=A1,B1 and then "'=A1,B1". Text that merely starts with a minus sign gets one too.
    if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
        cell.prepend(u'\'');
    // Quotes within the cell are doubled before the outer pair is added; the other way round would
    // double the outer pair as well.
    if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r'))
        cell = u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return cell;
}

// The stations asked for, as a message names them.
QString StationsAsked(const QStringList& stations)
{
    // Reached only with at least one station, as PrintReportText has another sentence for an empty
    // list.
    std::vector<std::string> names;
    for (const QString& station : stations)
        names.push_back(Echo(station.toStdString()));
    return QString::fromStdString(Concat(stations.size() == 1 ? "station " : "the stations ", ShortList(names, ", ")));
}

}  // namespace

QString UnreadText(const UnreadableJournal& unread)
{
    return Echo(unread.Path) + QStringLiteral(": ") + FailureText(StatusCode(unread.Error));
}

void PrintReportText(const RecordScope& scope, const ReportSummary& summary, const std::vector<DeviceRecord>& notSet,
                     const std::vector<UnreadableJournal>& unread, QTextStream& out)
{
    // First and Last are read only in the last branch: with no record they hold no value. The full
    // stop after the branches ends whichever sentence was written.
    if (summary.Records == 0 && !scope.Stations.isEmpty()) {
        out << "No record of watch at " << StationsAsked(scope.Stations) << " is in the journal read";
    } else if (summary.Records == 0) {
        out << "No record of watch is in the journal read";
    } else {
        const QDateTime last = QDateTime::fromMSecsSinceEpoch(qint64(*summary.Last / 1000));
        out << summary.Records << " records of watch at " << summary.Stations.size() << " station(s), from "
            << LocalTime(*summary.First) << "\nto " << LocalTime(*summary.Last) << ' ' << last.timeZoneAbbreviation();
    }
    out << ".\n";
    if (summary.Unreadable != 0)
        out << summary.Unreadable << " other entries of skorvalin-cli are no record of this release: not counted.\n";
    // Both notes come before the return for an empty report, so a reader who sees no record still
    // learns what was left out.
    if (!unread.empty()) {
        out << unread.size() << " journal file(s) could not be read, and their records are not counted:\n";
        for (const UnreadableJournal& each : unread)
            out << "  " << UnreadText(each) << '\n';
    }
    if (summary.Records == 0)
        return;
    out << '\n';
    PrintHeading(out, "Station");
    // A device seen at two stations counts in both rows, so these rows can add up to more than the
    // total. The product rows do add up to it, as a device has one product there.
    for (const StationCounts& station : summary.Stations)
        PrintRow(out, QString::fromStdString(station.Station), station.Counts);
    out << '\n';
    PrintHeading(out, "Product");
    for (const ProductCounts& product : summary.Products)
        PrintRow(out, ProductLabel(product.ProductId, product.ProductName), product.Counts);
    out << '\n';
    PrintRow(out, QStringLiteral("Total"), summary.Total);
    out << "\n"
           "Each device counts once in a row, by its last record there. Not set: its\n"
           "last record is a failure: Write (write failed), Read-back (read-back\n"
           "failed) or Differs (read back differs). Left: it was unplugged.\n";
    // The total alone would not do: a device set at one station and unplugged at another has a
    // setting in all, but at the second station only a record of leaving.
    const auto onlyLeft = [](const DeviceCounts& counts) { return counts.OnlyLeft() != 0; };
    if (onlyLeft(summary.Total) || std::any_of(summary.Stations.begin(), summary.Stations.end(),
                                               [&](const StationCounts& station) { return onlyLeft(station.Counts); }))
        out << "A device with only a record of leaving there, its setting being outside\n"
               "the records read, counts in Devices and Left but not in Set or Not set.\n";
    if (notSet.empty())
        return;
    out << "\nDevices not set (" << notSet.size() << "), by the time of their last record:\n";
    for (const DeviceRecord& device : notSet) {
        // One call fills in the three values together, so a percent sign within one of them is not
        // taken for a place marker.
        out << Fitted(QStringLiteral("  %1  %2  %3").arg(SerialText(device.SerialNumber), LocalTime(device.Time),
                                                         QString::fromStdString(device.Station)))
            << '\n'
            << Fitted(QStringLiteral("      ") + QString::fromUtf8(OutcomeWord(device.Outcome)) + QStringLiteral(": ")
                      + FailureText(device.ErrorCode, FromUtf8(device.ErrorText)))
            << '\n';
    }
}

QJsonObject ReportJson(const RecordScope& scope, const ReportSummary& summary,
                       const std::vector<DeviceRecord>& notSet, const std::vector<UnreadableJournal>& unread)
{
    QJsonArray filesNotRead;
    // The path is given whole here, unlike in UnreadText.
    for (const UnreadableJournal& each : unread)
        filesNotRead.append(QJsonObject{{"file", each.Path}, {"error", ErrorJson(StatusCode(each.Error))}});
    QJsonArray stations;
    for (const StationCounts& station : summary.Stations) {
        QJsonObject row = CountsJson(station.Counts);
        row.insert("station", QString::fromStdString(station.Station));
        stations.append(row);
    }
    QJsonArray products;
    for (const ProductCounts& product : summary.Products) {
        QJsonObject row = CountsJson(product.Counts);
        // Null stands for the row of devices whose product ID is not known.
        row.insert("productId", product.ProductId ? QJsonValue(UpperHex(*product.ProductId, 4)) : Null());
        row.insert("productName", OptionalText(product.ProductName));
        products.append(row);
    }
    QJsonArray devices;
    // Serial numbers go out as hexadecimal text: they have 64 bits, and many JSON readers hold
    // numbers as doubles, exact only up to 2^53.
    for (const DeviceRecord& device : notSet)
        devices.append(QJsonObject{
            {"serialNumber", device.SerialNumber ? QJsonValue(UpperHex(*device.SerialNumber, 16)) : Null()},
            {"productId", device.ProductId ? QJsonValue(UpperHex(*device.ProductId, 4)) : Null()},
            {"productName", OptionalText(device.ProductName)},
            {"station", QString::fromStdString(device.Station)},
            {"time", UtcTime(device.Time)},
            {"outcome", QString::fromUtf8(OutcomeWord(device.Outcome))},
            {"error", ErrorJson(device.ErrorCode, FromUtf8(device.ErrorText))},
        });
    // The bounds asked for come first, null where none was given, then the times of the first and
    // last record counted, null when there is none.
    return {
        {"since", UtcTime(scope.Since)},
        {"until", UtcTime(scope.Until)},
        {"first", UtcTime(summary.First)},
        {"last", UtcTime(summary.Last)},
        {"records", qint64(summary.Records)},
        {"unreadableEntries", qint64(summary.Unreadable)},
        {"filesNotRead", filesNotRead},
        {"stations", stations},
        {"products", products},
        {"total", CountsJson(summary.Total)},
        {"devicesNotSet", devices},
    };
}

void PrintReportCsv(const std::vector<DeviceRecord>& devices, QTextStream& out)
{
    // The names must keep the order of the cells below.
    out << "serialNumber,productId,productName,station,time,event,outcome,errorCode,errorText\n";
    for (const DeviceRecord& device : devices) {
        // A device only seen leaving carries the default outcome Set and error code 0. Its cells
        // for these stay empty, so that it does not pass for a device that was set.
        const bool setting = device.Event != WatchEvent::Left;
        const bool failed = device.Event == WatchEvent::Failed;
        const QStringList cells{
            device.SerialNumber ? UpperHex(*device.SerialNumber, 16) : QString(),
            device.ProductId ? UpperHex(*device.ProductId, 4) : QString(),
            device.ProductName ? QString::fromStdString(*device.ProductName) : QString(),
            QString::fromStdString(device.Station),
            UtcTime(device.Time).toString(),
            QString::fromUtf8(WordsOf(device.Event).Word),
            setting ? QString::fromUtf8(OutcomeWord(device.Outcome)) : QString(),
            failed ? QString::number(device.ErrorCode) : QString(),
            failed ? QString::fromStdString(device.ErrorText) : QString(),
        };
        QStringList quoted;
        for (const QString& cell : cells)
            quoted.append(CsvCell(cell));
        out << quoted.join(u',') << '\n';
    }
}

}  // namespace skorvalin::cli
