/*
 * Checks what the window tells its user in the device list, the log, their tooltips and the
 * descriptions that screen readers get. Most tests write a simulated device file and a catalogue,
 * open the window on them, and compare the shown text with what the files say, before and after a
 * click or an idle moment. A few tests call the functions that build or shorten a line directly,
 * without a window. Two concerns run through the whole: text from a file must appear literally and
 * not as markup, and it must stay short however long the file makes it.
 */
#include "AccessAdvice.h"
#include "DeviceLines.h"
#include "LogLine.h"
#include "usb/UsbBus.h"
#include "support/CaseName.h"
#include "support/CatalogueCases.h"
#include "support/GeneratedInputs.h"
#include "support/TestFiles.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>

#include <fstream>
#include <functional>

#include <sys/stat.h>

using namespace skorvalin;
using namespace skorvalin::app;
using skorvalin::test::WindowFixture;

namespace {

class WindowShows : public WindowFixture {
protected:
    QString Description(QObject* object) const { return Accessible(object)->text(QAccessible::Description); }

    // The text a tooltip shows, once its markup is rendered.
    static QString Shown(const QString& toolTip)
    {
        // Comparing the rendered text shows whether special characters were escaped: an unescaped
        // <error> would be taken for a tag and vanish from it.
        QTextDocument document;
        document.setHtml(toolTip);
        return document.toPlainText();
    }
};

TEST_F(WindowShows, NamesAndRolesForScreenReaders)
{
    Open("[Device 0]\nProductID=0x1234\n");
    EXPECT_EQ(Accessible(Form.get())->role(), QAccessible::Window);
    EXPECT_EQ(Accessible(List("DeviceList"))->text(QAccessible::Name), "Devices");
    EXPECT_EQ(Accessible(List("LogList"))->text(QAccessible::Name), "Activity log");
    // Handle 1 is the one between the first and the second widget; QSplitter keeps handle 0
    // hidden.
    QWidget* handle = Form->findChild<QSplitter*>("Splitter")->handle(1);
    EXPECT_EQ(Accessible(handle)->text(QAccessible::Name), "Divider between devices and activity log");
    // A role that screen readers announce, not "unknown".
    EXPECT_EQ(Accessible(handle)->role(), QAccessible::Separator);
}

struct LineCase {
    const char* What;
    // Lines added to the [Device 3] section, which decide whether the byte can be read.
    const char* Device;
    // The words expected after "Speed mode: " once the reading has been tried.
    const char* SpeedMode;
};

class DeviceLineDescription : public WindowShows, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DeviceLineDescription, GivesTheLineItsLocationAndTheSpeedModeAsLastRead)
{
    Open(std::string("[Device 3]\nProductID=0x1234\n") + GetParam().Device);
    const QString line = Lines("DeviceList")[0];
    // The line is there before its byte has been read; the read waits for the window to go idle,
    // which the next step brings about.
    EXPECT_EQ(LineDescription("DeviceList", 0),
              line + "\nLocation: Simulated device 3\nSpeed mode: not read yet");
    RunUntilIdle();
    EXPECT_EQ(LineDescription("DeviceList", 0),
              line + "\nLocation: Simulated device 3\nSpeed mode: " + GetParam().SpeedMode);
    // The tooltip shows the same text as it is, never as markup.
    EXPECT_EQ(Shown(List("DeviceList")->item(0)->toolTip()), LineDescription("DeviceList", 0));
}

INSTANTIATE_TEST_SUITE_P(Readings, DeviceLineDescription, ::testing::Values(
    LineCase{"byte read", "SpeedMode=0x80\n", "0x80 (full speed only)"},
    LineCase{"failed read", "FailRead=5\n", "could not be read, ERROR 5: Input/output error"}),
    skorvalin::test::CaseName());

TEST_F(WindowShows, ASerialThatCannotBeReadIsNoMarkupInTheTooltip)
{
    // FailSerialNumber makes the serial number unreadable, so the line itself holds angle
    // brackets.
    Open("[Device 0]\nProductID=0x1234\nFailSerialNumber=5\n");
    EXPECT_EQ(Shown(List("DeviceList")->item(0)->toolTip()),
              "Bridge (Device #0/SN: <error>)\nLocation: Simulated device 0\nSpeed mode: not read yet");
}

