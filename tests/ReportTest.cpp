// report over journal files made as a collecting machine makes them: each
// station's entries, with the fields that watch gives them, written by
// systemd-journal-remote. Every expected count is worked out here from the
// test's own records, by grouping them per device and taking the last.

#include "Journal.h"
#include "Program.h"
#include "ExitStatus.h"
#include "SystemErrorText.h"
#include "Text.h"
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

// Journal times are microseconds since the epoch, so a record's seconds are multiplied by this
// before they are added to the shift's start.
constexpr std::uint64_t kSecond = 1000000;
// The shift starts at 2025-03-04 08:00:00 UTC.
constexpr std::uint64_t kShiftStart = 1741075200 * kSecond;
constexpr std::uint32_t kBridge = 0x1234;    // the catalogue names it
constexpr std::uint32_t kAnalyser = 0x2001;  // the catalogue does not

// One record that a station's watch wrote.
struct Happening {
    std::string Station;
    // Two records may have the same second. Their order in the vector then decides which is later,
    // as the stable sorts below keep it.
    int Second = 0;     // after the shift's start
    std::string Event;  // "set", "failed" or "left"
    // Without a value the event carries a JSON null, and DeviceOf takes the record for a device of
    // its own.
    std::optional<std::uint64_t> Serial;
    std::optional<std::uint32_t> Product;
    // For "failed" this must be one of "write failed", "read-back failed" and "read back differs":
    // ExpectedCounts uses the text as the name of the count it raises. For "left" nothing reads
    // it.
    std::string Outcome;  // of set and failed
};

// Upper-case hexadecimal, filled with zeros on the left up to the given number of digits:
// Hex(0xA1, 16) is "00000000000000A1" and Hex(0x1234, 4) is "1234". A value that needs more digits
// is not cut.
std::string Hex(std::uint64_t value, int digits)
{
    // Sixteen digits hold any 64-bit value, and the last place is for the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The event as watch --json gives it, as watch hands it to the journal.
QJsonObject EventOf(const Happening& happening)
{
    // A serial number, product ID or name that is not known stays in the event as a null member
    // instead of being left out.
    const QJsonValue null(QJsonValue::Null);
    QJsonObject event{
        {"event", QString::fromStdString(happening.Event)},
        {"deviceIndex", 0},
        {"serialNumber", happening.Serial ? QJsonValue(QString::fromStdString(Hex(*happening.Serial, 16))) : null},
        {"productId", happening.Product ? QJsonValue(QString::fromStdString(Hex(*happening.Product, 4))) : null},
        {"productName", happening.Product == kBridge ? QJsonValue("Skorvalin Bridge 200") : null},
    };
    // A device that left has no setting to tell of, so its event ends with the members that name
    // the device. An Outcome that the record still holds is ignored here.
    if (happening.Event == "left")
        return event;
    event["outcome"] = QString::fromStdString(happening.Outcome);
    event["requested"] = QJsonObject{{"byte", "0x80"}, {"meaning", "full speed only"}};
    // The speed mode is given for a device that was set; after a failure of any kind it is null.
    event["speedMode"] = happening.Outcome == "set" ? QJsonValue(QJsonObject{{"byte", "0x80"}, {"meaning", "full speed only"}})
                                                    : null;
    // The code follows from the outcome: a failed write gets 19, and the two read-back outcomes
    // get 5. The expected texts and JSON further down rely on these pairs.
    if (happening.Event == "failed")
        event["error"] = happening.Outcome == "write failed" ? QJsonObject{{"code", 19}, {"text", "No such device"}}
                                                             : QJsonObject{{"code", 5}, {"text", "Input/output error"}};
    return event;
}

// What journald adds to each entry that a station's watch sends.
std::vector<std::string> TrustedFields(const std::string& station)
{
    // Sixteen digits from the hash and sixteen fixed ones make the 32 that a boot ID has. The hash
    // of the name gives a station the same ID in all its entries, so they look like entries of one
    // boot.
    const std::string boot = Hex(std::hash<std::string>{}(station), 16) + "0123456789abcdef";
    return {"_HOSTNAME=" + station, "_TRANSPORT=journal", "_BOOT_ID=" + boot, "_PID=812", "_UID=998",
            "_COMM=skorvalin-cli", "_SYSTEMD_UNIT=skorvalin-watch@full.service"};
}

std::string EntryOf(const Happening& happening)
{
    // The fields come from the program's own JournalFields, so these tests also check that report
    // reads what watch sends. A field renamed on one side alone would show up here.
    std::vector<std::string> fields = JournalFields(EventOf(happening), "a line of watch");
    // The host name is among these fields, and it is where the report gets the station from.
    for (const std::string& trusted : TrustedFields(happening.Station))
        fields.push_back(trusted);
    return ExportEntry(kShiftStart + std::uint64_t(happening.Second) * kSecond, fields);
}

// --- What the records say, worked out the plain way ---

// A device is its product and serial number; one without a serial number
// is a device of its own.
std::string DeviceOf(const Happening& happening, std::size_t place)
{
    // The place is the record's index in the test's vector, which no two records share. Both
    // callers must pass the index in the unsorted vector, or two such devices could fall together.
    if (!happening.Serial)
        return "anonymous " + std::to_string(place);
    // The product is part of the key, so one serial number under two product IDs makes two
    // devices, and one without a product ID is a third: "1234/…A1", "2001/…A1" and "none/…A1".
    return (happening.Product ? Hex(*happening.Product, 4) : "none") + "/" + Hex(*happening.Serial, 16);
}

using Filter = std::function<bool(const Happening&)>;

// Counts as "name/field=value" lines, sorted, for messages that show what differs.
std::vector<std::string> ExpectedCounts(const std::vector<Happening>& records, const Filter& counted)
{
    // Per place (station, product, total), per device: its records in time order.
    std::map<std::string, std::map<std::string, std::vector<const Happening*>>> places{{"total", {}}};
    // "total" is in the map before the loop, so it gets its lines of zeros even when the filter
    // keeps no record. Stations and products appear only once a record of theirs is kept.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Happening& each = records[i];
        // The filter comes before the grouping. A device's last record is therefore its last
        // within the bounds, not its last of all.
        if (!counted(each))
            continue;
        const std::string product = each.Product ? Hex(*each.Product, 4) : "null";
        // A record goes into three groups, and a device is counted afresh in each. One that failed
        // at station-a and was then set at station-b is not set at the first, set at the second
        // and set in the total, so the stations need not add up to the total.
        for (const std::string& place : {"stations/" + each.Station, "products/" + product, std::string("total")})
            places[place][DeviceOf(each, i)].push_back(&each);
    }
    std::vector<std::string> lines;
    for (auto& [place, devices] : places) {
        // The counts start at zero so that a count nobody raises still yields a line such as
        // "total/left=0". The report has to give its zeros too, or the two lists differ.
        std::map<std::string, int> counts{{"devices", 0}, {"set", 0}, {"notSet", 0}, {"left", 0},
                                          {"write failed", 0}, {"read-back failed", 0}, {"read back differs", 0}};
        for (auto& [device, happenings] : devices) {
            // Records may come in any order, and the last one is sought by time. The sort must be
            // stable, since of two records with one time the later written counts.
            std::stable_sort(happenings.begin(), happenings.end(),
                             [](const Happening* a, const Happening* b) { return a->Second < b->Second; });
            ++counts["devices"];
            // This stays null for a device whose records in this group are all of leaving. Such a
            // device counts in "devices" and "left" but in neither "set" nor "notSet".
            const Happening* lastSetting = nullptr;
            bool left = false;
            for (const Happening* each : happenings) {
                // One leaving is enough, wherever it stands among the records, and a device that
                // left twice still counts once.
                left = left || each->Event == "left";
                // Leaving does not replace the last setting: set at 5 s and left at 6 s counts as
                // set and as left.
                if (each->Event != "left")
                    lastSetting = each;
            }
            counts["left"] += left;
            if (lastSetting && lastSetting->Event == "set")
                ++counts["set"];
            // A failure is counted twice over, in "notSet" and under its outcome, so within a
            // place the three outcomes add up to "notSet".
            if (lastSetting && lastSetting->Event == "failed") {
                ++counts["notSet"];
                ++counts[lastSetting->Outcome];
            }
        }
        for (const auto& [name, count] : counts)
            lines.push_back(place + "/" + name + "=" + std::to_string(count));
    }
    // The report lists stations and products in an order of its own. Sorting the lines on both
    // sides keeps that order out of the comparison; a separate test looks at it.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The devices whose last record is a failure: "serial station outcome", sorted.
std::vector<std::string> ExpectedNotSet(const std::vector<Happening>& records, const Filter& counted)
{
    // Walking the records in time order and overwriting the entry leaves each device's last
    // setting in the map.
    std::map<std::string, const Happening*> last;
    std::vector<const Happening*> ordered;
    for (const Happening& each : records)
        ordered.push_back(&each);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Happening* a, const Happening* b) { return a->Second < b->Second; });
    // The pointers were sorted but still point into the caller's vector, so the subtraction gives
    // the record's original index. DeviceOf needs that to tell devices without a serial number
    // apart.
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
    // Turns the report into the same "name/field=value" lines that ExpectedCounts makes, so that
    // the two compare as plain lists and a mismatch shows the lines that differ.
    std::vector<std::string> lines;
    // A count missing from the JSON would read as 0 here, because toInteger falls back to it. The
    // schema check in Json is made on the whole output before this.
    const auto add = [&](const std::string& place, const QJsonObject& counts) {
        for (const char* name : {"devices", "set", "notSet", "left"})
            lines.push_back(place + "/" + name + "=" + std::to_string(counts[name].toInteger()));
        // The outcomes are taken as they stand in the JSON, not looked up by name, so an outcome
        // too many or too few changes the number of lines and fails the comparison.
        const QJsonObject byOutcome = counts["notSetByOutcome"].toObject();
        for (auto outcome = byOutcome.begin(); outcome != byOutcome.end(); ++outcome)
            lines.push_back(place + "/" + outcome.key().toStdString() + "=" + std::to_string(outcome.value().toInteger()));
    };
    for (const QJsonValue station : report["stations"].toArray())
        add("stations/" + station["station"].toString().toStdString(), station.toObject());
    // A product without an ID is written as "null", the word that ExpectedCounts uses for it.
    for (const QJsonValue product : report["products"].toArray())
        add("products/" + (product["productId"].isNull() ? std::string("null") : product["productId"].toString().toStdString()),
            product.toObject());
    add("total", report["total"].toObject());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives lines in the form of ExpectedNotSet, "serial station outcome" with "null" for no serial
