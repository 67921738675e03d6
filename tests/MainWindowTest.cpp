/*
 * Opens the main window on simulated devices and checks what a user meets: the listed lines, the
 * place and size of each control, resizing, dragging the splitter, keyboard focus and Redetect.
 * Geometry is compared in two ways, exactly when the font gives the design's text height and
 * within a pixel when it does not. The application font is shared by all tests, so a test that
 * changes it does so before Open and puts it back. The last test needs no window and checks that
 * an exception thrown by an event handler ends in a message box.
 */
#include "SkorvalinApplication.h"
#include "support/CaseName.h"
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QSplitter>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <map>
#include <string_view>

using namespace skorvalin;
using skorvalin::app::MessageBoxRequest;
using skorvalin::app::ShowModalMessageBox;
using skorvalin::app::SkorvalinApplication;
using skorvalin::test::kEventDeadlineMs;
using skorvalin::test::WindowFixture;

namespace {

// The gaps between the indexes keep a row apart from its device index: row 2 is device 7. The
// three also differ in how they are listed: a name with a serial number, a name without one, and a
// product ID that has no name.
constexpr char kThreeDevices[] =
    "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n"
    "[Device 2]\nProductID=0x8613\n"
    "[Device 7]\nProductID=0x0042\n";

// The window is designed in pixels for a text height of 13, and the platform
// scales every position and size by the ratio of the text heights. The
// expected values come from the design and the font as measured here; how the
// window rounds is its own affair, so each may be off by less than a pixel.
class MainWindow : public WindowFixture {
protected:
    // Needs an open window, as the font is the window's own. Dividing by 13.0 keeps the fraction:
    // at a text height of 15, 321 becomes 4815 / 13, about 370.4.
    double Design(int pixels) const { return pixels * QFontMetrics(Form->font()).height() / 13.0; }

    // With 370.4 expected, 370 and 371 both pass and 369 does not, so rounding up, down or to the
    // nearest is accepted.
    void ExpectDesigned(int actual, int pixels, const char* what) const
    {
        EXPECT_LT(std::abs(actual - Design(pixels)), 1.0)
            << what << " is " << actual << ", designed " << pixels << " at 13, " << Design(pixels) << " here";
    }
    // Compares position and size one by one, so each has its own allowance of a pixel and a
    // failure shows which number is off.
    void ExpectDesigned(const QRect& actual, const QRect& design, const char* what) const
    {
        ExpectDesigned(actual.x(), design.x(), what);
        ExpectDesigned(actual.y(), design.y(), what);
        ExpectDesigned(actual.width(), design.width(), what);
        ExpectDesigned(actual.height(), design.height(), what);
    }

    // Resizes the window and waits until its layout has followed.
    bool ResizeTo(const QSize& size) const
    {
        Form->resize(size);
        const auto* splitter = Form->findChild<QSplitter*>("Splitter");
        // Waits for the splitter as well as the window, since a layout can follow a resize later
        // and geometry read in between would be stale. Qt keeps a widget within its minimum and
        // maximum size, so a size outside them is never reached and the result is false after the
        // deadline.
        return QTest::qWaitFor([&] { return Form->size() == size && splitter->geometry() == Form->rect(); }, kEventDeadlineMs);
    }

    // Searches at any depth below the window. A missing name is reported but null is still
    // returned, because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value.
    QWidget* Control(const char* name) const
    {
        auto* control = Form->findChild<QWidget*>(QLatin1String(name));
        EXPECT_TRUE(control) << name;
        return control;
    }
};

// The application font with the text height of the design, 13 pixels, for as
// long as it lives; none when no size of the platform's font gives it.
class DesignedTextHeight {
public:
    DesignedTextHeight() : Before(QApplication::font())
    {
        QFont font = Before;
        // A font's pixel size is not its text height, so sizes are tried until the measured height
        // is 13. The loop ends as soon as one fits, which leaves that size set in font.
        for (int pixels = 6; pixels <= 20 && !Found; ++pixels) {
            font.setPixelSize(pixels);
            Found = QFontMetrics(font).height() == 13;
        }
        // Without a fit, font holds the last size tried and must not be applied.
        if (Found)
            QApplication::setFont(font);
    }
    ~DesignedTextHeight() { QApplication::setFont(Before); }

    // A copy would put the old font back when it is destroyed, while the other object still counts
    // on its own.
    DesignedTextHeight(const DesignedTextHeight&) = delete;
    DesignedTextHeight& operator=(const DesignedTextHeight&) = delete;