TEST_F(WindowShows, LogLinesNameTheirDeviceAndTimeAndAdviseOnARefusedAccess)
{
    // The second device refuses writes with error 13, which is EACCES, while the first takes them,
    // so one log holds both outcomes.
    Open("[Device 0]\nProductID=0x1234\nSerialNumber=1\n[Device 1]\nProductID=0x2001\nFailWrite=13\n");
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    // Log lines have to keep the device they were written for, although the selection moves on
    // between the clicks.
    List("DeviceList")->setCurrentRow(1);
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    ASSERT_EQ(Lines("LogList"), (QStringList{"Writing Configuration: success!", "Process complete: success!",
                                             "Writing Configuration: ERROR 13: Permission denied"}));
    const QRegularExpression time(QStringLiteral("\nAt: \\d\\d:\\d\\d:\\d\\d"));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(LineDescription("LogList", row).contains(time)) << row;
    EXPECT_TRUE(LineDescription("LogList", 0).startsWith("About: Bridge (Device #0/SN: 0000 0000 0000 0001)\n"));
    // The advice depends on the diagnostics of the library in use, here a simulated one, so the
    // expected text is built from the same diagnostics and then checked for the words that fit a
    // device file.
    const QString advice = AccessAdvice(Diagnostics.Current());
    EXPECT_TRUE(advice.contains("simulated device file")) << advice.toStdString();
    // The successful write gets no advice; the refused one below ends with it.
    EXPECT_FALSE(LineDescription("LogList", 1).contains(advice));
    EXPECT_TRUE(LineDescription("LogList", 2).startsWith("About: Analyser (Device #1/SN: <error>)\n"));
    EXPECT_TRUE(LineDescription("LogList", 2).endsWith("\nWhat to do: " + advice));
    EXPECT_EQ(Shown(List("LogList")->item(2)->toolTip()), LineDescription("LogList", 2));
}

struct ToolTipCase {
    const char* What;
    const char* DeviceLine;
    StatusCode Status;
    // The mark <advice> is replaced by the advice text before comparing, so the table need not
    // repeat that text.
    const char* ToolTip;
};

class LogLineToolTipText : public ::testing::TestWithParam<ToolTipCase> {};

TEST_P(LogLineToolTipText, NamesTheDeviceAndTheTimeAndAdvisesOnARefusal)
{
    const QString advice = QStringLiteral("\nWhat to do: ") + AccessAdvice({});
    // A fixed time makes the result exact and shows the padding: 9, 5 and 7 become 09:05:07. The
    // empty diagnostics are the same ones the expected advice was made from.
    EXPECT_EQ(LogLineToolTip(GetParam().DeviceLine, QTime(9, 5, 7), GetParam().Status, {}),
              QString::fromUtf8(GetParam().ToolTip).replace(QStringLiteral("<advice>"), advice));
}

// EACCES and EPERM both count as a refused access and bring the advice, while EIO does not. An
// empty device line drops the "About" line altogether. The long device line is cut in its middle
// to 80 characters: 41 from the start, the ellipsis, and 38 from the end, which keep the device
// number and the serial number.
INSTANTIATE_TEST_SUITE_P(Outcomes, LogLineToolTipText, ::testing::Values(
    ToolTipCase{"success", "Bridge (Device #0/SN: <error>)", 0, "About: Bridge (Device #0/SN: <error>)\nAt: 09:05:07"},
    ToolTipCase{"other failure", "Blank Device (Device #2)", EIO, "About: Blank Device (Device #2)\nAt: 09:05:07"},
    ToolTipCase{"permission denied", "Blank Device (Device #2)", EACCES,
                "About: Blank Device (Device #2)\nAt: 09:05:07<advice>"},
    ToolTipCase{"operation not permitted", "Blank Device (Device #2)", EPERM,
                "About: Blank Device (Device #2)\nAt: 09:05:07<advice>"},
    ToolTipCase{"no device line", "", 0, "At: 09:05:07"},
    // A catalogue's name may be of any length; the tooltip keeps the device's number and serial number.
    ToolTipCase{"long device line",
                "Bridge Bridge Bridge Bridge Bridge Bridge Bridge Bridge Bridge Bridge (Device #0/SN: 0000 0000 0000 0001)", 0,
                "About: Bridge Bridge Bridge Bridge Bridge Bridge\u2026ge (Device #0/SN: 0000 0000 0000 0001)\nAt: 09:05:07"}),
    skorvalin::test::CaseName());

