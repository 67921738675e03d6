#include "MainUnit.h"

#include "AnchorLayout.h"
#include "DeviceChanges.h"
#include "DeviceListBox.h"
#include "ListBox.h"
#include "LogLine.h"
#include "NoDevicesAdvice.h"
#include "Scaling.h"
#include "SkorvalinApplication.h"
#include "UsbSettings.h"
#include "WindowRole.h"

#include <QAbstractEventDispatcher>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace skorvalin::app {

namespace {

constexpr char kTagProperty[] = "Tag";

// The border and title bar around the designed client area, 871 x 191 outside
// 855 x 152 inside, kept free when a large font makes the window outgrow the screen.
constexpr QSize kDesignedFrame(871 - 855, 191 - 152);

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// "a device was plugged in", "2 devices were unplugged", ...
QString ChangeText(qsizetype arrived, qsizetype left)
{
    auto devices = [](qsizetype count, const char* what) {
        return count == 1 ? QStringLiteral("a device was %1").arg(QLatin1String(what))
                          : QStringLiteral("%1 devices were %2").arg(count).arg(QLatin1String(what));
    };
    if (arrived > 0 && left > 0)
        return devices(arrived, "plugged in") + QStringLiteral(" and ") + devices(left, "unplugged");
    if (arrived > 0)
        return devices(arrived, "plugged in");
    if (left > 0)
        return devices(left, "unplugged");
    return QStringLiteral("the devices changed");
}

}  // namespace

TMainForm::TMainForm(DeviceLibrary& library, std::filesystem::path catalogue, DeviceDiagnostics* diagnostics,
                     std::unique_ptr<DeviceWatch> changes, QWidget* parent)
    : QWidget(parent), Library(library), CatalogueFile(std::move(catalogue)),
      Diagnostics(diagnostics ? *diagnostics : OwnDiagnostics), Details(library)
{
    CreateControls();
    PlaceControls();
    SetTabOrder();
    ConnectControls();
    FitToScreen();
    FormCreate();
    FollowDeviceChanges(std::move(changes));
}

TMainForm::~TMainForm()
{
    // The lines ask the details for their descriptions, so they go first.
    UnloadedList->clear();
}

int TMainForm::Scaled(int designPixels) const { return ScaledToFont(designPixels, font()); }

void TMainForm::CreateControls()
{
    PresentAsWindow(metaObject()->className());
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("TAVIR SN strovin Utility"));
    setWindowIcon(ProgramIcon());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    LogList = NewListBox(Scaled(13));
    LogList->setObjectName(QStringLiteral("LogList"));
    LogList->setAccessibleName(QStringLiteral("Activity log"));
    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    MainPanel = new QFrame;
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    Panel5 = new QWidget(MainPanel);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    UnloadedList = new DeviceListBox(Scaled(13), Panel5);
    UnloadedList->setObjectName(QStringLiteral("UnloadedList"));
    UnloadedList->setAccessibleName(QStringLiteral("Devices"));
    SetFULLButton = NewButton(QStringLiteral("Set FULL SPEED ONLY"), "SetFULLButton", Panel5);
    SetFULLButton->setProperty(kTagProperty, int(kFullSpeedOnly));
    ReloadButton = NewButton(QStringLiteral("&Redetect"), "ReloadButton", Panel5);
    SetNormalButton = NewButton(QStringLiteral("Set NORMAL OPERATION [high-speed negotiable]"),
                                "SetNormalButton", Panel5);
    SetNormalButton->setProperty(kTagProperty, int(kNormalOperation));
}

void TMainForm::PlaceControls()
{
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
    Splitter2->handle(1)->setAccessibleName(QStringLiteral("Divider between devices and activity log"));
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
}

void TMainForm::SetTabOrder()
{
    setTabOrder(LogList, UnloadedList);
    setTabOrder(UnloadedList, SetFULLButton);
    setTabOrder(SetFULLButton, ReloadButton);
    setTabOrder(ReloadButton, SetNormalButton);
    LogList->setFocus();
}