// number, and sorts them, so the report's own order by time is not checked here.
std::vector<std::string> ReportedNotSet(const QJsonObject& report)
{
    std::vector<std::string> lines;
    for (const QJsonValue device : report["devicesNotSet"].toArray())
        lines.push_back((device["serialNumber"].isNull() ? std::string("null") : device["serialNumber"].toString().toStdString())
                        + " " + device["station"].toString().toStdString() + " " + device["outcome"].toString().toStdString());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The words for an error number such as EBADMSG are taken from FailureText instead of being
// written out in each test.
std::string Failure(int error) { return FailureText(std::uint32_t(error)).toStdString(); }

// What one run of the program left behind. It has nothing to do with the member Outcome of a
// Happening, which is a text.
struct Outcome {
    // RunProgram's result replaces this; -1 is only the value before the run.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A collecting machine's folder: one journal file per station, as
// systemd-journal-remote keeps them.
class JournalReport : public ::testing::Test {
protected:
    // The folder does not exist until Write makes it. The name is also spelled out in the cases of
    // ReportOfNoJournal, as "%1remote/", and must be changed in both places.
    std::filesystem::path Collected() const { return Files.Path("remote"); }
    QString Folder() const { return QString::fromStdString(Collected().string()); }

    // Writes the records into one journal file per station, beside the files already there.
    void Write(const std::vector<Happening>& records, const std::vector<std::string>& extraEntries = {},
               const std::string& extraStation = "station-x")
    {
        // Made even when there are no records, so that a test can write extra entries alone. A
        // folder that is already there is no error.
        std::filesystem::create_directories(Collected());
        std::map<std::string, std::vector<const Happening*>> byStation;
        for (const Happening& each : records)
            byStation[each.Station].push_back(&each);
        for (auto& [station, happenings] : byStation) {
            // The entries of a file are written in time order, as a journal grows. Because the
            // sort is stable, records with one time keep the order the test gave them, which the
            // SameTime cases need.
            std::stable_sort(happenings.begin(), happenings.end(),
                             [](const Happening* a, const Happening* b) { return a->Second < b->Second; });
            std::string text;
            for (const Happening* each : happenings)
                text += EntryOf(*each);
            WriteStation(station, text);
        }
        // Extra entries go into one file of their own, in the order given and without sorting, so
        // a test must list them by time. The station's name here only names the file; the report
        // goes by the host name inside the entries.
        if (!extraEntries.empty()) {
            std::string text;
            for (const std::string& entry : extraEntries)
                text += entry;
            WriteStation(extraStation, text);
        }
    }

    void WriteStation(const std::string& station, const std::string& exportText)
    {
        // The export text is kept beside the collecting folder, not in it, so that a report over
        // the folder meets nothing but journal files.
        const auto exported = Files.Write(station + ".export", exportText);
        // An empty string means that the file was made; anything else appears in the failure
        // message. A failed ASSERT_EQ returns from this function alone, and the test that called
        // it goes on.
        ASSERT_EQ(WriteJournalFile(Collected() / ("remote-" + station + ".journal"), exported), "");
    }

    // Runs the program within the test's own process, with "report" put before the arguments and
    // strings in place of standard output and error. What the test sets in the environment, such
    // as TZ, therefore holds for the run.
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
        // Checked on every run whose JSON a test reads, so a change in the report's shape fails
        // even where the test looks at a single count.
        ExpectMatchesSchema(QByteArray::fromStdString(run.Out), "report");
        // Output that is no JSON object gives an empty object here, and lookups in it then read as
        // zeros and empty strings instead of stopping the test.
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
    }

    // GoogleTest builds a new fixture object for each test, so this member, and the journals
    // written through it, belong to a single test.
    TestFolder Files;
};

const Filter kEverything = [](const Happening&) { return true; };

// A shift at several stations: devices set at once, set after failing,
// failing at one station and then another, unplugged or not, without a
// serial number or a product ID; from a fixed seed.
std::vector<Happening> Shift()
{
    // The standard fixes the numbers that mt19937 gives for a seed, but not those of its
    // distributions, so the code below takes remainders. Each draw moves the sequence on: adding
    // or removing one changes all that follows.
    std::mt19937 random(2025);
    const std::vector<std::string> stations{"station-1", "station-2", "station-3", "station-4", "station-5", "qa-bench"};
    const std::vector<std::string> failures{"write failed", "read-back failed", "read back differs"};
    std::vector<Happening> records;
    for (int device = 0; device < 180; ++device) {
        Happening base;
        // The index is added to a fixed number, so no two devices of the shift share a serial
        // number.
        base.Serial = 0x1A2B000000 + std::uint64_t(device);
        base.Product = device % 5 == 4 ? kAnalyser : kBridge;
        // Ten of the 180 devices have no product ID (16, 33, up to 169) and seven have no serial
        // number (22, 45, up to 160). No device lacks both, as the first index to do so would be
        // 390.
        if (device % 17 == 16)
            base.Product.reset();
        if (device % 23 == 22)
            base.Serial.reset();
        // The first attempt falls in the first 3000 seconds, so the bounds at 1200 and 2400
        // seconds have records on both sides.
        int second = int(random() % 3000);
        const int attempts = 1 + int(random() % 3);
        for (int attempt = 0; attempt < attempts; ++attempt) {
            Happening happening = base;
            // The station is drawn anew for each attempt, so that a device can fail at one station
            // and be set at another.
            happening.Station = stations[random() % stations.size()];
            happening.Second = second;
            const bool failed = random() % 3 == 0;
            happening.Event = failed ? "failed" : "set";
            happening.Outcome = failed ? failures[random() % failures.size()] : "set";
            records.push_back(happening);
            // The next record is at least one second later, so within a device no two records have
            // the same time. Equal times are left to the SameTime cases.
            second += 1 + int(random() % 400);
            if (random() % 2 == 0) {
                // The leaving is recorded at the station of the attempt just made. The copy still
                // holds that attempt's outcome, which neither EventOf nor ExpectedCounts reads for
                // "left".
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
    // Records of leaving are counted here as well as those of setting, so the number is the size
    // of the whole shift.
    EXPECT_EQ(report["records"].toInteger(), qint64(shift.size()));
    EXPECT_EQ(report["unreadableEntries"].toInteger(), 0);
    // The status follows from the devices still not set at the end, not from the failures on the
    // way: a device that failed and was set later does not make it kFailed.
    EXPECT_EQ(run.Status, ExpectedNotSet(shift, kEverything).empty() ? kSucceeded : kFailed);
    EXPECT_EQ(run.Err, "");
}

TEST_F(JournalReport, OfFilesIsThatOfTheirFolder)
{
    const std::vector<Happening> shift = Shift();
    Write(shift);
    QStringList files{"--file"};
    // A directory iterator gives the files in no particular order, so the counts have to come out
    // the same whatever order the files are named in.
    for (const auto& entry : std::filesystem::directory_iterator(Collected()))
        files.append(QString::fromStdString(entry.path().string()));

    // One --file takes all the paths after it, and --json ends the list.
    const Outcome fromFiles = RunReport(files + QStringList{"--json"});
    const Outcome fromFolder = RunReport({"--directory", Folder(), "--json"});

    EXPECT_EQ(ReportedCounts(Json(fromFiles)), ReportedCounts(Json(fromFolder)));
    EXPECT_EQ(fromFiles.Status, fromFolder.Status);
}

// The filter says in terms of the test's records what the arguments ask of the report, so the two
// must always be changed together. For example "@1741077599" is 2399 seconds after the shift's
// start at 1741075200, hence Second <= 2399.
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

    // For the cases that keep no record, the expected list is the seven zeros of the total, so the
    // report must still give a total and must list no station or product.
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
    // 0xA1 fails and is then set elsewhere, 0xB2 fails at both stations, and 0xC3 is set and
    // unplugged. The numbers below are written by hand, so they do not depend on ExpectedCounts
    // being right.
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
    // Six records, three devices: A1 and C3 end as set, B2 as not set, and C3 is the one that
    // left.
    EXPECT_EQ(total["devices"].toInteger(), 3);
    EXPECT_EQ(total["set"].toInteger(), 2);
    EXPECT_EQ(total["notSet"].toInteger(), 1);
    EXPECT_EQ(total["left"].toInteger(), 1);
    // Each station counts what it did itself: station-a failed two devices.
    EXPECT_EQ(report["stations"][0]["station"].toString(), "station-a");
    // A1 counts as failed at station-a although station-b set it later, because a station is
    // judged by the last record made there. With B2 that makes two.
    EXPECT_EQ(report["stations"][0]["notSetByOutcome"]["write failed"].toInteger(), 2);
    EXPECT_EQ(report["stations"][1]["set"].toInteger(), 1);
    ASSERT_EQ(report["devicesNotSet"].toArray().size(), 1);
    const QJsonObject device = report["devicesNotSet"][0].toObject();
    // B2 has one line although it failed twice, and the line tells of the later failure:
    // station-b, 30 seconds into the shift, with that record's outcome and error.
    EXPECT_EQ(device["serialNumber"].toString(), "00000000000000B2");
    EXPECT_EQ(device["station"].toString(), "station-b");
    EXPECT_EQ(device["time"].toString(), "2025-03-04T08:00:30Z");
    EXPECT_EQ(device["outcome"].toString(), "read back differs");
    EXPECT_EQ(device["error"].toObject(), (QJsonObject{{"code", 5}, {"text", "Input/output error"}}));
    // The plain helpers are run over the same records, which ties them to the numbers spelled out
    // above.
    EXPECT_EQ(ReportedCounts(report), ExpectedCounts(records, kEverything));
}

// The files are read one after the other, station-a's first; the record
// that counts is the later in time, whichever file holds it.
TEST_F(JournalReport, TakesEachDevicesLastRecordByTimeWhicheverFileHoldsIt)
{
    // A1 is set at station-a after failing at station-b, so taking the file read last would
    // wrongly leave it as not set. B2 is the other way round: its failure at 40 s comes after the
    // set at 30 s, though that set is in the other file.
    Write({{"station-b", 10, "failed", 0xA1, kBridge, "write failed"}, {"station-a", 20, "set", 0xA1, kBridge, "set"},
           {"station-b", 40, "failed", 0xB2, kBridge, "read-back failed"}, {"station-a", 30, "set", 0xB2, kBridge, "set"},
           {"station-a", 50, "left", 0xB2, kBridge, ""}});

    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    // The leaving at 50 s is B2's last record of all, yet the failure at 40 s remains its last
    // setting and keeps it in the list.
    EXPECT_EQ(ReportedNotSet(report), std::vector<std::string>{"00000000000000B2 station-b read-back failed"});
    EXPECT_EQ(report["total"]["set"].toInteger(), 1);
    EXPECT_EQ(report["total"]["left"].toInteger(), 1);
    EXPECT_EQ(run.Status, kFailed);
}

TEST_F(JournalReport, ListsStationsInTheOrderOfTheirNumbers)
{
    // The records' times follow neither the order of the names nor that of the numbers, so the
    // order of the list cannot come from them by chance.
    Write({{"station-10", 10, "set", 0xA1, kBridge, "set"}, {"station-2", 11, "set", 0xA2, kBridge, "set"},
           {"station-1", 12, "set", 0xA3, kBridge, "set"}, {"station-02", 13, "set", 0xA4, kBridge, "set"},
           {"qa", 14, "set", 0xA5, kBridge, "set"}});

    const QJsonObject report = Json(RunReport({"--directory", Folder(), "--json"}));

    QStringList stations;
    for (const QJsonValue station : report["stations"].toArray())
        stations.append(station["station"].toString());
    // Compared as text, station-10 would come before station-2. The digits count as a number
    // instead, and of two names with the same number, 02 comes before 2.
    EXPECT_EQ(stations.join(u' ').toStdString(), "qa station-1 station-02 station-2 station-10");
}

TEST_F(JournalReport, EndsWithZeroWhenEveryDevicesLastRecordIsASuccess)
{
    Write({{"station-a", 10, "failed", 0xA1, kBridge, "write failed"}, {"station-a", 20, "set", 0xA1, kBridge, "set"}});

    const Outcome run = RunReport({"--directory", Folder()});

    EXPECT_EQ(run.Status, kSucceeded) << run.Out << run.Err;
    // With no device to list, the whole section is left out, its heading included.
    EXPECT_EQ(run.Out.find("Devices not set"), std::string::npos) << run.Out;
}

// A station's own line of watch, as plain text for people.
TEST_F(JournalReport, ForPeopleFitsEightyColumnsAndNamesEachDeviceNotSet)
{
    const char* zone = std::getenv("TZ");
    // The value is copied before setenv, which may make the pointer from getenv invalid. After
    // that the pointer serves only to tell whether TZ was set at all, since an empty TZ and none
    // are different things.
    const std::string inherited = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    // Too long for the first column, so its row must be broken in two, and its name in the list of
    // devices must be cut.
    const std::string longStation(64, 's');
    Write({{"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
           {longStation, 20, "failed", 0xB2, std::nullopt, "read-back failed"},
           {"station-a", 30, "set", 0xC3, kAnalyser, "set"}});

    const Outcome run = RunReport({"--directory", Folder()});
    // Put back at once after the run, so that later tests in this process see the time zone they
    // would have seen without this one.
    zone ? ::setenv("TZ", inherited.c_str(), 1) : ::unsetenv("TZ");

    EXPECT_EQ(run.Status, kFailed);
    std::size_t start = 0;
    // Takes the text line by line, from one newline to the next, and names the line that is too
    // long. The whole text is compared below, but this limit still holds if someone changes that
    // text.
    for (std::size_t end; (end = run.Out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << run.Out.substr(start, end - start);
    // The counts come from the three records: station-a has two devices, one set and one failed to
    // write, and the long name has one that failed to read back. A name that does not fit its
    // column stands on a line of its own with the numbers beneath. In the last list the station is
    // cut to 32 letters and three dots.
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
    // Covers the three kinds of line: a device set and then unplugged, one without a serial number
    // that failed, and one whose only record is of leaving.
    Write({{"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
           {"station-b", 20, "set", 0xA1, kBridge, "set"},
           {"station-b", 21, "left", 0xA1, kBridge, ""},
           {"station-a", 30, "failed", std::nullopt, kAnalyser, "read back differs"},
           {"station-a", 40, "left", 0xC3, std::nullopt, ""}});

    const Outcome run = RunReport({"--directory", Folder(), "--csv"});

    EXPECT_EQ(run.Status, kFailed);
    // A1's line shows the set at 20 s, not the leaving at 21 s, as the last setting goes first. C3
    // has no setting, so its line gives the leaving. What is not known is an empty field, and the
    // lines follow the time of their records.
    EXPECT_EQ(run.Out,
              "serialNumber,productId,productName,station,time,event,outcome,errorCode,errorText\n"
              "00000000000000A1,1234,Skorvalin Bridge 200,station-b,2025-03-04T08:00:20Z,set,set,,\n"
              ",2001,,station-a,2025-03-04T08:00:30Z,failed,read back differs,5,Input/output error\n"
              "00000000000000C3,,,station-a,2025-03-04T08:00:40Z,left,,,\n");
}

// A name that a station's catalogue gives reaches a spreadsheet as text.
TEST_F(JournalReport, ForSpreadsheetsQuotesWhatNeedsItAndNeverWritesAFormula)
{
    // JournalFields is called directly because EventOf gives a fixed product name. This one holds
    // what a spreadsheet file must treat with care: an equals sign at the start, quotes, a comma
    // and a newline.
    std::vector<std::string> fields = JournalFields(
        QJsonObject{{"event", "set"}, {"outcome", "set"}, {"serialNumber", "00000000000000A1"}, {"productId", "1234"},
                    {"productName", "=HYPERLINK(\"x\"), \"200\"\nnew"}},
        "x");
    for (const std::string& trusted : TrustedFields("station-a"))
        fields.push_back(trusted);
    // The file is named for station-x but the entry's host name is station-a, and the line
    // expected below has station-a.
    Write({}, {ExportEntry(kShiftStart, fields)});

    const Outcome run = RunReport({"--directory", Folder(), "--csv"});

    // An apostrophe before the equals sign makes the cell text, not a formula. The comma, quotes
    // and newline require quotes around the field, in which each inner quote is doubled and the
    // newline stays as it is.
    EXPECT_NE(run.Out.find(",\"'=HYPERLINK(\"\"x\"\"), \"\"200\"\"\nnew\",station-a,"), std::string::npos) << run.Out;
}

// Completes a hand-made list of fields with those that journald adds, so that a test using it
// departs from a true entry only in the fields it gives.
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
    // Each call moves the time on by a second. The entries of a braced list are made from left to
    // right, so they are in time order, as Write leaves extra entries unsorted.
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
    // Of the eleven entries, four are passed over without a count: two of other programs, the line
    // on standard error and the summary. Six are unreadable and one is a record.
    EXPECT_EQ(report["unreadableEntries"].toInteger(), 6);
    EXPECT_EQ(report["total"]["devices"].toInteger(), 1);
    EXPECT_EQ(report["total"]["set"].toInteger(), 1);
    // Unreadable entries are counted and shown, but they do not change the status, which here
    // follows the one device that was set.
    EXPECT_EQ(run.Status, kSucceeded);
    EXPECT_NE(RunReport({"--directory", Folder()}).Out.find("\n6 other entries of skorvalin-cli are no record of this release"),
              std::string::npos);
}

// A file cut short and one with a damaged header, beside good ones.
class DamagedReport : public JournalReport {
protected:
    void SetUp() override
    {
        // Records is a member with its own initialiser, so it is filled before GoogleTest calls
        // SetUp.
        Write(Records);
        const auto good = Collected() / "remote-station-a.journal";
        std::filesystem::copy_file(good, Collected() / "truncated.journal");
        // The start of the file stays as it was and the rest is gone, so the file still looks like
        // a journal. The tests expect ENODATA for it, against EBADMSG for the other.
        std::filesystem::resize_file(Collected() / "truncated.journal", 4096);
        std::filesystem::copy_file(good, Collected() / "damaged.journal");
        // Opening for reading and writing keeps the contents, where writing alone would empty the
        // file. The eleven bytes then overwrite its start, where a journal has its signature, and
        // the stream is closed at the end of SetUp, before a test reads the file.
        std::fstream damaged(Collected() / "damaged.journal", std::ios::in | std::ios::out | std::ios::binary);
        damaged.write("NOTAJOURNAL", 11);
    }

    // The start of the message on standard error, with the full path; a test adds the reason after
    // it where it checks that too.
    std::string Named(const char* file) const { return "cannot read " + (Collected() / file).string(); }

    // station-a's only device is not set and station-b's is set. A test picks the status it is
    // after by the files it names: station-b's beside a damaged one gives kIncomplete, the whole
    // folder kFailed.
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
    // The damaged files are copies of station-a's, but they add nothing: the counts are those of
    // the two good files.
    EXPECT_EQ(ReportedCounts(report), ExpectedCounts(Records, kEverything));
    EXPECT_EQ(run.Status, kFailed);
}

TEST_F(DamagedReport, GivenAsFilesToo)
{
    const Outcome run = RunReport({"--file", QString::fromStdString((Collected() / "damaged.journal").string()),
                               QString::fromStdString((Collected() / "remote-station-b.journal").string()), "--json"});

    EXPECT_NE(run.Err.find(Named("damaged.journal")), std::string::npos) << run.Err;
    EXPECT_EQ(Json(run)["total"].toObject()["set"].toInteger(), 1);
    // No device read is a failure, but a file is missing from the counts, so the run may not end
    // as a success.
    EXPECT_EQ(run.Status, kIncomplete);
}

struct NoJournalCase {
    const char* What;
    QStringList Arguments;  // %1: the collecting folder, which holds only damaged files besides the good ones
    // A part of what standard error must hold, not the whole of it: with two damaged files, the
    // case looks for the message about one.
    const char* Said;
};

class ReportOfNoJournal : public DamagedReport, public ::testing::WithParamInterface<NoJournalCase> {};

TEST_P(ReportOfNoJournal, EndsWithThree)
{
    // For the case of a folder without journal files; the other cases do not use it.
    std::filesystem::create_directories(Files.Path("empty"));
    QStringList arguments;
    // QString::arg warns when a text has no place for its argument, so paths without %1 are passed
    // as they are. The cases write "%1empty" without a slash, so the folder's path must end in
    // one.
    for (const QString& argument : GetParam().Arguments)
        arguments.append(argument.contains(u'%') ? argument.arg(QString::fromStdString(Files.Path("").string())) : argument);

    const Outcome run = RunReport(arguments);

    EXPECT_EQ(run.Status, kCannotRead);
    // When nothing at all could be read there is no report, not even one of zeros; the reason is
    // on standard error.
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


// --- Odd entries: each alone beside one good record, so that each kind is
// counted by itself ---

struct OddEntryCase {
    const char* What;
    std::vector<std::string> Fields;  // the whole entry: no trusted field is added
    int Unreadable;                   // 1: an unreadable entry; 0: no entry of a record at all
};

const std::string kOurs = "SYSLOG_IDENTIFIER=skorvalin-cli";
const std::string kSetId = "MESSAGE_ID=" + std::string(MessageIdOf("set"));
const std::string kFailedId = "MESSAGE_ID=" + std::string(MessageIdOf("failed"));
// This differs from the serial number of the good entry beside it, A1, so an odd entry wrongly
// taken for a record would raise the number of devices to two.
const std::string kSerial = "SKORVALIN_SERIAL_NUMBER=00000000000000B2";
// The least that an entry of a record has from journald here. The cases without a host name, or
// with an empty one, are unreadable, and one with the transport stdout is not counted at all.
const std::vector<std::string> kJournald{"_TRANSPORT=journal", "_HOSTNAME=station-x"};

// A failure that lacks its error code and text, which the caller adds. The given fields are added
// and replace nothing, so naming one that is already there, such as the serial number, makes an
// entry with that field twice.
std::vector<std::string> FailureEntry(const std::vector<std::string>& changed)
{
    std::vector<std::string> fields{kFailedId, kOurs, "SKORVALIN_EVENT=failed", "SKORVALIN_OUTCOME=write failed", kSerial};
    fields.insert(fields.end(), changed.begin(), changed.end());
    fields.insert(fields.end(), kJournald.begin(), kJournald.end());
    return fields;
}

// The entries below differ from this one in one way each.
TEST_F(JournalReport, CountsAWholeFailureEntryAsADeviceNotSet)
{
    // Shows that the entry on which the odd ones are built is readable in itself. Without this, a
    // slip in FailureEntry would make each of those cases pass for the wrong reason.
    Write({}, {ExportEntry(kShiftStart, FailureEntry({"SKORVALIN_ERROR_CODE=19", "SKORVALIN_ERROR_TEXT=No such device"}))});

    const QJsonObject report = Json(RunReport({"--directory", Folder(), "--json"}));

    EXPECT_EQ(report["unreadableEntries"].toInteger(), 0);
    EXPECT_EQ(ReportedNotSet(report), std::vector<std::string>{"00000000000000B2 station-x write failed"});
}

// The station's words for its failure are data: the collector's system may
// word the code otherwise, or not know it at all.
TEST_F(JournalReport, GivesEachFailureInTheWordsOfItsStation)
{
    // Code 19 has other words in the test's own events, "No such device", so the report can have
    // these only from the entry.
    Write({}, {ExportEntry(kShiftStart, FailureEntry({"SKORVALIN_ERROR_CODE=19", "SKORVALIN_ERROR_TEXT=Gerät entfernt"}))});

    const Outcome run = RunReport({"--directory", Folder()});

    EXPECT_NE(run.Out.find("write failed: ERROR 19: Gerät entfernt\n"), std::string::npos) << run.Out;
}

class OddEntry : public JournalReport, public ::testing::WithParamInterface<OddEntryCase> {};

// One of the error codes, 4294967296, is 2 to the power of 32, the first number that 32 bits
// cannot hold. Cut to 32 bits it would read as 0, so it must be refused as unreadable.
TEST_P(OddEntry, IsCountedAsWhatItIsAndNeverAsADevice)
{
    std::vector<std::string> good{kSetId, kOurs, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=set",
                                  "SKORVALIN_SERIAL_NUMBER=00000000000000A1"};
    good.insert(good.end(), kJournald.begin(), kJournald.end());
    // The odd entry comes first and the good one a second later, so the case also shows that
    // reading goes on after an entry that is no record.
    Write({}, {ExportEntry(kShiftStart, GetParam().Fields), ExportEntry(kShiftStart + kSecond, good)});

    const Outcome run = RunReport({"--directory", Folder(), "--json"});
    const QJsonObject report = Json(run);

    EXPECT_EQ(report["unreadableEntries"].toInteger(), GetParam().Unreadable);
    EXPECT_EQ(report["records"].toInteger(), 1);
    // The whole object is compared, so an odd entry that slipped into any of the counts would
    // show.
    EXPECT_EQ(report["total"].toObject(), (QJsonObject{{"devices", 1}, {"set", 1}, {"notSet", 0}, {"left", 0},
        {"notSetByOutcome", QJsonObject{{"write failed", 0}, {"read-back failed", 0}, {"read back differs", 0}}}}));
    EXPECT_EQ(run.Status, kSucceeded) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Entries, OddEntry, ::testing::Values(
    OddEntryCase{"a failure without its error text", FailureEntry({"SKORVALIN_ERROR_CODE=19"}), 1},
    OddEntryCase{"a failure without its error code", FailureEntry({"SKORVALIN_ERROR_TEXT=No such device"}), 1},
    OddEntryCase{"an error code in letters", FailureEntry({"SKORVALIN_ERROR_CODE=EIO", "SKORVALIN_ERROR_TEXT=x"}), 1},
    OddEntryCase{"a negative error code", FailureEntry({"SKORVALIN_ERROR_CODE=-5", "SKORVALIN_ERROR_TEXT=x"}), 1},
    OddEntryCase{"an error code past 32 bits", FailureEntry({"SKORVALIN_ERROR_CODE=4294967296", "SKORVALIN_ERROR_TEXT=x"}), 1},
    OddEntryCase{"an empty error code", FailureEntry({"SKORVALIN_ERROR_CODE=", "SKORVALIN_ERROR_TEXT=x"}), 1},
    OddEntryCase{"an error code with a blank", FailureEntry({"SKORVALIN_ERROR_CODE= 5", "SKORVALIN_ERROR_TEXT=x"}), 1},
    OddEntryCase{"a field given twice", FailureEntry({"SKORVALIN_ERROR_CODE=19", "SKORVALIN_ERROR_TEXT=x",
                                                 "SKORVALIN_SERIAL_NUMBER=00000000000000C3"}), 1},
    OddEntryCase{"an outcome given twice", FailureEntry({"SKORVALIN_OUTCOME=read back differs", "SKORVALIN_ERROR_CODE=5",
                                                    "SKORVALIN_ERROR_TEXT=x"}), 1},
    OddEntryCase{"no station", {kFailedId, kOurs, "SKORVALIN_EVENT=failed", "SKORVALIN_OUTCOME=write failed", kSerial,
                                "SKORVALIN_ERROR_CODE=19", "SKORVALIN_ERROR_TEXT=x", "_TRANSPORT=journal"}, 1},
    OddEntryCase{"an empty station", {kFailedId, kOurs, "SKORVALIN_EVENT=failed", "SKORVALIN_OUTCOME=write failed", kSerial,
                                      "SKORVALIN_ERROR_CODE=19", "SKORVALIN_ERROR_TEXT=x", "_TRANSPORT=journal", "_HOSTNAME="}, 1},
    OddEntryCase{"a failure without its outcome", {kFailedId, kOurs, "SKORVALIN_EVENT=failed", kSerial, "SKORVALIN_ERROR_CODE=5",
                                                   "SKORVALIN_ERROR_TEXT=x", "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 1},
    OddEntryCase{"an event that its ID contradicts", {kSetId, kOurs, "SKORVALIN_EVENT=failed", "SKORVALIN_OUTCOME=write failed",
                                                      kSerial, "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 1},
    OddEntryCase{"a set whose outcome is a failure", {kSetId, kOurs, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=write failed",
                                                      kSerial, "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 1},
    OddEntryCase{"a serial number too short", {kSetId, kOurs, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=set",
                                               "SKORVALIN_SERIAL_NUMBER=B2", "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 1},
    OddEntryCase{"a product ID that is no number", {kSetId, kOurs, "SKORVALIN_EVENT=set", "SKORVALIN_OUTCOME=set", kSerial,
                                                    "SKORVALIN_PRODUCT_ID=12G4", "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 1},
    OddEntryCase{"an entry of an older release", {"MESSAGE=Bridge (Device #0/SN: 0000 0000 0000 00B2): set to 0x80", kOurs,
                                                  "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 1},
    OddEntryCase{"the summary of a run", {"MESSAGE_ID=" + std::string(MessageIdOf("summary")), kOurs, "SKORVALIN_EVENT=summary",
                                          "SKORVALIN_HANDLED=1", "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 0},
    OddEntryCase{"a line on standard error", {"MESSAGE=skorvalin-cli: watching for devices", kOurs, "_TRANSPORT=stdout",
                                              "_HOSTNAME=station-x"}, 0},
    OddEntryCase{"another program with a field of ours", {"MESSAGE=x", "SYSLOG_IDENTIFIER=other", "SKORVALIN_EVENT=failed",
                                                          kSerial, "_TRANSPORT=journal", "_HOSTNAME=station-x"}, 0}),
    CaseName());

// Two records of one device with one time: the later one written counts.
struct SameTimeCase {
    const char* What;
    // The records of a case must share one station, as the order of writing can decide between
    // them only within one file.
    std::vector<Happening> Records;  // in the order watch wrote them
    int Set;
    int NotSet;
};

class SameTime : public JournalReport, public ::testing::WithParamInterface<SameTimeCase> {};

TEST_P(SameTime, TheLaterWrittenIsTheDevicesLast)
{
    // Write's sort by time is stable, so the two entries get into the file in the order of the
    // case.
    Write(GetParam().Records);

    const QJsonObject total = Json(RunReport({"--directory", Folder(), "--json"}))["total"].toObject();

    EXPECT_EQ(total["devices"].toInteger(), 1);
    EXPECT_EQ(total["set"].toInteger(), GetParam().Set);
    EXPECT_EQ(total["notSet"].toInteger(), GetParam().NotSet);
}

INSTANTIATE_TEST_SUITE_P(Records, SameTime, ::testing::Values(
    SameTimeCase{"failed then set", {{"station-a", 10, "failed", 0xA1, kBridge, "write failed"},
                                     {"station-a", 10, "set", 0xA1, kBridge, "set"}}, 1, 0},
    SameTimeCase{"set then failed", {{"station-a", 10, "set", 0xA1, kBridge, "set"},
                                     {"station-a", 10, "failed", 0xA1, kBridge, "read back differs"}}, 0, 1}),
    CaseName());

// A station is its whole host name: line-1 is not line-10 nor line-1b.
TEST_F(JournalReport, CountsAStationByItsWholeName)
{
    // The other names contain line-1 at their start or end, so a match on part of a name would
    // count them. line-10's device failed, so taking it in would also turn the status to kFailed.
    Write({{"line-1", 10, "set", 0xA1, kBridge, "set"}, {"line-10", 11, "failed", 0xA2, kBridge, "write failed"},
           {"line-1b", 12, "set", 0xA3, kBridge, "set"}, {"xline-1", 13, "set", 0xA4, kBridge, "set"}});

    const Outcome run = RunReport({"--directory", Folder(), "--json", "--station", "line-1"});
    const QJsonObject report = Json(run);

    ASSERT_EQ(report["stations"].toArray().size(), 1);
    EXPECT_EQ(report["stations"][0]["station"].toString(), "line-1");
    EXPECT_EQ(report["total"]["devices"].toInteger(), 1);
    EXPECT_EQ(run.Status, kSucceeded);
}

// journalctl keeps an entry at exactly --since or --until; so does report.
// The records lie a second before, on and a second after 08:20:00 UTC.
struct EdgeCase {
    const char* What;
    QStringList Arguments;
    // The last two digits of each serial number, which are enough to tell the three records apart.
    std::vector<std::string> Counted;  // serial numbers, sorted
};

class BoundEdge : public JournalReport, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(BoundEdge, KeepsTheRecordOnTheBound)
{
    // All three are failures of different devices, so the report's list of devices not set names
    // exactly the records that were kept.
    Write({{"station-a", 1199, "failed", 0xB1, kBridge, "write failed"},
           {"station-a", 1200, "failed", 0xB2, kBridge, "write failed"},
           {"station-a", 1201, "failed", 0xB3, kBridge, "write failed"}});

    const QJsonObject report = Json(RunReport(QStringList{"--directory", Folder(), "--json"} + GetParam().Arguments));

    std::vector<std::string> counted;
    for (const QJsonValue device : report["devicesNotSet"].toArray())
        counted.push_back(device["serialNumber"].toString().right(2).toStdString());
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, GetParam().Counted);
}

// 1741076400 is 1741075200 + 1200, the same moment as 08:20:00 UTC. With both bounds on it, the
// one record at that second is left.
INSTANTIATE_TEST_SUITE_P(Bounds, BoundEdge, ::testing::Values(
    EdgeCase{"since", {"--since", "2025-03-04 08:20:00 UTC"}, {"B2", "B3"}},
    EdgeCase{"until", {"--until", "@1741076400"}, {"B1", "B2"}},
    EdgeCase{"since and until on one moment", {"--since", "@1741076400", "--until", "2025-03-04 08:20 UTC"}, {"B2"}}),
    CaseName());

// A device unplugged within the time asked for, and set before it, has a
// record of leaving alone: it counts in Devices and Left, and the legend
// says why Set and Not set do not add up to Devices.
TEST_F(JournalReport, NamesTheDevicesWhoseOnlyRecordIsOfLeaving)
{
    const char* zone = std::getenv("TZ");
    const std::string inherited = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    // The bound at 08:01 is 60 seconds into the shift. It cuts off A1's set at 10 s but keeps its
    // leaving at 70 s and B2's set at 80 s.
    Write({{"station-a", 10, "set", 0xA1, kBridge, "set"}, {"station-a", 70, "left", 0xA1, kBridge, ""},
           {"station-a", 80, "set", 0xB2, kBridge, "set"}});

    const Outcome since = RunReport({"--directory", Folder(), "--since", "2025-03-04 08:01 UTC"});
    const Outcome all = RunReport({"--directory", Folder()});
    const QJsonObject total = Json(RunReport({"--directory", Folder(), "--since", "2025-03-04 08:01 UTC", "--json"}))["total"].toObject();
    zone ? ::setenv("TZ", inherited.c_str(), 1) : ::unsetenv("TZ");

    // Two devices, of which B2 is set and A1 only left: Set and Not set add up to one, not two.
    EXPECT_NE(since.Out.find("Total                    2       1        0       0          0        0       1\n"),
              std::string::npos) << since.Out;
    const std::string legend = "A device with only a record of leaving there, its setting being outside\n"
                               "the records read, counts in Devices and Left but not in Set or Not set.\n";
    EXPECT_NE(since.Out.find(legend), std::string::npos) << since.Out;
    // Without the bound A1's set is read as well, so no device has leaving alone and the
    // explanation must not appear.
    EXPECT_EQ(all.Out.find(legend), std::string::npos) << all.Out;
    EXPECT_EQ(total["devices"].toInteger(), 2);
    EXPECT_EQ(total["set"].toInteger() + total["notSet"].toInteger(), 1);
    EXPECT_EQ(total["left"].toInteger(), 1);
}

struct NoRecordCase {
    const char* What;
    QStringList Arguments;
    // The whole of standard output, so no table and no legend may follow the sentence.
    std::string Said;
};

class NoRecord : public JournalReport, public ::testing::WithParamInterface<NoRecordCase> {};

TEST_P(NoRecord, SaysWhatWasAskedFor)
{
    Write({{"station-1", 10, "set", 0xA1, kBridge, "set"}});

    const Outcome run = RunReport(QStringList{"--directory", Folder()} + GetParam().Arguments);

    EXPECT_EQ(run.Out, GetParam().Said);
    // Finding no record is not a failure, even when the station asked for does not occur; the
    // sentence alone tells the reader.
    EXPECT_EQ(run.Status, kSucceeded);
}

// For the long name the expected text is made with Echo itself, so the case checks that the name
// is shortened in the same way, not at what length.
INSTANTIATE_TEST_SUITE_P(Stations, NoRecord, ::testing::Values(
    NoRecordCase{"a station", {"--station", "nosuch"}, "No record of watch at station nosuch is in the journal read.\n"},
    NoRecordCase{"stations", {"--station", "line-9", "--station", "station-10"},
                 "No record of watch at the stations line-9, station-10 is in the journal read.\n"},
    NoRecordCase{"a long name, cut short", {"--station", QString(200, u'n')},
                 "No record of watch at station " + Echo(std::string(200, 'n')) + " is in the journal read.\n"},
    NoRecordCase{"no station asked for, and no time", {"--until", "2025-03-04 07:00 UTC"},
                 "No record of watch is in the journal read.\n"}),
    CaseName());

TEST_F(JournalReport, RefusesATimeThatIsNoneAndEchoesItShort)
{
    Write({{"station-1", 10, "set", 0xA1, kBridge, "set"}});
    // Long enough to flood the terminal if it were repeated in full; the message may give only a
    // part.
    const std::string text = "yesterday at " + std::string(300, 'x');

    const Outcome run = RunReport({"--directory", Folder(), "--since", QString::fromStdString(text)});

    EXPECT_EQ(run.Status, kRefused);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("--since takes a time as journalctl does"), std::string::npos) << run.Err;
    // The argument holds 300 letters in a row, so the absence of even 100 shows that it was cut.
    EXPECT_EQ(run.Err.find(std::string(100, 'x')), std::string::npos) << run.Err;
}

// The report for people names each file not read; the status says the
// report is incomplete unless a device read is not set, which says more.
TEST_F(DamagedReport, ForPeopleNamesTheFilesNotReadAndEndsWithFour)
{
    // The only good file named is station-b's, whose device is set, so the status can come only
    // from the file that was not read.
    const Outcome run = RunReport({"--file", QString::fromStdString((Collected() / "damaged.journal").string()),
                                   QString::fromStdString((Collected() / "remote-station-b.journal").string())});
    const Outcome withFailure = RunReport({"--directory", Folder()});

    EXPECT_EQ(run.Status, kIncomplete) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("\n1 journal file(s) could not be read, and their records are not counted:\n  "
                           + (Collected() / "damaged.journal").string() + ": " + Failure(EBADMSG) + "\n"),
              std::string::npos) << run.Out;
    // The folder adds station-a's failed device. Both reasons now hold, and the device not set
    // decides the status.
    EXPECT_EQ(withFailure.Status, kFailed);
    EXPECT_NE(withFailure.Out.find("2 journal file(s) could not be read"), std::string::npos) << withFailure.Out;
    EXPECT_NE(withFailure.Out.find("  " + (Collected() / "truncated.journal").string() + ": " + Failure(ENODATA) + "\n"),
              std::string::npos) << withFailure.Out;
}

TEST_F(DamagedReport, ForSpreadsheetsEndsWithFourToo)
{
    const Outcome run = RunReport({"--file", QString::fromStdString((Collected() / "truncated.journal").string()),
                                   QString::fromStdString((Collected() / "remote-station-b.journal").string()), "--csv"});

    EXPECT_EQ(run.Status, kIncomplete);
    // The message about the file goes to standard error in this form of the report too, apart from
    // the lines for the spreadsheet.
    EXPECT_NE(run.Err.find(Named("truncated.journal")), std::string::npos) << run.Err;
}

}  // namespace