TEST_F(WindowShows, LongLinesAreWholeAndTheListScrollsToTheEndOfTheLongestInAnyFont)
{
    // W is a wide letter, so 150 of them are meant to outgrow the list; the assertion on the width
    // below makes sure that they do.
    const std::string longName(150, 'W');
    Open("[Device 0]\nProductID=0x1234\n[Device 1]\nProductID=0x2001\nSerialNumber=0xABCDEF\n[Device 2]\nProductID=0x1234\n",
         "[1234]\nNom=Bridge\n[2001]\nNom=" + longName + "\n");
    QListWidget* list = List("DeviceList");
    // With eliding on, the line would end in dots and there would be no reason to scroll.
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    const QListWidgetItem* longest = list->item(1);
    const int textWidth = list->fontMetrics().horizontalAdvance(longest->text());
    // If the text fitted the view, the scrolling checks below would hold without proving anything.
    ASSERT_GT(textWidth, list->viewport()->width());
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const QRect shown = list->visualItemRect(longest);
    EXPECT_GE(shown.width(), textWidth);
    // Scrolled fully to the right, the line's right edge must lie within the view, so its last
    // characters can be read.
    EXPECT_LE(shown.right(), list->viewport()->width());

    // Widths measured once are measured again in a larger font.
    QFont larger = list->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    list->setFont(larger);
    // The new font reaches the layout through events, so these have to run before the widths are
    // measured again.
    RunUntilIdle();
    const int largerWidth = list->fontMetrics().horizontalAdvance(longest->text());
    // Makes sure that the larger font took effect; otherwise the old widths would pass the checks
    // below.
    ASSERT_GT(largerWidth, textWidth);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    EXPECT_GE(list->visualItemRect(longest).width(), largerWidth);
    EXPECT_LE(list->visualItemRect(longest).right(), list->viewport()->width());
}

// A device library opened on the spot, handing its diagnostics to the window.
using LibraryOpener = std::function<std::unique_ptr<DeviceLibrary>(test::TestFolder&, DiagnosticSink)>;

struct PlaceholderCase {
    const char* What;
    // A function and not a finished library, because the folder and the sink exist only once the
    // test's fixture does.
    LibraryOpener OpenLibrary;
    // A part of the list's description, which may hold more text around it, such as the folder's
    // path.
    const char* Says;
};

class EmptyDeviceList : public WindowShows, public ::testing::WithParamInterface<PlaceholderCase> {
protected:
    // Held by the fixture because the window uses the library until TearDown; a local variable of
    // the test body would be gone by then.
    std::unique_ptr<DeviceLibrary> Opened;
};

TEST_P(EmptyDeviceList, SaysWhyInAPlaceholderThatIsNoLine)
{
    Opened = GetParam().OpenLibrary(Folder, Diagnostics.Sink());
    OpenOn(*Opened);
    auto* list = List("DeviceList");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    // The placeholder must not reach a screen reader as a list item that could be selected; it is
    // told through the description alone.
    EXPECT_EQ(Accessible(list)->childCount(), 0);
    EXPECT_TRUE(Description(list).contains(GetParam().Says)) << Description(list).toStdString();
}

// Returns the base type, so that the cases for both kinds of library fit one function type. The
// file need not exist: a missing one is a case of its own.
std::unique_ptr<DeviceLibrary> Simulated(test::TestFolder& folder, const char* name, DiagnosticSink sink)
{
    return std::make_unique<SimulatedBus>(folder.Path(name), std::move(sink));
}

std::unique_ptr<DeviceLibrary> Usb(test::TestFolder& folder, const char* settings, DiagnosticSink sink)
{
    return std::make_unique<UsbBus>(folder.Path(settings), std::move(sink));
}