void TMainForm::ConnectControls()
{
    connect(SetFULLButton, &QPushButton::clicked, this, [this] { SetFULLButtonClick(SetFULLButton); });
    connect(SetNormalButton, &QPushButton::clicked, this, [this] { SetFULLButtonClick(SetNormalButton); });
    connect(ReloadButton, &QPushButton::clicked, this, &TMainForm::ReloadButtonClick);
    // The buttons describe the selected device, so a newly selected line is read at the next idle moment.
    connect(UnloadedList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            AttachRefresh();
    });
}

void TMainForm::FitToScreen()
{
    // A large font scales the window past a small screen; it then opens as
    // large as fits, centred, and its controls keep their anchors.
    const QRect available = screen()->availableGeometry();
    resize(QSize(Scaled(855), Scaled(152)).boundedTo(available.size() - kDesignedFrame));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available));
}

void TMainForm::FormCreate()
{
    LoadKnownPIDs();
    DetectDevices();
    AttachRefresh();
}

void TMainForm::LoadKnownPIDs()
{
    LoadedCatalogue loaded = LoadCatalogue(CatalogueFile);
    Globals.KnownPIDs = std::move(loaded.Products);
    // Every product would otherwise be unknown without a word.
    CatalogueError = loaded.ReadError;
}

void TMainForm::DetectDevices()
{
    for (const ListedDevice& device : skorvalin::DetectDevices(Library, Globals.KnownPIDs))
        AddDevice(device);
    ShowWhyListed();
}

void TMainForm::AddDevice(const ListedDevice& device)
{
    Globals.Devices.push_back(device.Entry);
    Listed.push_back(device);
    UnloadedList->addItem(new DeviceLineItem(DeviceLine(device), device.Entry.DeviceIndex, Details));
    UnloadedList->setCurrentRow(0);
}

void TMainForm::ShowWhyListed()
{
    QStringList notes;
    if (const auto unread = CatalogueDiagnostic(LoadedCatalogue{{}, false, CatalogueError}, CatalogueFile))
        notes << QString::fromStdString(unread->Text);
    if (const QString said = DiagnosticsText(Diagnostics.Current()); !said.isEmpty())
        notes << said;
    UnloadedList->SetNotes(notes.join(QLatin1Char('\n')));
    const NoDevicesAdvice advice =
        AdviseOnNoDevices(Diagnostics.Current(), QString::fromLatin1(kUsbSettingsFileName), Retry::Redetect);
    UnloadedList->SetPlaceholder(advice.Why + QLatin1Char('\n') + advice.Remedy);
}

void TMainForm::ReloadButtonClick()
{
    Redetect();
    ShowRebuilt(QTime::currentTime(), QStringLiteral("Redetect was pressed"));
}

void TMainForm::Redetect()
{
    if (Arrivals)
        Arrivals->Done();  // whatever came is in the new list
    Diagnostics.BeginRedetection();
    ForgetDevices(Library);
    Globals.Devices.clear();
    Listed.clear();
    UnloadedList->clear();
    Details.Forget();
    Changes.Forget();
    DetectDevices();
}

void TMainForm::FollowDeviceChanges(std::unique_ptr<DeviceWatch> changes)
{
    Arrivals = new DeviceChanges(std::move(changes), this);
    connect(Arrivals, &DeviceChanges::Changed, this, &TMainForm::RedetectAutomatically);
}

bool TMainForm::IsRedetectionPending() const { return Arrivals && Arrivals->ChangePending(); }

