// report over journal files made as a collecting machine makes them: each
// station's entries, with the fields that watch gives them, written by
// systemd-journal-remote. Every expected count is worked out here from the
// test's own records, by grouping them per device and taking the last.

#include "Journal.h"
#include "Program.h"
#include "ExitStatus.h"
#include "SystemErrorText.h"
#include "support/CaseName.h"
#include "support/JournalFiles.h"
#include "support/JsonSchema.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace skorvalin;
using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

constexpr std::uint64_t kSecond = 1000000;
// The shift starts at 2025-03-04 08:00:00 UTC.
constexpr std::uint64_t kShiftStart = 1741075200 * kSecond;
constexpr std::uint32_t kBridge = 0x1234;    // the catalogue names it
constexpr std::uint32_t kAnalyser = 0x2001;  // the catalogue does not

// One record that a station's watch wrote.
struct Happening {
    std::string Station;
    int Second = 0;     // after the shift's start
    std::string Event;  // "set", "failed" or "left"
    std::optional<std::uint64_t> Serial;
    std::optional<std::uint32_t> Product;
    std::string Outcome;  // of set and failed
};

std::string Hex(std::uint64_t value, int digits)
{
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The event as watch --json gives it, as watch hands it to the journal.
QJsonObject EventOf(const Happening& happening)
{
    const QJsonValue null(QJsonValue::Null);
    QJsonObject event{
        {"event", QString::fromStdString(happening.Event)},
        {"deviceIndex", 0},
        {"serialNumber", happening.Serial ? QJsonValue(QString::fromStdString(Hex(*happening.Serial, 16))) : null},
        {"productId", happening.Product ? QJsonValue(QString::fromStdString(Hex(*happening.Product, 4))) : null},
        {"productName", happening.Product == kBridge ? QJsonValue("Skorvalin Bridge 200") : null},
    };
    if (happening.Event == "left")
        return event;
    event["outcome"] = QString::fromStdString(happening.Outcome);
    event["requested"] = QJsonObject{{"byte", "0x80"}, {"meaning", "full speed only"}};
    event["speedMode"] = happening.Outcome == "set" ? QJsonValue(QJsonObject{{"byte", "0x80"}, {"meaning", "full speed only"}})
                                                    : null;
    if (happening.Event == "failed")
        event["error"] = happening.Outcome == "write failed" ? QJsonObject{{"code", 19}, {"text", "No such device"}}
                                                             : QJsonObject{{"code", 5}, {"text", "Input/output error"}};
    return event;
}

// What journald adds to each entry that a station's watch sends.
std::vector<std::string> TrustedFields(const std::string& station)
{
    const std::string boot = Hex(std::hash<std::string>{}(station), 16) + "0123456789abcdef";
    return {"_HOSTNAME=" + station, "_TRANSPORT=journal", "_BOOT_ID=" + boot, "_PID=812", "_UID=998",
            "_COMM=skorvalin-cli", "_SYSTEMD_UNIT=skorvalin-watch@full.service"};
}

std::string EntryOf(const Happening& happening)
{
    std::vector<std::string> fields = JournalFields(EventOf(happening), "a line of watch");
    for (const std::string& trusted : TrustedFields(happening.Station))
        fields.push_back(trusted);
    return ExportEntry(kShiftStart + std::uint64_t(happening.Second) * kSecond, fields);
}

// --- What the records say, worked out the plain way ---

// A device is its product and serial number; one without a serial number
// is a device of its own.
std::string DeviceOf(const Happening& happening, std::size_t place)
{
    if (!happening.Serial)
        return "anonymous " + std::to_string(place);
    return (happening.Product ? Hex(*happening.Product, 4) : "none") + "/" + Hex(*happening.Serial, 16);
}

using Filter = std::function<bool(const Happening&)>;

// Counts as "name/field=value" lines, sorted, for messages that show what differs.
std::vector<std::string> ExpectedCounts(const std::vector<Happening>& records, const Filter& counted)
{
    // Per place (station, product, total), per device: its records in time order.
    std::map<std::string, std::map<std::string, std::vector<const Happening*>>> places{{"total", {}}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Happening& each = records[i];
        if (!counted(each))
            continue;
        const std::string product = each.Product ? Hex(*each.Product, 4) : "null";
        for (const std::string& place : {"stations/" + each.Station, "products/" + product, std::string("total")})
            places[place][DeviceOf(each, i)].push_back(&each);
    }
    std::vector<std::string> lines;
    for (auto& [place, devices] : places) {
        std::map<std::string, int> counts{{"devices", 0}, {"set", 0}, {"notSet", 0}, {"left", 0},
                                          {"write failed", 0}, {"read-back failed", 0}, {"read back differs", 0}};
        for (auto& [device, happenings] : devices) {
            std::stable_sort(happenings.begin(), happenings.end(),
                             [](const Happening* a, const Happening* b) { return a->Second < b->Second; });
            ++counts["devices"];
            const Happening* lastSetting = nullptr;
            bool left = false;
            for (const Happening* each : happenings) {
                left = left || each->Event == "left";
                if (each->Event != "left")
                    lastSetting = each;
            }
            counts["left"] += left;
            if (lastSetting && lastSetting->Event == "set")
                ++counts["set"];
            if (lastSetting && lastSetting->Event == "failed") {
                ++counts["notSet"];
                ++counts[lastSetting->Outcome];
            }
        }
        for (const auto& [name, count] : counts)
            lines.push_back(place + "/" + name + "=" + std::to_string(count));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The devices whose last record is a failure: "serial station outcome", sorted.
std::vector<std::string> ExpectedNotSet(const std::vector<Happening>& records, const Filter& counted)
{
    std::map<std::string, const Happening*> last;
    std::vector<const Happening*> ordered;
    for (const Happening& each : records)
        ordered.push_back(&each);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Happening* a, const Happening* b) { return a->Second < b->Second; });
    for (const Happening* each : ordered)
        if (counted(*each) && each->Event != "left")
            last[DeviceOf(*each, std::size_t(each - records.data()))] = each;
    std::vector<std::string> lines;
    for (const auto& [device, each] : last)
        if (each->Event == "failed")
            lines.push_back((each->Serial ? Hex(*each->Serial, 16) : "null") + " " + each->Station + " " + each->Outcome);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// --- What the report says ---

std::vector<std::string> ReportedCounts(const QJsonObject& report)
{
    std::vector<std::string> lines;
    const auto add = [&](const std::string& place, const QJsonObject& counts) {
        for (const char* name : {"devices", "set", "notSet", "left"})
            lines.push_back(place + "/" + name + "=" + std::to_string(counts[name].toInteger()));
        const QJsonObject byOutcome = counts["notSetByOutcome"].toObject();
        for (auto outcome = byOutcome.begin(); outcome != byOutcome.end(); ++outcome)
            lines.push_back(place + "/" + outcome.key().toStdString() + "=" + std::to_string(outcome.value().toInteger()));
    };
    for (const QJsonValue station : report["stations"].toArray())
        add("stations/" + station["station"].toString().toStdString(), station.toObject());
    for (const QJsonValue product : report["products"].toArray())
        add("products/" + (product["productId"].isNull() ? std::string("null") : product["productId"].toString().toStdString()),
            product.toObject());
    add("total", report["total"].toObject());
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> ReportedNotSet(const QJsonObject& report)
{
    std::vector<std::string> lines;
    for (const QJsonValue device : report["devicesNotSet"].toArray())
        lines.push_back((device["serialNumber"].isNull() ? std::string("null") : device["serialNumber"].toString().toStdString())
                        + " " + device["station"].toString().toStdString() + " " + device["outcome"].toString().toStdString());
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Failure(int error) { return FailureText(std::uint32_t(error)).toStdString(); }

struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A collecting machine's folder: one journal file per station, as
// systemd-journal-remote keeps them.
class JournalReport : public ::testing::Test {
protected:
    std::filesystem::path Collected() const { return Files.Path("remote"); }
    QString Folder() const { return QString::fromStdString(Collected().string()); }

    // Writes the records into one journal file per station, beside the files already there.
    void Write(const std::vector<Happening>& records, const std::vector<std::string>& extraEntries = {},
               const std::string& extraStation = "station-x")
    {
        std::filesystem::create_directories(Collected());
        std::map<std::string, std::vector<const Happening*>> byStation;
        for (const Happening& each : records)
            byStation[each.Station].push_back(&each);
        for (auto& [station, happenings] : byStation) {
            std::stable_sort(happenings.begin(), happenings.end(),
                             [](const Happening* a, const Happening* b) { return a->Second < b->Second; });
            std::string text;
            for (const Happening* each : happenings)
                text += EntryOf(*each);
            WriteStation(station, text);
        }
        if (!extraEntries.empty()) {
            std::string text;
            for (const std::string& entry : extraEntries)
                text += entry;
            WriteStation(extraStation, text);
        }
    }

    void WriteStation(const std::string& station, const std::string& exportText)
    {
        const auto exported = Files.Write(station + ".export", exportText);
        ASSERT_EQ(WriteJournalFile(Collected() / ("remote-" + station + ".journal"), exported), "");
    }

    static Outcome RunReport(QStringList arguments)
    {
        arguments.prepend(QStringLiteral("report"));
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        Outcome run;
        run.Status = RunProgram(arguments, out, err);
        out.flush();
        err.flush();
        run.Out = outText.toStdString();
        run.Err = errText.toStdString();
        return run;
    }

    // The report as JSON, which must match its schema.
    static QJsonObject Json(const Outcome& run)
    {
        ExpectMatchesSchema(QByteArray::fromStdString(run.Out), "report");
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
    }

    TestFolder Files;
};

const Filter kEverything = [](const Happening&) { return true; };

// A shift at several stations: devices set at once, set after failing,
// failing at one station and then another, unplugged or not, without a
// serial number or a product ID; from a fixed seed.
std::vector<Happening> Shift()
{
    std::mt19937 random(2025);
    const std::vector<std::string> stations{"station-1", "station-2", "station-3", "station-4", "station-5", "qa-bench"};
    const std::vector<std::string> failures{"write failed", "read-back failed", "read back differs"};
    std::vector<Happening> records;
    for (int device = 0; device < 180; ++device) {
        Happening base;
        base.Serial = 0x1A2B000000 + std::uint64_t(device);
        base.Product = device % 5 == 4 ? kAnalyser : kBridge;
        if (device % 17 == 16)
            base.Product.reset();
        if (device % 23 == 22)
            base.Serial.reset();
        int second = int(random() % 3000);
        const int attempts = 1 + int(random() % 3);
        for (int attempt = 0; attempt < attempts; ++attempt) {
            Happening happening = base;
            happening.Station = stations[random() % stations.size()];
            happening.Second = second;
            const bool failed = random() % 3 == 0;
            happening.Event = failed ? "failed" : "set";
            happening.Outcome = failed ? failures[random() % failures.size()] : "set";
            records.push_back(happening);
            second += 1 + int(random() % 400);
            if (random() % 2 == 0) {
                happening.Event = "left";
                happening.Second = second++;
                records.push_back(happening);
            }
        }
    }
    return records;
}

TEST_F(JournalReport, OfAShiftAtManyStationsHasTheCountsOfItsRecords)
{
    const std::vector<Happening> shift = Shift();
    Write(shift);

    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    EXPECT_EQ(ReportedCounts(report), ExpectedCounts(shift, kEverything));
    EXPECT_EQ(ReportedNotSet(report), ExpectedNotSet(shift, kEverything));
    EXPECT_EQ(report["records"].toInteger(), qint64(shift.size()));
    EXPECT_EQ(report["unreadableEntries"].toInteger(), 0);
    EXPECT_EQ(run.Status, ExpectedNotSet(shift, kEverything).empty() ? kSucceeded : kFailed);
    EXPECT_EQ(run.Err, "");
}

TEST_F(JournalReport, OfFilesIsThatOfTheirFolder)
{
    const std::vector<Happening> shift = Shift();
    Write(shift);
    QStringList files{"--file"};
    for (const auto& entry : std::filesystem::directory_iterator(Collected()))
        files.append(QString::fromStdString(entry.path().string()));

    const Outcome fromFiles = RunReport(files + QStringList{"--json"});
    const Outcome fromFolder = RunReport({"--directory", Folder(), "--json"});

    EXPECT_EQ(ReportedCounts(Json(fromFiles)), ReportedCounts(Json(fromFolder)));
    EXPECT_EQ(fromFiles.Status, fromFolder.Status);
}

struct BoundsCase {
    const char* What;
    QStringList Arguments;
    Filter Counted;
};

class ReportBounds : public JournalReport, public ::testing::WithParamInterface<BoundsCase> {};

// Each bound keeps the records within it, and the last record of a device is
// its last within them.
TEST_P(ReportBounds, CountOnlyTheRecordsWithin)
{
    const std::vector<Happening> shift = Shift();
    Write(shift);

    const Outcome run = RunReport(QStringList{"--directory", Folder(), "--json"} + GetParam().Arguments);
    const QJsonObject report = Json(run);

    EXPECT_EQ(ReportedCounts(report), ExpectedCounts(shift, GetParam().Counted));
    EXPECT_EQ(ReportedNotSet(report), ExpectedNotSet(shift, GetParam().Counted));
}

// 08:20:00 and 08:40:00 are 1200 and 2400 seconds into the shift.
INSTANTIATE_TEST_SUITE_P(Bounds, ReportBounds, ::testing::Values(
    BoundsCase{"since", {"--since", "2025-03-04 08:20:00 UTC"}, [](const Happening& h) { return h.Second >= 1200; }},
    BoundsCase{"until", {"--until", "2025-03-04 08:40 UTC"}, [](const Happening& h) { return h.Second <= 2400; }},
    BoundsCase{"since and until", {"--since", "2025-03-04 08:20:00 UTC", "--until=2025-03-04 08:40:00 UTC"},
               [](const Happening& h) { return h.Second >= 1200 && h.Second <= 2400; }},
    BoundsCase{"since the epoch, to the second", {"--since", "@1741076400", "--until", "@1741077599"},
               [](const Happening& h) { return h.Second >= 1200 && h.Second <= 2399; }},
    BoundsCase{"one station", {"--station", "station-2"}, [](const Happening& h) { return h.Station == "station-2"; }},
    BoundsCase{"two stations", {"--station", "station-2", "--station=qa-bench"},
               [](const Happening& h) { return h.Station == "station-2" || h.Station == "qa-bench"; }},
    BoundsCase{"a station and a time", {"--station", "station-3", "--until", "2025-03-04 08:40 UTC"},
               [](const Happening& h) { return h.Station == "station-3" && h.Second <= 2400; }},
    BoundsCase{"no such station", {"--station", "station-9"}, [](const Happening&) { return false; }},
    BoundsCase{"a time before the shift", {"--until", "2025-03-04 07:00 UTC"}, [](const Happening&) { return false; }}),
    CaseName());

// The three cases of the issue that a report must get right, spelled out.
TEST_F(JournalReport, CountsADeviceSetAfterFailingAsSetAndOneFailingTwiceOnce)
{
    const std::vector<Happening> records{
        {"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
        {"station-b", 20, "set", 0xA1, kBridge, "set"},  // set later, at another station
        {"station-a", 11, "failed", 0xB2, kBridge, "write failed"},
        {"station-b", 30, "failed", 0xB2, kBridge, "read back differs"},  // fails at two stations
        {"station-a", 5, "set", 0xC3, kAnalyser, "set"},
        {"station-a", 6, "left", 0xC3, kAnalyser, ""},
    };
    Write(records);

    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    EXPECT_EQ(run.Status, kFailed);
    const QJsonObject total = report["total"].toObject();
    EXPECT_EQ(total["devices"].toInteger(), 3);
    EXPECT_EQ(total["set"].toInteger(), 2);
    EXPECT_EQ(total["notSet"].toInteger(), 1);
    EXPECT_EQ(total["left"].toInteger(), 1);
    // Each station counts what it did itself: station-a failed two devices.
    EXPECT_EQ(report["stations"][0]["station"].toString(), "station-a");
    EXPECT_EQ(report["stations"][0]["notSetByOutcome"]["write failed"].toInteger(), 2);
    EXPECT_EQ(report["stations"][1]["set"].toInteger(), 1);
    ASSERT_EQ(report["devicesNotSet"].toArray().size(), 1);
    const QJsonObject device = report["devicesNotSet"][0].toObject();
    EXPECT_EQ(device["serialNumber"].toString(), "00000000000000B2");
    EXPECT_EQ(device["station"].toString(), "station-b");
    EXPECT_EQ(device["time"].toString(), "2025-03-04T08:00:30Z");
    EXPECT_EQ(device["outcome"].toString(), "read back differs");
    EXPECT_EQ(device["error"].toObject(), (QJsonObject{{"code", 5}, {"text", "Input/output error"}}));
    EXPECT_EQ(ReportedCounts(report), ExpectedCounts(records, kEverything));
}

// The files are read one after the other, station-a's first; the record
// that counts is the later in time, whichever file holds it.
TEST_F(JournalReport, TakesEachDevicesLastRecordByTimeWhicheverFileHoldsIt)
{
    Write({{"station-b", 10, "failed", 0xA1, kBridge, "write failed"}, {"station-a", 20, "set", 0xA1, kBridge, "set"},
           {"station-b", 40, "failed", 0xB2, kBridge, "read-back failed"}, {"station-a", 30, "set", 0xB2, kBridge, "set"},
           {"station-a", 50, "left", 0xB2, kBridge, ""}});

    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    EXPECT_EQ(ReportedNotSet(report), std::vector<std::string>{"00000000000000B2 station-b read-back failed"});
    EXPECT_EQ(report["total"]["set"].toInteger(), 1);
    EXPECT_EQ(report["total"]["left"].toInteger(), 1);
    EXPECT_EQ(run.Status, kFailed);
}

TEST_F(JournalReport, ListsStationsInTheOrderOfTheirNumbers)
{
    Write({{"station-10", 10, "set", 0xA1, kBridge, "set"}, {"station-2", 11, "set", 0xA2, kBridge, "set"},
           {"station-1", 12, "set", 0xA3, kBridge, "set"}, {"station-02", 13, "set", 0xA4, kBridge, "set"},
           {"qa", 14, "set", 0xA5, kBridge, "set"}});

    const QJsonObject report = Json(RunReport({"--directory", Folder(), "--json"}));

    QStringList stations;
    for (const QJsonValue station : report["stations"].toArray())
        stations.append(station["station"].toString());
    EXPECT_EQ(stations.join(u' ').toStdString(), "qa station-1 station-02 station-2 station-10");
}

TEST_F(JournalReport, EndsWithZeroWhenEveryDevicesLastRecordIsASuccess)
{
    Write({{"station-a", 10, "failed", 0xA1, kBridge, "write failed"}, {"station-a", 20, "set", 0xA1, kBridge, "set"}});

    const Outcome run = RunReport({"--directory", Folder()});

    EXPECT_EQ(run.Status, kSucceeded) << run.Out << run.Err;
    EXPECT_EQ(run.Out.find("Devices not set"), std::string::npos) << run.Out;
}

// A station's own line of watch, as plain text for people.
TEST_F(JournalReport, ForPeopleFitsEightyColumnsAndNamesEachDeviceNotSet)
{
    const char* zone = std::getenv("TZ");
    const std::string inherited = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    const std::string longStation(64, 's');
    Write({{"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
           {longStation, 20, "failed", 0xB2, std::nullopt, "read-back failed"},
           {"station-a", 30, "set", 0xC3, kAnalyser, "set"}});

    const Outcome run = RunReport({"--directory", Folder()});
    zone ? ::setenv("TZ", inherited.c_str(), 1) : ::unsetenv("TZ");

    EXPECT_EQ(run.Status, kFailed);
    std::size_t start = 0;
    for (std::size_t end; (end = run.Out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << run.Out.substr(start, end - start);
    EXPECT_EQ(run.Out,
              "3 records of watch at 2 station(s), from 2025-03-04 08:00:10\n"
              "to 2025-03-04 08:00:30 UTC.\n"
              "\n"
              "Station            Devices     Set  Not set   Write  Read-back  Differs    Left\n"
              + longStation + "\n"
              "                         1       0        1       0          1        0       0\n"
              "station-a                2       1        1       1          0        0       0\n"
              "\n"
              "Product            Devices     Set  Not set   Write  Read-back  Differs    Left\n"
              "Skorvalin Bridge 200 [1234]\n"
              "                         1       0        1       1          0        0       0\n"
              "Unknown PID [2001]       1       1        0       0          0        0       0\n"
              "No product ID            1       0        1       0          1        0       0\n"
              "\n"
              "Total                    3       1        2       1          1        0       0\n"
              "\n"
              "Each device counts once in a row, by its last record there. Not set: its\n"
              "last record is a failure: Write (write failed), Read-back (read-back\n"
              "failed) or Differs (read back differs). Left: it was unplugged.\n"
              "\n"
              "Devices not set (2), by the time of their last record:\n"
              "  0000 0000 0000 00A1  2025-03-04 08:00:10  station-a\n"
              "      write failed: ERROR 19: No such device\n"
              "  0000 0000 0000 00B2  2025-03-04 08:00:20  " + std::string(32, 's') + "...\n"
              "      read-back failed: ERROR 5: Input/output error\n");
}

TEST_F(JournalReport, ForSpreadsheetsHasOneLinePerDeviceWithItsLastRecord)
{
    Write({{"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
           {"station-b", 20, "set", 0xA1, kBridge, "set"},
           {"station-b", 21, "left", 0xA1, kBridge, ""},
           {"station-a", 30, "failed", std::nullopt, kAnalyser, "read back differs"},
           {"station-a", 40, "left", 0xC3, std::nullopt, ""}});

    const Outcome run = RunReport({"--directory", Folder(), "--csv"});

    EXPECT_EQ(run.Status, kFailed);
    EXPECT_EQ(run.Out,
              "serialNumber,productId,productName,station,time,event,outcome,errorCode,errorText\n"
              "00000000000000A1,1234,Skorvalin Bridge 200,station-b,2025-03-04T08:00:20Z,set,set,,\n"
              ",2001,,station-a,2025-03-04T08:00:30Z,failed,read back differs,5,Input/output error\n"
              "00000000000000C3,,,station-a,2025-03-04T08:00:40Z,left,,,\n");
}

// A name that a station's catalogue gives reaches a spreadsheet as text.
TEST_F(JournalReport, ForSpreadsheetsQuotesWhatNeedsItAndNeverWritesAFormula)
{
    std::vector<std::string> fields = JournalFields(
        QJsonObject{{"event", "set"}, {"outcome", "set"}, {"serialNumber", "00000000000000A1"}, {"productId", "1234"},
                    {"productName", "=HYPERLINK(\"x\"), \"200\"\nnew"}},
        "x");
    for (const std::string& trusted : TrustedFields("station-a"))
        fields.push_back(trusted);
    Write({}, {ExportEntry(kShiftStart, fields)});

    const Outcome run = RunReport({"--directory", Folder(), "--csv"});

    EXPECT_NE(run.Out.find(",\"'=HYPERLINK(\"\"x\"\"), \"\"200\"\"\nnew\",station-a,"), std::string::npos) << run.Out;
}

std::vector<std::string> Trusted(const std::vector<std::string>& fields, const std::string& station = "station-x")
{
    std::vector<std::string> all = fields;
    for (const std::string& trusted : TrustedFields(station))
        all.push_back(trusted);
    return all;
}

TEST_F(JournalReport, CountsEntriesWithoutThisReleasesFieldsAsUnreadableAndOtherProgramsNotAtAll)
{
    const std::string set = "MESSAGE_ID=" + std::string(MessageIdOf("set"));
    const std::string failed = "MESSAGE_ID=" + std::string(MessageIdOf("failed"));
    const std::string ours = "SYSLOG_IDENTIFIER=skorvalin-cli";
    const std::string serial = "SKORVALIN_SERIAL_NUMBER=00000000000000A1";
    std::uint64_t time = kShiftStart;
    const auto entry = [&](const std::vector<std::string>& fields) { return ExportEntry(time += kSecond, Trusted(fields)); };
    const std::vector<std::string> entries{
        // Other programs, one with a field of the same name.
        entry({"MESSAGE=Accepted publickey for root", "SYSLOG_IDENTIFIER=sshd"}),
        entry({"MESSAGE=x", "SYSLOG_IDENTIFIER=other", "SKORVALIN_EVENT=failed", serial}),
        // Lines of watch on its standard error, as the service's journal keeps them.
        ExportEntry(time += kSecond, {"MESSAGE=skorvalin-cli: watching for devices", ours, "_TRANSPORT=stdout", "_HOSTNAME=station-x"}),
        // The end of a watch run counts no device.
        entry(JournalFields(QJsonObject{{"event", "summary"}, {"handled", 1}, {"failed", 0}}, "watch: 1 handled")),
        // Unreadable: a failure without its outcome, an event that its ID
        // contradicts, an entry of an older release, a serial number that is
        // none, a failure without its error code.
        entry({failed, ours, "SKORVALIN_EVENT=failed", serial, "SKORVALIN_ERROR_CODE=5", "SKORVALIN_ERROR_TEXT=x"}),
        entry({set, ours, "SKORVALIN_EVENT=failed", "SKORVALIN_OUTCOME=write failed", serial}),
        entry({"MESSAGE=Skorvalin Bridge 200 (Device #0/SN: 0000 0000 0000 00A1): set to 0x80", ours}),
        entry({set, ours, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=set", "SKORVALIN_SERIAL_NUMBER=A1"}),
        entry({failed, ours, "SKORVALIN_EVENT=failed", "SKORVALIN_OUTCOME=write failed", serial, "SKORVALIN_ERROR_TEXT=x"}),
        // A set whose outcome says otherwise.
        entry({set, ours, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=write failed", serial}),
        // The one record.
        entry({set, ours, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=set", serial}),
    };
    Write({}, entries);

    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    EXPECT_EQ(report["records"].toInteger(), 1);
    EXPECT_EQ(report["unreadableEntries"].toInteger(), 6);
    EXPECT_EQ(report["total"]["devices"].toInteger(), 1);
    EXPECT_EQ(report["total"]["set"].toInteger(), 1);
    EXPECT_EQ(run.Status, kSucceeded);
    EXPECT_NE(RunReport({"--directory", Folder()}).Out.find("\n6 other entries of skorvalin-cli are no record of this release"),
              std::string::npos);
}

// A file cut short and one with a damaged header, beside good ones.
class DamagedReport : public JournalReport {
protected:
    void SetUp() override
    {
        Write(Records);
        const auto good = Collected() / "remote-station-a.journal";
        std::filesystem::copy_file(good, Collected() / "truncated.journal");
        std::filesystem::resize_file(Collected() / "truncated.journal", 4096);
        std::filesystem::copy_file(good, Collected() / "damaged.journal");
        std::fstream damaged(Collected() / "damaged.journal", std::ios::in | std::ios::out | std::ios::binary);
        damaged.write("NOTAJOURNAL", 11);
    }

    std::string Named(const char* file) const { return "cannot read " + (Collected() / file).string(); }

    const std::vector<Happening> Records{{"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
                                         {"station-b", 20, "set", 0xB2, kBridge, "set"}};
};

TEST_F(DamagedReport, NamesEachDamagedFileAndReadsTheOthers)
{
    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    EXPECT_NE(run.Err.find(Named("damaged.journal") + ": " + Failure(EBADMSG) + "; the others are read\n"),
              std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(Named("truncated.journal") + ": " + Failure(ENODATA) + "; the others are read\n"),
              std::string::npos) << run.Err;
    EXPECT_EQ(report["filesNotRead"].toArray().size(), 2);
    EXPECT_EQ(ReportedCounts(report), ExpectedCounts(Records, kEverything));
    EXPECT_EQ(run.Status, kFailed);
}

TEST_F(DamagedReport, GivenAsFilesToo)
{
    const Outcome run = RunReport({"--file", QString::fromStdString((Collected() / "damaged.journal").string()),
                               QString::fromStdString((Collected() / "remote-station-b.journal").string()), "--json"});

    EXPECT_NE(run.Err.find(Named("damaged.journal")), std::string::npos) << run.Err;
    EXPECT_EQ(Json(run)["total"].toObject()["set"].toInteger(), 1);
    EXPECT_EQ(run.Status, kIncomplete);
}

struct NoJournalCase {
    const char* What;
    QStringList Arguments;  // %1: the collecting folder, which holds only damaged files besides the good ones
    const char* Said;
};

class ReportOfNoJournal : public DamagedReport, public ::testing::WithParamInterface<NoJournalCase> {};

TEST_P(ReportOfNoJournal, EndsWithThree)
{
    std::filesystem::create_directories(Files.Path("empty"));
    QStringList arguments;
    for (const QString& argument : GetParam().Arguments)
        arguments.append(argument.contains(u'%') ? argument.arg(QString::fromStdString(Files.Path("").string())) : argument);

    const Outcome run = RunReport(arguments);

    EXPECT_EQ(run.Status, kCannotRead);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(GetParam().Said), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Sources, ReportOfNoJournal, ::testing::Values(
    NoJournalCase{"no such folder", {"--directory", "/nonexistent/remote"},
                  "cannot read /nonexistent/remote: ERROR 2: No such file or directory\n"},
    NoJournalCase{"a folder without journal files", {"--directory", "%1empty"}, "there is no journal to read in "},
    NoJournalCase{"only damaged files", {"--file", "%1remote/damaged.journal", "%1remote/truncated.journal"},
                  "truncated.journal: ERROR 61: No data available\n"},
    NoJournalCase{"no such file", {"--file", "/nonexistent.journal"},
                  "cannot read /nonexistent.journal: ERROR 2: No such file or directory\n"}), CaseName());

}  // namespace