INSTANTIATE_TEST_SUITE_P(Causes, EmptyDeviceList, ::testing::Values(
    PlaceholderCase{"simulated file missing",
                    [](test::TestFolder& folder, DiagnosticSink sink) { return Simulated(folder, "none.ini", std::move(sink)); },
                    "Cannot read the simulated device file"},
    PlaceholderCase{"simulated file without devices",
                    [](test::TestFolder& folder, DiagnosticSink sink) {
                        // The file can be read and holds just a comment, so the cause is the lack
                        // of devices and not a failed read.
                        folder.Write("empty.ini", "; no devices\n");
                        return Simulated(folder, "empty.ini", std::move(sink));
                    },
                    "empty.ini\" lists no device.\nAdd a [Device N] section to it, then press Redetect."},
    PlaceholderCase{"no vendor ID",
                    [](test::TestFolder& folder, DiagnosticSink sink) {
                        // The section exists but has no VendorIDs key, which is worded differently
                        // from a key with unusable values, as in the next case.
                        folder.Write("TVRDEV.ini", "[USB]\nTimeoutMs=50\n");
                        return Usb(folder, "TVRDEV.ini", std::move(sink));
                    },
                    "TVRDEV.ini\", so no device is listed.\nSet the maker's vendor IDs as VendorIDs"},
    PlaceholderCase{"unusable vendor ID",
                    [](test::TestFolder& folder, DiagnosticSink sink) {
                        folder.Write("TVRDEV.ini", "[USB]\nVendorIDs=zz\n");
                        return Usb(folder, "TVRDEV.ini", std::move(sink));
                    },
                    "No usable vendor ID is set in"},
    PlaceholderCase{"settings cannot be read",
                    [](test::TestFolder& folder, DiagnosticSink sink) {
                        // A folder in the file's place cannot be read as settings by any user,
                        // root included, so no change of permissions is needed to make reading
                        // fail.
                        std::filesystem::create_directory(folder.Path("TVRDEV.ini"));
                        return Usb(folder, "TVRDEV.ini", std::move(sink));
                    },
                    "TVRDEV.ini\": Not a regular file"}), skorvalin::test::CaseName());

TEST_F(WindowShows, APlaceholderGoesWhenRedetectionFindsADevice)
{
    Open("");
    const QString empty = Description(List("DeviceList"));
    EXPECT_TRUE(empty.startsWith("The simulated device file ")) << empty.toStdString();
    // The window still shows the placeholder for the empty file; the click on Redetect is what has
    // to replace it, without the window being opened anew.
    Folder.Write("devices.ini", "[Device 0]\nProductID=1\n");
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    EXPECT_FALSE(Description(List("DeviceList")).contains("lists no device"));
    EXPECT_EQ(LineDescription("DeviceList", 0), "Unknown PID [0001] (Device #0)\nLocation: Simulated device 0\n"
                                                  "Speed mode: not read yet");
}

// A file may say megabytes, and the list, its lines and the log are asked for
// their tooltips as the pointer passes: each stays short enough to show at
// once.
TEST_F(WindowShows, WhatTheFilesSayIsRepeatedWithinBounds)
{
    const std::string name(20000, 'B');
    // Three kinds of excess meet in one file: a note of four megabytes, a key of 100004
    // characters, and a hundred sections whose misspelt names make them ignored.
    std::string devices = test::DeviceFileWithLongNote(4 * 1024 * 1024, 0) + "Fail" + std::string(100000, 'W') + "=13\n";
    for (int i = 0; i < 100; ++i)
        devices += "[Devce " + std::to_string(i) + "]\n";
    Open(devices, "[1234]\nNom=" + name + "\n");
    // The misspelt sections must not turn into devices.
    ASSERT_EQ(Lines("DeviceList").size(), 1);
    EXPECT_LE(Lines("DeviceList")[0].size(), kLongestShownLine);
    // The same limit is checked on the raw tooltips and on the descriptions, since escaping makes
    // the markup longer than the text it shows.
    for (const QString& messages : {List("DeviceList")->toolTip(), Description(List("DeviceList")),
                                List("DeviceList")->item(0)->toolTip(), LineDescription("DeviceList", 0)})
        EXPECT_LT(messages.size(), 2048) << messages.left(4096).toStdString();
    // The ignored parts are named up to a few and then merely counted, which keeps the message
    // short however many there are.
    EXPECT_TRUE(Description(List("DeviceList")).contains("and 97 more ignored"))
        << Description(List("DeviceList")).left(4096).toStdString();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    ASSERT_GT(List("LogList")->count(), 0);
    // A log tooltip repeats the device line, so the name of 20000 letters must be shortened there
    // as well.
    EXPECT_LT(LineDescription("LogList", 0).size(), 300) << LineDescription("LogList", 0).left(4096).toStdString();
}