// The same library calls as Redetect, but the device that was selected stays
// selected, wherever its line now is, so that a click never reaches a device
// the user did not choose; it is read at the next idle moment. What arrived
// and what left is told by the devices' identities, as watch tells them, not
// by their lines: the bus may number the devices that stayed anew.
void TMainForm::RedetectAutomatically()
{
    // Asked before the library forgets the devices, while their indices still hold.
    const std::vector<DeviceIdentity> before = ListedIdentities();
    const int selected = UnloadedList->currentRow();
    Redetect();
    const std::vector<DeviceIdentity> after = ListedIdentities();
    if (selected >= 0) {
        const auto found = std::find(after.begin(), after.end(), before[std::size_t(selected)]);
        if (found != after.end())
            UnloadedList->setCurrentRow(int(found - after.begin()));
        // Otherwise line 0, if there is one, as after any redetection.
    }
    const DeviceTurnover turnover = CompareLooks(before, after);
    ShowRebuilt(QTime::currentTime(), ChangeText(qsizetype(turnover.Arrived.size()), qsizetype(turnover.Left.size())));
}

std::vector<DeviceIdentity> TMainForm::ListedIdentities()
{
    std::vector<DeviceIdentity> identities;
    for (const ListedDevice& device : Listed)
        identities.push_back(IdentityOf(Library, device));
    return identities;
}

void TMainForm::ShowRebuilt(const QTime& at, const QString& why)
{
    UnloadedList->SetRebuilt(QStringLiteral("Rebuilt at %1: %2").arg(at.toString(QStringLiteral("HH:mm:ss")), why));
}

QString TMainForm::SelectedLine() const
{
    const QListWidgetItem* item = UnloadedList->currentItem();
    return item ? item->text() : QString();
}

QString TMainForm::DeviceLineOf(int deviceIndex) const
{
    const auto found = std::find_if(Globals.Devices.begin(), Globals.Devices.end(),
                                    [deviceIndex](const TDeviceEntry& entry) { return entry.DeviceIndex == deviceIndex; });
    return found == Globals.Devices.end() ? QString() : UnloadedList->item(int(found - Globals.Devices.begin()))->text();
}

void TMainForm::AddToLog(const QString& line) { AddLogLine(line, SelectedLine(), 0); }

void TMainForm::ReportResult(QStringView prefix, StatusCode status)
{
    AddLogLine(Globals.Activity.ReportResult(prefix, status), SelectedLine(), status);
}

void TMainForm::AddLogLine(const QString& line, const QString& about, StatusCode status)
{
    auto* item = new QListWidgetItem(line);
    const QString details = LogLineToolTip(about, QTime::currentTime(), status, Diagnostics.Current());
    item->setToolTip(PlainToolTip(details));
    item->setData(Qt::AccessibleDescriptionRole, details);
    LogList->addItem(item);
    LogList->setCurrentRow(LogList->count() - 1);
}

void TMainForm::SetFULLButtonClick(const QObject* sender)
{
    const int row = UnloadedList->currentRow();
    if (row < 0)
        return;
    // The line may no longer be the device it shows: the click is dropped,
    // and the list is about to show what is attached.
    if (IsRedetectionPending())
        return;
    const SpeedModeChange change = Changes.Click(Library, Globals.Devices[std::size_t(row)].DeviceIndex,
                                                 sender->property(kTagProperty).toInt(), FirstError());
    ReportResult(u"Writing Configuration: ", change.Setting.WriteStatus);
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
        const int deviceIndex = Globals.Devices[std::size_t(row)].DeviceIndex;
        std::optional<SpeedModeReading> selected;
        // Each acknowledged write is read back, the selected device's with the read for the buttons.
        for (const SpeedModeSetting& setting : Changes.ReadBack(Library)) {
            Details.NoteReading(setting.DeviceIndex, *setting.ReadBack);
            if (setting.DeviceIndex == deviceIndex)
                selected = setting.ReadBack;
            if (!setting.Succeeded()) {
                const StatusCode status = setting.FailedStatus();
                Globals.Activity.Record(status);
                AddLogLine(FailedSettingLine(kReadingBackPrefix, setting), DeviceLineOf(setting.DeviceIndex), status);
            }
        }
        if (!selected) {
            selected = ReadSpeedMode(Library, deviceIndex);
            Details.NoteReading(deviceIndex, *selected);
        }
        const SpeedButtons buttons = SpeedButtonsFor(*selected);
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

}  // namespace skorvalin::app
