// What each watch event becomes in the journal, field by field, and how a
// program tells that its output goes to the journal. The real journald
// receives these entries in tests/journal/check-journal.sh.

#include "Journal.h"
#include "support/CaseName.h"
#include "support/TestFiles.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace skorvalin::cli;
using namespace skorvalin::test;

namespace {

struct EventCase {
    const char* What;
    const char* Json;  // as watch --json prints it
    // Without MESSAGE and SYSLOG_IDENTIFIER, which are the same for each case and are added by the
    // test. The order does not matter, since both sides are sorted.
    std::vector<std::string> Fields;
};

// Takes a copy, so the caller's list keeps its order. Comparing sorted lists leaves the order of
// the fields open but still fails on a missing, extra or repeated one.
std::vector<std::string> Sorted(std::vector<std::string> fields)
{
    std::sort(fields.begin(), fields.end());
    return fields;
}

class EventFields : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventFields, AreTheJsonValuesWithTheKindsIdAndPriority)
{
    const QJsonObject event = QJsonDocument::fromJson(GetParam().Json).object();
    // JSON that does not parse gives an empty object, so a slip in the table stops here with the
    // text shown instead of failing later as a difference in fields.
    ASSERT_FALSE(event.isEmpty()) << GetParam().Json;
    std::vector<std::string> expected = GetParam().Fields;
    // The message is the second argument of JournalFields, not the event's own "line" value, which
    // differs from it in the cases that have one.
    expected.push_back("MESSAGE=the line");
    expected.push_back("SYSLOG_IDENTIFIER=skorvalin-cli");

    EXPECT_EQ(Sorted(JournalFields(event, "the line")), Sorted(expected));
}