    bool Found = false;

private:
    QFont Before;
};

TEST_F(MainWindow, ListsTheAttachedDevicesWithTheFirstSelected)
{
    Open(kThreeDevices);
    EXPECT_EQ(Lines("DeviceList"), (QStringList{"Bridge (Device #0/SN: 0000 0000 0000 00AB)",
                                                  "Blank Device (Device #2)", "Unknown PID [0042] (Device #7)"}));
    EXPECT_EQ(List("DeviceList")->currentRow(), 0);
    EXPECT_EQ(Form->Devices().size(), 3u);
    // The third entry, yet device 7: positions and device indexes are separate numbers.
    EXPECT_EQ(Form->Devices()[2].Entry.DeviceIndex, 7);
}

TEST_F(MainWindow, ControlsAreAsDesigned)
{
    Open("");
    EXPECT_EQ(Form->windowTitle(), "TAVIR SN strovin Utility");
    EXPECT_FALSE(Form->windowIcon().isNull());
    struct ButtonCase {
        const char* Name;
        const char* Caption;
        // An invalid QVariant, as for RedetectButton, means that the property is not set at all; 0
        // for SetNormalButton is a value of its own.
        QVariant Tag;
    };
    for (const auto& c : {ButtonCase{"SetFullButton", "Set FULL SPEED ONLY", 128},
                          ButtonCase{"SetNormalButton", "Set NORMAL OPERATION [high-speed negotiable]", 0},
                          ButtonCase{"RedetectButton", "&Redetect", QVariant()}}) {
        QPushButton* button = Button(c.Name);
        EXPECT_EQ(button->text(), c.Caption);
        EXPECT_EQ(button->property("Tag"), c.Tag) << c.Name;
        EXPECT_TRUE(button->isVisible() && button->isEnabled()) << c.Name;
    }
}

// Where each control sits, in the design's pixels at a text height of 13:
// inside the window for the window's client area and the log, inside the
// inner panel for the rest.
struct Placement {
    const char* Name;
    QRect Design;
};
// The rectangles are x, y, width and height, and they depend on each other: DevicePanel lies one
// pixel inside MainPanel on every side, so 855 x 116 becomes 853 x 114, and DeviceList has the
// panel's full height of 114.
constexpr Placement kPlacements[] = {
    {"MainPanel", {0, 0, 855, 116}},
    {"DevicePanel", {1, 1, 853, 114}},
    {"DeviceList", {0, 0, 321, 114}},
    {"SetFullButton", {326, 16, 407, 26}},
    {"SetNormalButton", {326, 48, 407, 26}},
    {"RedetectButton", {326, 80, 89, 26}},
};

TEST_F(MainWindow, AtTheDesignedTextHeightEveryControlHasItsDesignedPixels)
{
    // Must come before Open, so that the window is built with this font.
    const DesignedTextHeight font;
    ASSERT_TRUE(font.Found) << "no size of " << QApplication::font().family().toStdString() << " is 13 pixels high";
    Open("");
    ASSERT_EQ(QFontMetrics(Form->font()).height(), 13);
    EXPECT_EQ(Form->size(), QSize(855, 152));  // inside the 871 x 191 frame
    for (const Placement& placement : kPlacements)
        EXPECT_EQ(Control(placement.Name)->geometry(), placement.Design) << placement.Name;
    // Below the panel of 116 and the splitter of 3, the log starts at 119 and ends at 152, the
    // window's height.
    EXPECT_EQ(List("LogList")->geometry(), QRect(0, 116 + 3, 855, 33));
}

// What is given in pixels is scaled; what fills its parent fills it, and the
// panel's bevel stays one pixel wide.
TEST_F(MainWindow, AtTheTestScreensTextHeightEveryControlIsScaledFromTheDesign)
{
    Open("");
    ASSERT_NE(QFontMetrics(Form->font()).height(), 13) << "the test screen's font shows no scaling";
    ExpectDesigned(Form->width(), 855, "the window's width");
    ExpectDesigned(Form->height(), 152, "the window's height");
    // Only the buttons are scaled in all four numbers; the other controls fill a parent on some
    // side and are checked by the sums and edges below.
    for (const char* button : {"SetFullButton", "SetNormalButton", "RedetectButton"})
        for (const Placement& placement : kPlacements)
            if (std::string_view(placement.Name) == button)
                ExpectDesigned(Button(button)->geometry(), placement.Design, button);
    ExpectDesigned(List("DeviceList")->width(), 321, "DeviceList's width");
    ExpectDesigned(List("LogList")->height(), 33, "LogList's height");
    ExpectDesigned(Form->findChild<QSplitter*>("Splitter")->handleWidth(), 3, "Splitter's height");

    QWidget* mainPanel = Control("MainPanel");
    EXPECT_EQ(mainPanel->width(), Form->width());
    // Exact although each part may be rounded: the three heights must leave no gap and no overlap.
    EXPECT_EQ(mainPanel->height() + Form->findChild<QSplitter*>("Splitter")->handleWidth() + List("LogList")->height(),
              Form->height());
    EXPECT_EQ(Control("DevicePanel")->geometry(), mainPanel->rect().adjusted(1, 1, -1, -1));
    EXPECT_EQ(List("DeviceList")->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(List("DeviceList")->height(), Control("DevicePanel")->height());
}

TEST_F(MainWindow, NoCatalogueAndNoDeviceLeavesEverythingEmptyAndClicksDoNothing)
{
    Open("", std::nullopt);
    EXPECT_EQ(List("DeviceList")->count(), 0);
    EXPECT_EQ(List("DeviceList")->currentRow(), -1);
    EXPECT_EQ(List("LogList")->count(), 0);
    // With no row selected a click must neither log, nor show a box, nor reach the device library.
    QTest::mouseClick(Button("SetFullButton"), Qt::LeftButton);
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    EXPECT_EQ(List("LogList")->count(), 0);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Library->CallsTo("GenericVendor").empty());
    EXPECT_TRUE(Button("SetFullButton")->isVisible() && Button("SetNormalButton")->isVisible());
}

TEST_F(MainWindow, CatalogueWithoutTheDeviceListsItUnknown)
{
    // An empty catalogue, unlike the std::nullopt above, which stands for none. The same product
    // ID is listed as Bridge when the catalogue knows it.
    Open("[Device 0]\nProductID=0x1234\n", "");
    EXPECT_EQ(Lines("DeviceList"), QStringList{"Unknown PID [1234] (Device #0)"});
}

// How each control's rectangle changes when the window grows by (Width, Height).
struct GrowthCase {
    const char* What;
    int Width;
    int Height;
    // The order is left, top, right, bottom. Adding {0, 0, 0, 60} to a rectangle moves its bottom
    // edge down by 60 and leaves its top left corner in place.
    QMargins List;  // added to the right and bottom edges
    QMargins SpeedButtons;
    QMargins Redetect;
};

// MainWindow is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WindowGrowth : public MainWindow, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(WindowGrowth, StretchesWhatIsAnchoredAtBothEndsAndKeepsTheLogHeight)
{
    Open(kThreeDevices);
    const char* const controls[] = {"DeviceList", "SetFullButton", "SetNormalButton", "RedetectButton"};
    std::map<std::string, QRect> before;
    for (const char* name : controls)
        before[name] = Form->findChild<QWidget*>(name)->geometry();
    const int logHeight = List("LogList")->height();

    ASSERT_TRUE(ResizeTo(Form->size() + QSize(GetParam().Width, GetParam().Height)));

    EXPECT_EQ(List("LogList")->height(), logHeight);
    const std::map<std::string, QMargins> grown{{"DeviceList", GetParam().List},
                                                {"SetFullButton", GetParam().SpeedButtons},
                                                {"SetNormalButton", GetParam().SpeedButtons},
                                                {"RedetectButton", GetParam().Redetect}};
    // Exact, as growth is in real pixels and not scaled by the font: 100 more for the window is
    // 100 more for a speed button.
    for (const char* name : controls)
        EXPECT_EQ(Form->findChild<QWidget*>(name)->geometry(), before[name] + grown.at(name)) << name;
}

// Width goes to the speed buttons alone, height to the list and Redetect. The last case is the sum
// of the first two, so neither direction disturbs the other.
INSTANTIATE_TEST_SUITE_P(Resizes, WindowGrowth, ::testing::Values(
    GrowthCase{"wider", 100, 0, {}, {0, 0, 100, 0}, {}},
    GrowthCase{"taller", 0, 60, {0, 0, 0, 60}, {}, {0, 0, 0, 60}},
    GrowthCase{"both", 100, 60, {0, 0, 0, 60}, {0, 0, 100, 0}, {0, 0, 0, 60}}), skorvalin::test::CaseName());

TEST_F(MainWindow, WithALargeFontItOpensInsideTheScreen)
{
    const QFont designed = QApplication::font();
    QFont large = designed;
    large.setPixelSize(19);
    QApplication::setFont(large);
    Open(kThreeDevices);
    // Restored before the first ASSERT, which could leave the test early and pass the large font
    // on to later tests.
    QApplication::setFont(designed);
    ASSERT_GE(QFontMetrics(Form->font()).height(), 22);
    const QRect available = Form->screen()->availableGeometry();
    // At a text height of 22 the designed width is already 855 * 22 / 13, about 1447 pixels.
    EXPECT_GT(Design(855), available.width());  // the design would not fit
    EXPECT_TRUE(available.contains(Form->frameGeometry()));
    EXPECT_EQ(Form->geometry().center().x(), available.center().x());
    ExpectDesigned(List("DeviceList")->width(), 321, "DeviceList's width");  // still scaled as designed
}

TEST_F(MainWindow, SplitterLeavesBothSidesAtLeastThirtyPixels)
{
    Open(kThreeDevices);
    ASSERT_TRUE(ResizeTo(QSize(Form->width(), int(Design(300)))));
    auto* splitter = Form->findChild<QSplitter*>("Splitter");
    ASSERT_TRUE(splitter);
    // Handle 1 lies between the two widgets; QSplitter keeps handle 0 hidden.
    QWidget* handle = splitter->handle(1);
    auto drag = [&](int toY) {
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, QPoint(start.x(), toY));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x(), toY));
    };
    // Overshoots on purpose, so that the splitter's own limit decides where it stops and not the
    // mouse.
    drag(-1000);
    ExpectDesigned(Control("MainPanel")->height(), 30, "MainPanel's height at its least");
    drag(1000);
    ExpectDesigned(List("LogList")->height(), 30, "LogList's height at its least");
}