// A name of megabytes would take the list seconds to lay out and paint: its
// line is shown cut, with the product's start and the device's number and
// serial number at its end, while an ordinary line beside it stays whole,
// and a click on the cut line still sets that device and no other.
TEST_F(WindowShows, ALineNoProductNameReachesIsShownCutAndStillNamesAndSetsItsDevice)
{
    const std::string name = "Bridge " + std::string(3'000'000, 'N');
    // The first device gets the name of three million letters, the second one of 200, which is
    // short enough to be shown whole.
    Open("[Device 2]\nProductID=0x1234\nSerialNumber=0xB2\nSpeedMode=0x00\n"
         "[Device 5]\nProductID=0x2001\nSerialNumber=0xA5\nSpeedMode=0x00\n",
         "[1234]\nNom=" + name + "\n[2001]\nNom=" + std::string(200, 'A') + "\n");
    const QStringList lines = Lines("DeviceList");
    ASSERT_EQ(lines.size(), 2);
    // A line that had to be cut uses the full allowed length, with the ellipsis counted in.
    EXPECT_EQ(lines[0].size(), kLongestShownLine);
    EXPECT_TRUE(lines[0].startsWith("Bridge NNN")) << lines[0].left(100).toStdString();
    EXPECT_TRUE(lines[0].contains(QChar(0x2026)));
    EXPECT_TRUE(lines[0].endsWith("NNN (Device #2/SN: 0000 0000 0000 00B2)")) << lines[0].right(100).toStdString();
    EXPECT_EQ(lines[1], QString(200, u'A') + " (Device #5/SN: 0000 0000 0000 00A5)");

    // What the pointer and a screen reader are told of the line is bounded too, and names the device.
    for (const QString& messages : {Shown(List("DeviceList")->item(0)->toolTip()), LineDescription("DeviceList", 0)}) {
        EXPECT_LT(messages.size(), 300) << messages.left(400).toStdString();
        // The first line of the text is the device line, and its end is what tells two devices
        // with the same long name apart.
        EXPECT_TRUE(messages.section('\n', 0, 0).endsWith("(Device #2/SN: 0000 0000 0000 00B2)")) << messages.left(400).toStdString();
    }
    EXPECT_EQ(Accessible(List("DeviceList"))->child(0)->text(QAccessible::Name), lines[0]);

    // Setting the row that is already current emits no signal, so the way over row 1 makes the
    // return to row 0 a real change of selection.
    List("DeviceList")->setCurrentRow(1);
    List("DeviceList")->setCurrentRow(0);
    RunUntilIdle();
    Library->Calls.clear();
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    // The recorded call starts with device index 2 and ends with the byte 80: the shortened text
    // must not affect which device is written.
    EXPECT_EQ(Library->CallsTo("GenericVendorWrite"), std::vector<std::string>{"GenericVendorWrite(2,A2,7,0,[80])"});
    EXPECT_NE(Folder.Read("devices.ini").find("SerialNumber=0xB2\nSpeedMode=0x80\n"), std::string::npos);
    // The other device, which was selected for a moment, must still hold its 0x00.
    EXPECT_NE(Folder.Read("devices.ini").find("SerialNumber=0xA5\nSpeedMode=0x00\n"), std::string::npos);
    ASSERT_EQ(List("LogList")->count(), 2);
    const QString about = Shown(List("LogList")->item(0)->toolTip());
    EXPECT_LT(about.size(), 200) << about.left(400).toStdString();
    EXPECT_TRUE(about.contains("(Device #2/SN: 0000 0000 0000 00B2)")) << about.toStdString();
}

// Characters outside the basic plane are two UTF-16 units: the cut splits none.
TEST(ShownLine, CutsNoCharacterInTwoWhereverTheCutFalls)
{
    // A leading x shifts the pairs by one unit, so wherever a cut is placed, it falls between the
    // two halves of a character in one of the two rounds.
    for (const qsizetype before : {0, 1}) {
        // 2000 characters of two units each make 4000 units, to which the ending adds 12.
        const QString line = QString(before, u'x') + QString::fromUtf8("\U0001F511").repeated(2000) + " (Device #0)";
        const QString shown = ShownLine(line);
        // Keeping a pair whole may take one unit more than the limit.
        EXPECT_LE(shown.size(), kLongestShownLine + 1);
        // Half of a pair left alone at the cut would make the string invalid UTF-16.
        EXPECT_TRUE(shown.isValidUtf16()) << before;
        EXPECT_TRUE(shown.endsWith(" (Device #0)"));
    }
}

