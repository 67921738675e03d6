#include "SkorvalinApplication.h"
#include "support/CaseName.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QSplitter>
#include <QScreen>
#include <QTest>

#include <map>

using namespace skorvalin;
using namespace skorvalin::app;
using skorvalin::test::WindowFixture;

namespace {

constexpr char kThreeDevices[] =
    "[Device 0]\nProductID=0x1234\nSerialNumber=0xAB\n"
    "[Device 2]\nProductID=0x8613\n"
    "[Device 7]\nProductID=0x0042\n";

class MainWindow : public WindowFixture {
protected:
    // The design's pixels at a text height of 13, in the window's own font:
    // the scale is measured here, not taken from the window's code.
    int Scaled(int pixels) const
    {
        const int textHeight = QFontMetrics(Form->font()).height();
        return (pixels * textHeight * 2 + 13) / (13 * 2);  // rounded to the nearest pixel
    }
};

TEST_F(MainWindow, ListsTheAttachedDevicesWithTheFirstSelected)
{
    Open(kThreeDevices);
    EXPECT_EQ(Lines("UnloadedList"), (QStringList{"Bridge (Device #0/SN: 0000 0000 0000 00AB)",
                                                  "Blank Device (Device #2)", "Unknown PID [0042] (Device #7)"}));
    EXPECT_EQ(List("UnloadedList")->currentRow(), 0);
    EXPECT_EQ(Form->Devices().size(), 3u);
    EXPECT_EQ(Form->Devices()[2].DeviceIndex, 7);
}

TEST_F(MainWindow, ControlsAreAsDesigned)
{
    Open("");
    EXPECT_EQ(Form->windowTitle(), "TAVIR SN strovin Utility");
    EXPECT_FALSE(Form->windowIcon().isNull());
    EXPECT_EQ(Form->size(), QSize(Scaled(855), Scaled(152)));
    struct ButtonCase {
        const char* Name;
        const char* Caption;
        QVariant Tag;
    };
    for (const auto& c : {ButtonCase{"SetFULLButton", "Set FULL SPEED ONLY", 128},
                          ButtonCase{"SetNormalButton", "Set NORMAL OPERATION [high-speed negotiable]", 0},
                          ButtonCase{"ReloadButton", "&Redetect", QVariant()}}) {
        QPushButton* button = Button(c.Name);
        EXPECT_EQ(button->text(), c.Caption);
        EXPECT_EQ(button->property("Tag"), c.Tag) << c.Name;
        EXPECT_TRUE(button->isVisible() && button->isEnabled()) << c.Name;
    }
    EXPECT_EQ(Button("SetFULLButton")->geometry(), QRect(Scaled(326), Scaled(16), Scaled(407), Scaled(26)));
    EXPECT_EQ(List("UnloadedList")->width(), Scaled(321));
    EXPECT_EQ(List("LogList")->height(), Scaled(33));
}

TEST_F(MainWindow, NoCatalogueAndNoDeviceLeavesEverythingEmptyAndClicksDoNothing)
{
    Open("", std::nullopt);
    EXPECT_EQ(List("UnloadedList")->count(), 0);
    EXPECT_EQ(List("UnloadedList")->currentRow(), -1);
    EXPECT_EQ(List("LogList")->count(), 0);
    QTest::mouseClick(Button("SetFULLButton"), Qt::LeftButton);
    QTest::mouseClick(Button("SetNormalButton"), Qt::LeftButton);
    EXPECT_EQ(List("LogList")->count(), 0);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Library->CallsTo("GenericVendor").empty());
    EXPECT_TRUE(Button("SetFULLButton")->isVisible() && Button("SetNormalButton")->isVisible());
}

TEST_F(MainWindow, CatalogueWithoutTheDeviceListsItUnknown)
{
    Open("[Device 0]\nProductID=0x1234\n", "");
    EXPECT_EQ(Lines("UnloadedList"), QStringList{"Unknown PID [1234] (Device #0)"});
}

// How each control's rectangle changes when the window grows by (Width, Height).
struct GrowthCase {
    const char* What;
    int Width;
    int Height;
    QMargins List;  // added to the right and bottom edges
    QMargins SpeedButtons;
    QMargins Redetect;
};