TEST_F(MainWindow, FocusStartsInTheLogAndTabFollowsTheDesignedOrder)
{
    Open(kThreeDevices);
    Form->activateWindow();
    // Only an active window has a focus widget, so the keys below would have no target without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_EQ(QApplication::focusWidget(), List("LogList"));
    // Not the order on screen: Redetect comes before SetNormalButton, although it lies below it.
    // Each Tab goes to the control the last one reached.
    for (const char* next : {"DeviceList", "SetFullButton", "RedetectButton", "SetNormalButton"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
}

TEST_F(MainWindow, RedetectGivesTheSameLinesAgain)
{
    Open(kThreeDevices);
    const QStringList before = Lines("DeviceList");
    // Moves the selection off the first row, so that row 0 afterwards can only come from Redetect.
    List("DeviceList")->setCurrentRow(2);
    QTest::mouseClick(Button("RedetectButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("DeviceList"), before);
    EXPECT_EQ(List("DeviceList")->currentRow(), 0);
    EXPECT_EQ(Form->Devices().size(), 3u);
}

// Nothing follows the device file here: only Redetect can show the new device.
TEST_F(MainWindow, AltRRedetectsAndFindsANewDevice)
{
    Bus = std::make_unique<SimulatedBus>(Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=1\n"),
                                         Diagnostics.Sink());
    OpenOn(*Bus);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    List("DeviceList")->setCurrentRow(-1);
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=1\n[Device 4]\nProductID=0x2001\nSerialNumber=2\n");
    QTest::keySequence(Form.get(), QKeySequence(Qt::ALT | Qt::Key_R));
    // A button's accelerator clicks it the way a mouse does, after its short press animation.
    const QStringList both{"Bridge (Device #0/SN: 0000 0000 0000 0001)", "Analyser (Device #4/SN: 0000 0000 0000 0002)"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines("DeviceList") == both; }, kEventDeadlineMs)) << Lines("DeviceList").join('\n').toStdString();
    EXPECT_EQ(List("DeviceList")->currentRow(), 0);
    EXPECT_TRUE(Accessible(List("DeviceList"))->text(QAccessible::Description).endsWith(": Redetect was pressed"));
}

TEST(EscapedException, ShowsAnErrorBoxAndTheProgramCarriesOn)
{
    class Throwing : public QObject {
    public:
        int Events = 0;
        bool event(QEvent* event) override
        {
            if (event->type() != QEvent::User)
                return QObject::event(event);
            // Throws on the first event alone, so a count of 2 shows that the second one still
            // arrived.
            if (++Events == 1)
                throw std::runtime_error("device table <b>broken</b>");
            return true;
        }
    };
    auto* application = qobject_cast<SkorvalinApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    std::vector<MessageBoxRequest> boxes;
    application->SetMessageBoxSeam([&](QWidget*, const MessageBoxRequest& request) { boxes.push_back(request); });
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&target);
    // Put back before the first ASSERT: the lambda refers to boxes, which is gone once the test
    // returns.
    application->SetMessageBoxSeam(ShowModalMessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // The markup must arrive as plain characters, unchanged.
    EXPECT_EQ(boxes[0].Text, "device table <b>broken</b>");
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(target.Events, 2);
}

}  // namespace