// Of "requested" and "speedMode" only the byte becomes a field; "meaning", "line", "time",
// "serialError" and "productIdError" give none. The priorities are syslog levels: 3 (error) for a
// failure, 5 (notice) for a device that left, 6 (informational) for the others, the unknown kind
// included. The raw strings need the delimiter j because the first text holds a parenthesis
// followed by a quote, which would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(Events, EventFields, ::testing::Values(
    EventCase{"set",
        R"j({"deviceIndex":0,"event":"set","line":"Skorvalin Bridge 200 (Device #0/SN: 0000 001A 2B3C 4D5E)",)j"
        R"j("outcome":"set","productId":"1234","productName":"Skorvalin Bridge 200",)j"
        R"j("requested":{"byte":"0x80","meaning":"full speed only"},"serialNumber":"0000001A2B3C4D5E",)j"
        R"j("speedMode":{"byte":"0x80","meaning":"full speed only"},"time":"2025-03-04T09:15:02Z"})j",
        {"MESSAGE_ID=3ef604b4bc5740f18e334b8383162b6e", "PRIORITY=6", "SKORVALIN_EVENT=set",
         "SKORVALIN_OUTCOME=set", "SKORVALIN_SERIAL_NUMBER=0000001A2B3C4D5E", "SKORVALIN_PRODUCT_ID=1234",
         "SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200", "SKORVALIN_DEVICE_INDEX=0", "SKORVALIN_REQUESTED=0x80",
         "SKORVALIN_SPEED_MODE=0x80"}},
    // Nulls give no field: a query on the serial number finds no entry without one.
    EventCase{"failed write, unknown product, no serial number",
        R"j({"deviceIndex":1,"error":{"code":5,"text":"Input/output error"},"event":"failed","line":"x",)j"
        R"j("outcome":"write failed","productId":"2001","productName":null,)j"
        R"j("requested":{"byte":"0x00","meaning":"normal operation"},"serialNumber":null,)j"
        R"j("serialError":{"code":61,"text":"No data available"},"speedMode":null,"time":"2025-03-04T09:15:03Z"})j",
        {"MESSAGE_ID=332d8b9560064225a5a02d10654e7335", "PRIORITY=3", "SKORVALIN_EVENT=failed",
         "SKORVALIN_OUTCOME=write failed", "SKORVALIN_PRODUCT_ID=2001", "SKORVALIN_DEVICE_INDEX=1",
         "SKORVALIN_REQUESTED=0x00", "SKORVALIN_ERROR_CODE=5", "SKORVALIN_ERROR_TEXT=Input/output error"}},
    EventCase{"read back differs, product ID unreadable",
        R"j({"deviceIndex":3,"error":{"code":5,"text":"Input/output error"},"event":"failed","line":"x",)j"
        R"j("outcome":"read back differs","productId":null,"productIdError":{"code":19,"text":"No such device"},)j"
        R"j("productName":null,"requested":{"byte":"0x80","meaning":"full speed only"},)j"
        R"j("serialNumber":"00000000000000F1","speedMode":{"byte":"0x00","meaning":"normal operation"}})j",
        {"MESSAGE_ID=332d8b9560064225a5a02d10654e7335", "PRIORITY=3", "SKORVALIN_EVENT=failed",
         "SKORVALIN_OUTCOME=read back differs", "SKORVALIN_SERIAL_NUMBER=00000000000000F1",
         "SKORVALIN_DEVICE_INDEX=3", "SKORVALIN_REQUESTED=0x80", "SKORVALIN_SPEED_MODE=0x00",
         "SKORVALIN_ERROR_CODE=5", "SKORVALIN_ERROR_TEXT=Input/output error"}},
    EventCase{"left",
        R"j({"deviceIndex":0,"event":"left","line":"x","productId":"1234","productName":"Skorvalin Bridge 200",)j"
        R"j("serialNumber":"0000001A2B3C4D5E","time":"2025-03-04T09:16:00Z"})j",
        {"MESSAGE_ID=b709c9bb25a947a0aa96f7c7292f49b8", "PRIORITY=5", "SKORVALIN_EVENT=left",
         "SKORVALIN_SERIAL_NUMBER=0000001A2B3C4D5E", "SKORVALIN_PRODUCT_ID=1234",
         "SKORVALIN_PRODUCT_NAME=Skorvalin Bridge 200", "SKORVALIN_DEVICE_INDEX=0"}},
    EventCase{"summary",
        R"j({"event":"summary","failed":2,"handled":17,"time":"2025-03-04T09:20:40Z"})j",
        {"MESSAGE_ID=ed1708951ceb423181e6a7af53519ec5", "PRIORITY=6", "SKORVALIN_EVENT=summary",
         "SKORVALIN_HANDLED=17", "SKORVALIN_FAILED=2"}},
    // A kind this program does not know yet still reaches the journal, without an ID to explain it.
    EventCase{"unknown kind",
        R"j({"event":"paused","deviceIndex":4})j",
        {"PRIORITY=6", "SKORVALIN_EVENT=paused", "SKORVALIN_DEVICE_INDEX=4"}}), CaseName());

// The journal takes any bytes in a value, so a product name from the
// catalogue passes whole, line breaks and all.
TEST(JournalFields, KeepTheMessageAndNamesWhole)
{
    // The second line starts with = so that a value cut at the line break, or split again at a
    // later =, would show.
    const QJsonObject event{{"event", "set"}, {"productName", QString::fromUtf8("Brücke\n=2")}};
    const std::vector<std::string> fields = JournalFields(event, QString::fromUtf8("Brücke\n=2: set"));

    // The search compares whole entries, so a shortened or escaped value is not found.
    EXPECT_NE(std::find(fields.begin(), fields.end(), "MESSAGE=Brücke\n=2: set"), fields.end());
    EXPECT_NE(std::find(fields.begin(), fields.end(), "SKORVALIN_PRODUCT_NAME=Brücke\n=2"), fields.end());
}

// JOURNAL_STREAM as systemd sets it, for the descriptor that the test opens.
struct StreamCase {
    const char* What;
    // A function rather than a fixed text, because the device and inode numbers are known only
    // once the test has opened its file. nullopt leaves the variable unset, which is a different
    // case from setting it to an empty string.
    std::optional<std::string> (*Value)(const struct stat& stream);
    bool IsJournal;
};