class WindowGrowth : public MainWindow, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(WindowGrowth, StretchesWhatIsAnchoredAtBothEndsAndKeepsTheLogHeight)
{
    Open(kThreeDevices);
    const char* const controls[] = {"UnloadedList", "SetFULLButton", "SetNormalButton", "ReloadButton"};
    std::map<std::string, QRect> before;
    for (const char* name : controls)
        before[name] = Form->findChild<QWidget*>(name)->geometry();
    const int logHeight = List("LogList")->height();

    Form->resize(Form->width() + GetParam().Width, Form->height() + GetParam().Height);
    QTest::qWait(10);

    EXPECT_EQ(List("LogList")->height(), logHeight);
    const std::map<std::string, QMargins> grown{{"UnloadedList", GetParam().List},
                                                {"SetFULLButton", GetParam().SpeedButtons},
                                                {"SetNormalButton", GetParam().SpeedButtons},
                                                {"ReloadButton", GetParam().Redetect}};
    for (const char* name : controls)
        EXPECT_EQ(Form->findChild<QWidget*>(name)->geometry(), before[name] + grown.at(name)) << name;
}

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
    QApplication::setFont(designed);
    ASSERT_GE(QFontMetrics(Form->font()).height(), 22);
    const QRect available = Form->screen()->availableGeometry();
    EXPECT_GT(Scaled(855), available.width());  // the design would not fit
    EXPECT_TRUE(available.contains(Form->frameGeometry()));
    EXPECT_EQ(Form->geometry().center().x(), available.center().x());
    EXPECT_EQ(List("UnloadedList")->width(), Scaled(321));  // still scaled as designed
}

TEST_F(MainWindow, SplitterLeavesBothSidesAtLeastThirtyPixels)
{
    Open(kThreeDevices);
    Form->resize(Form->width(), Scaled(300));
    QTest::qWait(10);
    auto* splitter = Form->findChild<QSplitter*>("Splitter2");
    ASSERT_TRUE(splitter);
    QWidget* handle = splitter->handle(1);
    auto drag = [&](int toY) {
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, QPoint(start.x(), toY));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x(), toY));
    };
    drag(-1000);
    EXPECT_EQ(Form->findChild<QWidget*>("MainPanel")->height(), Scaled(30));
    drag(1000);
    EXPECT_EQ(List("LogList")->height(), Scaled(30));
}

TEST_F(MainWindow, FocusStartsInTheLogAndTabFollowsTheDesignedOrder)
{
    Open(kThreeDevices);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_EQ(QApplication::focusWidget(), List("LogList"));
    for (const char* next : {"UnloadedList", "SetFULLButton", "ReloadButton", "SetNormalButton"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
}

TEST_F(MainWindow, RedetectGivesTheSameLinesAgain)
{
    Open(kThreeDevices);
    const QStringList before = Lines("UnloadedList");
    List("UnloadedList")->setCurrentRow(2);
    QTest::mouseClick(Button("ReloadButton"), Qt::LeftButton);
    EXPECT_EQ(Lines("UnloadedList"), before);
    EXPECT_EQ(List("UnloadedList")->currentRow(), 0);
    EXPECT_EQ(Form->Devices().size(), 3u);
}

TEST_F(MainWindow, AltRRedetectsAndFindsANewDevice)
{
    Open("[Device 0]\nProductID=0x1234\nSerialNumber=1\n");
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Folder.Write("devices.ini", "[Device 0]\nProductID=0x1234\nSerialNumber=1\n[Device 4]\nProductID=0x2001\nSerialNumber=2\n");
    Library->Calls.clear();
    QTest::keySequence(Form.get(), QKeySequence(Qt::ALT | Qt::Key_R));
    // A button's accelerator clicks it the way a mouse does, after its short press animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Library->Calls.empty(); }));
    EXPECT_EQ(Library->CallsTo("ClearDevices").size(), 1u);
    EXPECT_EQ(Library->CallsTo("QueryDeviceInfo").size(), 32u + 2u);
    EXPECT_EQ(Lines("UnloadedList"), (QStringList{"Bridge (Device #0/SN: 0000 0000 0000 0001)",
                                                  "Analyser (Device #4/SN: 0000 0000 0000 0002)"}));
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
    application->SetMessageBoxSeam(ShowModalMessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "device table <b>broken</b>");
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(target.Events, 2);
}

}  // namespace