// The line built from the ends of a long name is the line built from the whole name, cut.
TEST(ShownLine, OfALongNameIsTheWholeLineCut)
{
    // Three neighbouring lengths catch a result that is off by one where the shortened way of
    // building begins to differ from the plain one; the last length is far beyond them.
    for (const qsizetype length : {qsizetype(1999), qsizetype(2000), qsizetype(2001), qsizetype(300'000)}) {
        QString name;
        for (qsizetype at = 0; at < length; ++at)
            name += QChar(char16_t(u'a' + at % 26));
        ListedDevice device;
        device.Entry.DeviceIndex = 3;
        device.Entry.PID = 0x1234;
        device.ProductName = name;
        device.Serial = SerialReading{0, 0xB2};
        // The right side builds the whole line and then cuts it, which is simple but slow for a
        // huge name; the left side has to give the same text.
        EXPECT_EQ(ShownDeviceLine(device), ShownLine(DeviceLine(device))) << length;
    }
}

TEST_F(WindowShows, SimulatedDevicesAreSaidToBeSoWithTheirFile)
{
    Open("[Device 0]\nProductID=0x1234\n");
    // The full path is expected, so that a user can tell which file to edit.
    const QString messages = QStringLiteral("The devices are simulated from \"%1\"")
                             .arg(QString::fromStdString(Folder.Path("devices.ini").string()));
    EXPECT_TRUE(Description(List("DeviceList")).contains(messages)) << Description(List("DeviceList")).toStdString();
    EXPECT_TRUE(Shown(List("DeviceList")->toolTip()).contains(messages));
}

TEST_F(WindowShows, TheNoteOfIgnoredSectionsGoesWithARedetectionThatFindsNoneToIgnore)
{
    // Index 40 is beyond the highest one, 31, so that section is left out and named in the
    // tooltip, while device 0 is listed as usual.
    Open("[Device 0]\nProductID=0x1234\n[Device 40]\nProductID=1\n");
    EXPECT_TRUE(Shown(List("DeviceList")->toolTip()).contains("ignored [Device 40], whose index is above 31"))
        << Shown(List("DeviceList")->toolTip()).toStdString();
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\n");
    // The note belongs to the last reading of the file, so a new reading with nothing to ignore
    // has to take it away.
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    EXPECT_FALSE(Shown(List("DeviceList")->toolTip()).contains("ignored")) << Shown(List("DeviceList")->toolTip()).toStdString();
}

class UnreadableCatalogues : public WindowShows, public ::testing::WithParamInterface<skorvalin::test::UnreadCatalogueCase> {};

// A FIFO without a writer would block a reader that opens it: the window must
// open all the same and say why no product has its name.
TEST_P(UnreadableCatalogues, AreSaidInTheListsTooltip)
{
    const auto catalogue = Folder.Path("Skorvalin PID.ini");
    // The unreadable catalogue has to be in place before the window opens, as the names are wanted
    // for the first list.
    ASSERT_TRUE(GetParam().Make(catalogue));
    // With std::nullopt no catalogue text is given, so what was just made at that path is what the
    // window meets.
    Open("[Device 0]\nProductID=0x1234\n", std::nullopt);
    // The device is listed all the same, under its product ID in place of a name.
    EXPECT_EQ(Lines("DeviceList"), QStringList{"Unknown PID [1234] (Device #0)"});
    const QString messages = QString::fromStdString(skorvalin::test::UnreadCatalogueSentence(catalogue, GetParam()));
    // Compared with the case's flag and not simply expected to be true: some cases may call for
    // silence, and then the sentence must be absent.
    EXPECT_EQ(Description(List("DeviceList")).startsWith(messages), GetParam().WindowSaysIt)
        << Description(List("DeviceList")).toStdString();
    EXPECT_EQ(Shown(List("DeviceList")->toolTip()).startsWith(messages), GetParam().WindowSaysIt);
}

// The cases come from a shared table, so a new kind of unreadable catalogue added there is tried
// on the window too.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableCatalogues, ::testing::ValuesIn(skorvalin::test::kUnreadCatalogues),
                         skorvalin::test::CaseName());

}  // namespace
