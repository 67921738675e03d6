#include "MainUnit.h"

#include "AnchorLayout.h"
#include "ListBox.h"
#include "Scaling.h"
#include "SkorvalinApplication.h"
#include "SpeedMode.h"

#include <QAbstractEventDispatcher>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

using namespace skorvalin;

namespace {

constexpr char kTagProperty[] = "Tag";

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TMainForm::TMainForm(DeviceLibrary& library, std::filesystem::path catalogue, QWidget* parent)
    : QWidget(parent), Library(library), Catalogue(std::move(catalogue))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("TAVIR SN strovin Utility"));
    setWindowIcon(QIcon(QStringLiteral(":/skorvalin/skorvalin.png")));
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    LogList = NewListBox(Scaled(13));
    LogList->setObjectName(QStringLiteral("LogList"));
    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    MainPanel = new QFrame;
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    Panel5 = new QWidget(MainPanel);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    UnloadedList = NewListBox(Scaled(13), Panel5);
    UnloadedList->setObjectName(QStringLiteral("UnloadedList"));
    SetFULLButton = NewButton(QStringLiteral("Set FULL SPEED ONLY"), "SetFULLButton", Panel5);
    SetFULLButton->setProperty(kTagProperty, int(kFullSpeedOnly));
    ReloadButton = NewButton(QStringLiteral("&Redetect"), "ReloadButton", Panel5);
    SetNormalButton = NewButton(QStringLiteral("Set NORMAL OPERATION [high-speed negotiable]"),
                                "SetNormalButton", Panel5);
    SetNormalButton->setProperty(kTagProperty, int(kNormalOperation));

    // The device area above, the log below; the log keeps its height when the
    // window grows, and a drag leaves each at least 30 pixels.
    Splitter2->addWidget(MainPanel);
    Splitter2->addWidget(LogList);
    Splitter2->setHandleWidth(Scaled(3));
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setOpaqueResize(true);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    MainPanel->setMinimumHeight(Scaled(30));
    LogList->setMinimumHeight(Scaled(30));
    Splitter2->setSizes({Scaled(116), Scaled(33)});
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Splitter2);

    MainPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    MainPanel->setLineWidth(1);
    auto* panelLayout = new QVBoxLayout(MainPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Panel5);

    auto* anchors = new AnchorLayout(QSize(Scaled(853), Scaled(114)), Panel5);
    auto design = [this](int left, int top, int width, int height) {
        return QRect(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    };
    anchors->AddWidget(UnloadedList, design(0, 0, 321, 114), Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    anchors->AddWidget(SetFULLButton, design(326, 16, 407, 26), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    anchors->AddWidget(SetNormalButton, design(326, 48, 407, 26), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    anchors->AddWidget(ReloadButton, design(326, 80, 89, 26), Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);

    setTabOrder(LogList, UnloadedList);
    setTabOrder(UnloadedList, SetFULLButton);
    setTabOrder(SetFULLButton, ReloadButton);
    setTabOrder(ReloadButton, SetNormalButton);
    LogList->setFocus();

    connect(SetFULLButton, &QPushButton::clicked, this, [this] { SetFULLButtonClick(SetFULLButton); });
    connect(SetNormalButton, &QPushButton::clicked, this, [this] { SetFULLButtonClick(SetNormalButton); });
    connect(ReloadButton, &QPushButton::clicked, this, &TMainForm::ReloadButtonClick);

    resize(Scaled(855), Scaled(152));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));

    FormCreate();
}

int TMainForm::Scaled(int designPixels) const { return ScaledToFont(designPixels, font()); }

void TMainForm::FormCreate()
{
    LoadKnownPIDs();
    DetectDevices();
    AttachRefresh();
}

void TMainForm::LoadKnownPIDs() { Globals.KnownPIDs = skorvalin::LoadKnownPIDs(Catalogue); }

void TMainForm::DetectDevices()
{
    for (const ListedDevice& device : skorvalin::DetectDevices(Library, Globals.KnownPIDs))
        AddDevice(device);
}

void TMainForm::AddDevice(const ListedDevice& device)
{
    Globals.Devices.push_back(device.Entry);
    UnloadedList->addItem(device.Line);
    UnloadedList->setCurrentRow(0);
}

void TMainForm::ReloadButtonClick()
{
    ForgetDevices(Library);
    Globals.Devices.clear();
    UnloadedList->clear();
    DetectDevices();
}

void TMainForm::AddToLog(const QString& line)
{
    LogList->addItem(line);
    LogList->setCurrentRow(LogList->count() - 1);
}

void TMainForm::ReportResult(QStringView prefix, StatusCode status)
{
    AddToLog(Globals.Activity.ReportResult(prefix, status));
}

void TMainForm::SetFULLButtonClick(const QObject* sender)
{
    const int row = UnloadedList->currentRow();
    if (row < 0)
        return;
    const SpeedModeChange change = ChangeSpeedMode(Library, Globals.Devices[std::size_t(row)].DeviceIndex,
                                                   sender->property(kTagProperty).toInt(), FirstError());
    ReportResult(u"Writing Configuration: ", change.WriteStatus);
    if (change.ShowLoadFailed) {
        ShowMessageBox(this, {QString::fromLatin1(kLoadFailedCaption), QString::fromLatin1(kLoadFailedText),
                              QMessageBox::Warning, QMessageBox::Ok});
        return;
    }
    AttachRefresh();
    ReportResult(u"Process complete: ", 0);
}

void TMainForm::RefreshSpeedButtons()
{
    try {
        const int row = UnloadedList->currentRow();
        if (row < 0)
            return;  // stay attached until discovery has found a device
        const SpeedButtons buttons = SpeedButtonsFor(ReadSpeedMode(Library, Globals.Devices[std::size_t(row)].DeviceIndex));
        SetFULLButton->setVisible(buttons.ShowFull);
        SetNormalButton->setVisible(buttons.ShowNormal);
        DetachRefresh();
    } catch (...) {
        // Called by the event dispatcher, not through notify().
        SkorvalinApplication::ReportEscapedException(std::current_exception());
    }
}

// The refresh runs when the event loop has handled everything and is about to wait.
void TMainForm::AttachRefresh()
{
    if (RefreshConnection)
        return;
    RefreshConnection = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                this, &TMainForm::RefreshSpeedButtons);
}

void TMainForm::DetachRefresh()
{
    disconnect(RefreshConnection);
    RefreshConnection = {};
}