// Sets JOURNAL_STREAM, or unsets it, for one test, and puts back what was there.
class ScopedJournalStream {
public:
    explicit ScopedJournalStream(const std::optional<std::string>& value)
    {
        // Copied before Set runs, because changing the environment may invalidate the pointer that
        // getenv returned.
        if (const char* inherited = std::getenv("JOURNAL_STREAM"))
            Inherited = inherited;
        Set(value);
    }
    ~ScopedJournalStream() { Set(Inherited); }

private:
    static void Set(const std::optional<std::string>& value)
    {
        // The 1 makes setenv replace a value that is already there; with 0 an inherited one would
        // stay and the case would test that instead.
        if (value)
            ::setenv("JOURNAL_STREAM", value->c_str(), 1);
        else
            ::unsetenv("JOURNAL_STREAM");
    }

    // nullopt when the variable was not set at the start, so that the destructor removes it again
    // instead of leaving it empty. The environment belongs to the whole process, and a leftover
    // value would reach later tests.
    std::optional<std::string> Inherited;
};

class JournalStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(JournalStream, MatchesOnlyTheStreamItNames)
{
    TestFolder folder;
    // An ordinary file serves as the stream: what the cases vary is only whether the variable
    // names its device and inode.
    const int descriptor = ::open(folder.Write("stream", "").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    struct stat stream {};
    ASSERT_EQ(::fstat(descriptor, &stream), 0);
    // Set only after fstat, since the value is built from its result. The object needs a name: a
    // temporary would put the old value back before StreamIsJournal reads the variable.
    const ScopedJournalStream journalStream(GetParam().Value(stream));

    // EXPECT rather than ASSERT, so that the descriptor is closed after a mismatch too.
    EXPECT_EQ(StreamIsJournal(descriptor), GetParam().IsJournal);
    ::close(descriptor);
}

// Device and inode in decimal with a colon between them: device 42 and inode 1001 give "42:1001",
// and a shift of 1 gives "42:1002", which names another file on the same device.
std::string DeviceInode(const struct stat& stream, long long inodeShift = 0)
{
    return std::to_string(stream.st_dev) + ':' + std::to_string(stream.st_ino + inodeShift);
}

// Only the exact text counts. The cases with trailing text and a signed inode hold the right
// numbers, and a lenient reader such as strtoull would accept both, since it stops at the x and
// allows a leading plus.
INSTANTIATE_TEST_SUITE_P(Values, JournalStream, ::testing::Values(
    StreamCase{"this stream", [](const struct stat& s) -> std::optional<std::string> { return DeviceInode(s); }, true},
    StreamCase{"unset", [](const struct stat&) -> std::optional<std::string> { return std::nullopt; }, false},
    StreamCase{"another inode", [](const struct stat& s) -> std::optional<std::string> { return DeviceInode(s, 1); },
               false},
    StreamCase{"another device",
               [](const struct stat& s) -> std::optional<std::string> {
                   return std::to_string(s.st_dev + 1) + ':' + std::to_string(s.st_ino);
               }, false},
    StreamCase{"empty", [](const struct stat&) -> std::optional<std::string> { return std::string(); }, false},
    StreamCase{"trailing text",
               [](const struct stat& s) -> std::optional<std::string> { return DeviceInode(s) + "x"; }, false},
    StreamCase{"no colon",
               [](const struct stat& s) -> std::optional<std::string> {
                   // Device 42 and inode 1001 become "421001": the right digits, but nothing to
                   // tell where the device ends.
                   return std::to_string(s.st_dev) + std::to_string(s.st_ino);
               }, false},
    StreamCase{"signed inode",
               [](const struct stat& s) -> std::optional<std::string> {
                   return std::to_string(s.st_dev) + ":+" + std::to_string(s.st_ino);
               }, false}), CaseName());

TEST(JournalStreamOf, AClosedDescriptorIsNone)
{
    // The value matches a zeroed stat structure. fstat fails on descriptor -1, so code that
    // overlooked the failure and compared such a structure would wrongly answer true.
    const ScopedJournalStream journalStream(std::string("0:0"));
    EXPECT_FALSE(StreamIsJournal(-1));
}

}  // namespace
