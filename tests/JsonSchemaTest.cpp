// The JSON Schema of the --json output refuses what a script could not rely
// on: each case is a document as the programs print it, or one fault in it.

#include "support/CaseName.h"
#include "support/JsonSchema.h"

#include <gtest/gtest.h>

#include <string>

using namespace skorvalin::test;

namespace {

// Hands JSON documents to SchemaFaults with the name of the command that would print them, and
// expects an empty string for a document that matches and some text for one that does not. The
// macros are fragments of text that the compiler joins with the literals around them into one
// string, so a case can spell out only what it is about. A fragment with its own braces stands as
// a value or an array entry; one without, such as DEVICE_FIELDS, is pasted into an object that the
// case opens and closes, so that more fields can follow.
#define DEVICE_FIELDS R"j("deviceIndex": 0, "line": "Bridge (Device #0/SN: 0000 001A 2B3C 4D5E)", "productId": "1234", "productName": "Bridge", "serialNumber": "0000001A2B3C4D5E")j"
// A whole object, since it is the value of requested as well as of speedMode. The meaning is tied
// to the byte: 0x80 goes with "full speed only", 0x00 with "normal operation", and a byte such as
// 0x42 with "other". The cases refuse 0x80 with the meaning of 0x00, and 0x00 called "other".
#define FULL_SPEED R"({"byte": "0x80", "meaning": "full speed only"})"
// The counterpart to FULL_SPEED for the "read back differs" case: 0x80 is requested and 0x00 is
// found.
#define NORMAL_SPEED R"({"byte": "0x00", "meaning": "normal operation"})"
// Stands wherever an error is due. The code is the plain positive number; the same object with -5
// is refused.
#define IO_ERROR R"({"code": 5, "text": "Input/output error"})"
// A single field for the end of a watch object. The Z marks UTC and is required:
// 2025-03-04T10:15:02+01:00 is the same instant, yet the "local time" case is refused.
#define AT_TIME R"("time": "2025-03-04T09:15:02Z")"
// A complete tally with its braces, ready to be the value of total. The three outcomes stay listed
// at zero, and a fourth key such as timeout is refused.
#define NO_DEVICES R"({"devices": 0, "set": 0, "notSet": 0, "notSetByOutcome": {"write failed": 0, "read-back failed": 0, "read back differs": 0}, "left": 0})"
// A tally without braces, so that a station's or product's own fields can precede it in the same
// object; as the total it gets its braces from the case. The numbers agree with each other: 2
// devices are 1 set and 1 not set, and that 1 is 1 + 0 + 0 over the outcomes.
#define ONE_NOT_SET R"("devices": 2, "set": 1, "notSet": 1, "notSetByOutcome": {"write failed": 1, "read-back failed": 0, "read back differs": 0}, "left": 2)"
// The opening of a report over no records: the times are null and not left out, and the lists are
// empty arrays. It runs up to products, so total and devicesNotSet are left for the case to add.
#define EMPTY_REPORT_START R"("since": null, "until": null, "first": null, "last": null, "records": 0, "unreadableEntries": 0, "filesNotRead": [], "stations": [], "products": [])"
// Stops earlier than EMPTY_REPORT_START, so the case must also supply filesNotRead, stations and
// products.
#define REPORT_START R"("since": "2025-03-04T08:00:00Z", "until": null, "first": "2025-03-04T08:00:10Z", "last": "2025-03-04T09:00:00Z", "records": 3, "unreadableEntries": 1)"
// The raw string is closed before IO_ERROR because a macro is not expanded inside a literal. The
// space before the name matters: directly after the closing quote it would be read as a literal's
// suffix. The outcome has to be a failure, since an entry with "set" is refused here.
#define NOT_SET_DEVICE R"({"serialNumber": "0000001A2B3C4D5E", "productId": "1234", "productName": "Bridge", "station": "station-3", "time": "2025-03-04T08:00:10Z", "outcome": "write failed", "error": )" IO_ERROR "}"
// A raw string keeps its backslashes, so the quotation marks around the path reach the JSON
// escaped and do not end the text. This is one entry of checks, and a comma and further entries
// can follow it.
#define SETTINGS_CHECK R"({"check": "settings", "state": "passed", "text": "\"/etc/skorvalin/TVRDEV.ini\" can be read"})"

// One document and the verdict expected on it. A document meant to be refused should have a single
// fault, as the test does not look at which fault was reported.
struct SchemaCase {
    const char* What;
    // Chooses the rules Json is held against: the bare device object is right for list but refused
    // for get-speed, which requires a speedMode.
    const char* Command;
    const char* Json;
    // True when SchemaFaults must return an empty string.
    bool Matches;
};

class JsonSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(JsonSchema, AcceptsTheOutputAndRefusesEachFault)
{
    // Text that is no JSON at all must give a fault here too, as the "not JSON" case expects.
    const std::string faults = SchemaFaults(GetParam().Json, GetParam().Command);
    // Comparing with the empty string prints the faults found in a good document. A bad one that
    // was accepted has no faults to print, so the document itself is shown.
    if (GetParam().Matches)
        EXPECT_EQ(faults, "");
    else
        EXPECT_NE(faults, "") << "accepted: " << GetParam().Json;
}

// Grouped by command, with accepted documents beside refused ones close to them. Limits are tried
// from both sides: device index 31 passes and 32 does not. Types count as well as values: 4660
// equals 0x1234, but a product ID must be text. Some rules join fields: a null productId needs
// productIdError, and an error beside a speed mode is right only for "read back differs". One rule
// spans the array: speedMode is on all devices or on none. Text that contains a parenthesis
// followed by a quotation mark needs the j delimiter, or the raw string would end there.
INSTANTIATE_TEST_SUITE_P(Documents, JsonSchema, ::testing::Values(
    SchemaCase{"list", "list", "[{" DEVICE_FIELDS "}]", true},
    SchemaCase{"empty list", "list", "[]", true},
    SchemaCase{"unreadable values beside their errors", "list",
               R"j([{"deviceIndex": 31, "line": "Unknown PID [0000] (Device #31)", "productId": null, "productIdError": {"code": 19, "text": "No such device"},
                    "productName": null, "serialNumber": null, "serialError": {"code": 61, "text": "No data available"}}])j", true},
    SchemaCase{"list with speed modes", "list", "[{" DEVICE_FIELDS R"(, "speedMode": )" FULL_SPEED "}, {" DEVICE_FIELDS R"(, "speedMode": null, "error": )" IO_ERROR "}]", true},
    SchemaCase{"field renamed", "list", R"j([{"deviceIndex": 0, "lines": "Bridge (Device #0)", "productId": "1234", "productName": "Bridge", "serialNumber": null}])j", false},
    SchemaCase{"field added", "list", "[{" DEVICE_FIELDS R"(, "vendorId": "ABCD"}])", false},
    SchemaCase{"field missing", "list", R"j([{"deviceIndex": 0, "line": "Bridge (Device #0)", "productId": "1234", "productName": "Bridge"}])j", false},
    SchemaCase{"device index above 31", "list", R"([{"deviceIndex": 32, "line": "x", "productId": "1234", "productName": null, "serialNumber": null}])", false},
    SchemaCase{"product ID in lower case", "list", R"([{"deviceIndex": 0, "line": "x", "productId": "12ab", "productName": null, "serialNumber": null}])", false},
    SchemaCase{"product ID as a number", "list", R"([{"deviceIndex": 0, "line": "x", "productId": 4660, "productName": null, "serialNumber": null}])", false},
    SchemaCase{"unread product ID without its error", "list", R"([{"deviceIndex": 0, "line": "x", "productId": null, "productName": null, "serialNumber": null}])", false},
    SchemaCase{"product ID error beside a product ID", "list",
               R"([{"deviceIndex": 0, "line": "x", "productId": "1234", "productIdError": {"code": 5, "text": "Input/output error"}, "productName": null, "serialNumber": null}])", false},
    SchemaCase{"serial number with the list's spaces", "list", R"([{"deviceIndex": 0, "line": "x", "productId": "1234", "productName": null, "serialNumber": "0000 001A 2B3C 4D5E"}])", false},
    SchemaCase{"serial error beside a serial number", "list", "[{" DEVICE_FIELDS R"(, "serialError": )" IO_ERROR "}]", false},
    SchemaCase{"speed mode only on some devices", "list", "[{" DEVICE_FIELDS "}, {" DEVICE_FIELDS R"(, "speedMode": )" FULL_SPEED "}]", false},
    SchemaCase{"speed-mode error under another name", "list", "[{" DEVICE_FIELDS R"(, "speedMode": null, "speedModeError": )" IO_ERROR "}]", false},
    SchemaCase{"negative error code", "list", "[{" DEVICE_FIELDS R"(, "speedMode": null, "error": {"code": -5, "text": "Input/output error"}}])", false},

    SchemaCase{"get-speed", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": {"byte": "0x42", "meaning": "other"}}])", true},
    SchemaCase{"failed read", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": null, "error": )" IO_ERROR "}]", true},
    SchemaCase{"no speed mode", "get-speed", "[{" DEVICE_FIELDS "}]", false},
    SchemaCase{"failed read without its error", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": null}])", false},
    SchemaCase{"error beside a speed mode", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": )" FULL_SPEED R"(, "error": )" IO_ERROR "}]", false},
    SchemaCase{"byte in lower case", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": {"byte": "0x8a", "meaning": "other"}}])", false},
    SchemaCase{"byte as a number", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": {"byte": 128, "meaning": "full speed only"}}])", false},
    SchemaCase{"meaning of another byte", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": {"byte": "0x80", "meaning": "normal operation"}}])", false},
    SchemaCase{"known byte as other", "get-speed", "[{" DEVICE_FIELDS R"(, "speedMode": {"byte": "0x00", "meaning": "other"}}])", false},

    SchemaCase{"set", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "set", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED "}]", true},
    SchemaCase{"write failed", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "write failed", "requested": )" FULL_SPEED R"(, "speedMode": null, "error": )" IO_ERROR "}]", true},
    SchemaCase{"read-back failed", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "read-back failed", "requested": )" FULL_SPEED R"(, "speedMode": null, "error": )" IO_ERROR "}]", true},
    SchemaCase{"read back differs", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "read back differs", "requested": )" FULL_SPEED R"(, "speedMode": )" NORMAL_SPEED R"(, "error": )" IO_ERROR "}]", true},
    SchemaCase{"set with an error", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "set", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED R"(, "error": )" IO_ERROR "}]", false},
    SchemaCase{"failure without its error", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "write failed", "requested": )" FULL_SPEED R"(, "speedMode": null}])", false},
    SchemaCase{"byte read back after a failed write", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "write failed", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED R"(, "error": )" IO_ERROR "}]", false},
    SchemaCase{"set without the byte read back", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "set", "requested": )" FULL_SPEED R"(, "speedMode": null}])", false},
    SchemaCase{"unknown outcome", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "done", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED "}]", false},
    SchemaCase{"no requested byte", "set-speed", "[{" DEVICE_FIELDS R"(, "outcome": "set", "speedMode": )" FULL_SPEED "}]", false},

    SchemaCase{"watch set", "watch", "{" DEVICE_FIELDS R"(, "event": "set", "outcome": "set", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED ", " AT_TIME "}", true},
    SchemaCase{"watch failed", "watch", "{" DEVICE_FIELDS R"(, "event": "failed", "outcome": "write failed", "requested": )" FULL_SPEED R"(, "speedMode": null, "error": )" IO_ERROR ", " AT_TIME "}", true},
    SchemaCase{"watch left", "watch", "{" DEVICE_FIELDS R"(, "event": "left", )" AT_TIME "}", true},
    SchemaCase{"watch summary", "watch", R"({"event": "summary", "handled": 4, "failed": 1, )" AT_TIME "}", true},
    SchemaCase{"set event of a failure", "watch", "{" DEVICE_FIELDS R"(, "event": "set", "outcome": "write failed", "requested": )" FULL_SPEED R"(, "speedMode": null, "error": )" IO_ERROR ", " AT_TIME "}", false},
    SchemaCase{"failed event of a success", "watch", "{" DEVICE_FIELDS R"(, "event": "failed", "outcome": "set", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED ", " AT_TIME "}", false},
    SchemaCase{"left with a setting", "watch", "{" DEVICE_FIELDS R"(, "event": "left", "outcome": "set", "requested": )" FULL_SPEED R"(, "speedMode": )" FULL_SPEED ", " AT_TIME "}", false},
    SchemaCase{"event without its time", "watch", "{" DEVICE_FIELDS R"(, "event": "left"})", false},
    SchemaCase{"local time", "watch", R"({"event": "summary", "handled": 1, "failed": 0, "time": "2025-03-04T10:15:02+01:00"})", false},
    SchemaCase{"summary of a negative count", "watch", R"({"event": "summary", "handled": 1, "failed": -1, )" AT_TIME "}", false},
    SchemaCase{"unknown event", "watch", "{" DEVICE_FIELDS R"(, "event": "arrived", )" AT_TIME "}", false},
    SchemaCase{"several lines at once", "watch", "[{" DEVICE_FIELDS R"(, "event": "left", )" AT_TIME "}]", false},

    SchemaCase{"doctor", "doctor", R"({"passed": true, "failed": 0, "skipped": 0, "checks": [)" SETTINGS_CHECK "]}", true},
    SchemaCase{"doctor without its counts", "doctor", R"({"passed": true, "checks": [)" SETTINGS_CHECK "]}", false},
    SchemaCase{"doctor with its counts", "doctor",
               R"({"passed": false, "failed": 1, "skipped": 1, "checks": [)" SETTINGS_CHECK R"j(,
                   {"check": "open", "state": "failed", "text": "Device #0 cannot be opened", "device": "Device #0 (USB bus 1, port 2)", "remedy": "run sudo skorvalin-cli setup-access"},
                   {"check": "product", "state": "skipped", "text": "no catalogue"}]})j", true},
    SchemaCase{"unknown check", "doctor", R"({"passed": true, "failed": 0, "skipped": 0, "checks": [{"check": "firmware", "state": "passed", "text": "x"}]})", false},
    SchemaCase{"unknown state", "doctor", R"({"passed": true, "failed": 0, "skipped": 0, "checks": [{"check": "settings", "state": "ok", "text": "x"}]})", false},
    SchemaCase{"check without its text", "doctor", R"({"passed": true, "failed": 0, "skipped": 0, "checks": [{"check": "settings", "state": "passed"}]})", false},
    SchemaCase{"passed as a word", "doctor", R"({"passed": "yes", "failed": 0, "skipped": 0, "checks": [)" SETTINGS_CHECK "]}", false},
    SchemaCase{"no checks", "doctor", R"({"passed": true, "failed": 0, "skipped": 0, "checks": []})", false},
    SchemaCase{"negative count", "doctor", R"({"passed": true, "failed": -1, "skipped": 0, "checks": [)" SETTINGS_CHECK "]}", false},
    SchemaCase{"not JSON", "doctor", "passed  settings: fine", false},

    SchemaCase{"report of no record", "report", "{" EMPTY_REPORT_START R"(, "total": )" NO_DEVICES R"(, "devicesNotSet": []})", true},
    SchemaCase{"report", "report",
               "{" REPORT_START R"(, "filesNotRead": [{"file": "/r/x.journal", "error": {"code": 74, "text": "Bad message"}}],
                   "stations": [{"station": "station-3", )" ONE_NOT_SET R"(}], "products": [{"productId": "1234", "productName": "Bridge", )" ONE_NOT_SET R"(},
                   {"productId": null, "productName": null, )" ONE_NOT_SET R"(}], "total": {)" ONE_NOT_SET R"(}, "devicesNotSet": [)" NOT_SET_DEVICE "]}", true},
    SchemaCase{"report of a station without its name", "report",
               "{" REPORT_START R"(, "filesNotRead": [], "stations": [{)" ONE_NOT_SET R"(}], "products": [], "total": )" NO_DEVICES R"(, "devicesNotSet": []})", false},
    SchemaCase{"report of an unknown outcome", "report",
               "{" EMPTY_REPORT_START R"(, "total": {"devices": 0, "set": 0, "notSet": 0, "notSetByOutcome": {"write failed": 0, "read-back failed": 0, "read back differs": 0, "timeout": 0}, "left": 0}, "devicesNotSet": []})", false},
    SchemaCase{"report of a device not set that was set", "report",
               "{" EMPTY_REPORT_START R"(, "total": )" NO_DEVICES R"(, "devicesNotSet": [{"serialNumber": null, "productId": null, "productName": null, "station": "s", "time": "2025-03-04T08:00:10Z", "outcome": "set", "error": )" IO_ERROR "}]}", false},
    SchemaCase{"report without its totals", "report", "{" EMPTY_REPORT_START R"(, "devicesNotSet": []})", false}),
    CaseName());

}  // namespace
