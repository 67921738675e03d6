#include "MainWindow.h"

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

MainWindow::MainWindow(DeviceLibrary& library, std::filesystem::path catalogue, DeviceDiagnostics* diagnostics,
                     std::unique_ptr<DeviceWatch> changes, QWidget* parent)
    : QWidget(parent), Library(library), CatalogueFile(std::move(catalogue)),
      Diagnostics(diagnostics ? *diagnostics : OwnDiagnostics), Details(library)
{
    CreateControls();
    PlaceControls();
    SetTabOrder();
    ConnectControls();
    FitToScreen();
    StartUp();
    FollowDeviceChanges(std::move(changes));
}

MainWindow::~MainWindow()
{
    // The lines ask the details for their descriptions, so they go first.
    DeviceList->clear();
}

int MainWindow::Scaled(int designPixels) const { return ScaledToFont(designPixels, font()); }

void MainWindow::CreateControls()
{
    PresentAsWindow(metaObject()->className());
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("TAVIR SN strovin Utility"));
    setWindowIcon(ProgramIcon());
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    LogList = NewListBox(Scaled(13));
    LogList->setObjectName(QStringLiteral("LogList"));
    LogList->setAccessibleName(QStringLiteral("Activity log"));
    Splitter = new QSplitter(Qt::Vertical);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    MainPanel = new QFrame;
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    DevicePanel = new QWidget(MainPanel);
    DevicePanel->setObjectName(QStringLiteral("DevicePanel"));
    DeviceList = new DeviceListBox(Scaled(13), DevicePanel);
    DeviceList->setObjectName(QStringLiteral("DeviceList"));
    DeviceList->setAccessibleName(QStringLiteral("Devices"));
    SetFullButton = NewButton(QStringLiteral("Set FULL SPEED ONLY"), "SetFullButton", DevicePanel);
    SetFullButton->setProperty(kTagProperty, int(kFullSpeedOnly));
    RedetectButton = NewButton(QStringLiteral("&Redetect"), "RedetectButton", DevicePanel);
    SetNormalButton = NewButton(QStringLiteral("Set NORMAL OPERATION [high-speed negotiable]"),
                                "SetNormalButton", DevicePanel);
    SetNormalButton->setProperty(kTagProperty, int(kNormalOperation));
}

void MainWindow::PlaceControls()
{
    // The device area above, the log below; the log keeps its height when the
    // window grows, and a drag leaves each at least 30 pixels.
    Splitter->addWidget(MainPanel);
    Splitter->addWidget(LogList);
    Splitter->setHandleWidth(Scaled(3));
    Splitter->setChildrenCollapsible(false);
    Splitter->setOpaqueResize(true);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    MainPanel->setMinimumHeight(Scaled(30));
    LogList->setMinimumHeight(Scaled(30));
    Splitter->setSizes({Scaled(116), Scaled(33)});
    Splitter->handle(1)->setAccessibleName(QStringLiteral("Divider between devices and activity log"));
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(Splitter);

    MainPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    MainPanel->setLineWidth(1);
    auto* panelLayout = new QVBoxLayout(MainPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(DevicePanel);

    auto* anchors = new AnchorLayout(QSize(Scaled(853), Scaled(114)), DevicePanel);
    auto design = [this](int left, int top, int width, int height) {
        return QRect(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    };
    anchors->AddWidget(DeviceList, design(0, 0, 321, 114), Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    anchors->AddWidget(SetFullButton, design(326, 16, 407, 26), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    anchors->AddWidget(SetNormalButton, design(326, 48, 407, 26), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    anchors->AddWidget(RedetectButton, design(326, 80, 89, 26), Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
}

void MainWindow::SetTabOrder()
{
    setTabOrder(LogList, DeviceList);
    setTabOrder(DeviceList, SetFullButton);
    setTabOrder(SetFullButton, RedetectButton);
    setTabOrder(RedetectButton, SetNormalButton);
    LogList->setFocus();
}

void MainWindow::ConnectControls()
{
    connect(SetFullButton, &QPushButton::clicked, this, [this] { SpeedButtonClick(SetFullButton); });
    connect(SetNormalButton, &QPushButton::clicked, this, [this] { SpeedButtonClick(SetNormalButton); });
    connect(RedetectButton, &QPushButton::clicked, this, &MainWindow::RedetectButtonClick);
    // The buttons describe the selected device, so a newly selected line is read at the next idle moment.
    connect(DeviceList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            AttachRefresh();
    });
}

void MainWindow::FitToScreen()
{
    // A large font scales the window past a small screen; it then opens as
    // large as fits, centred, and its controls keep their anchors.
    const QRect available = screen()->availableGeometry();
    resize(QSize(Scaled(855), Scaled(152)).boundedTo(available.size() - kDesignedFrame));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available));
}

void MainWindow::StartUp()
{
    LoadKnownPIDs();
    DetectDevices();
    AttachRefresh();
}

void MainWindow::LoadKnownPIDs()
{
    LoadedCatalogue loaded = LoadCatalogue(CatalogueFile);
    KnownPIDs = std::move(loaded.Products);
    // Every product would otherwise be unknown without a word.
    CatalogueError = loaded.ReadError;
}

void MainWindow::DetectDevices()
{
    for (const ListedDevice& device : skorvalin::DetectDevices(Library, KnownPIDs))
        AddDevice(device);
    ShowWhyListed();
}

void MainWindow::AddDevice(const ListedDevice& device)
{
    ListedDevices.push_back(device);
    DeviceList->addItem(new DeviceLineItem(ShownDeviceLine(device), device.Entry.DeviceIndex, Details));
    DeviceList->setCurrentRow(0);
}

void MainWindow::ShowWhyListed()
{
    QStringList notes;
    if (const auto unread = CatalogueDiagnostic(LoadedCatalogue{{}, false, CatalogueError}, CatalogueFile))
        notes << QString::fromStdString(unread->Text);
    if (const QString messages = DiagnosticsText(Diagnostics.Current()); !messages.isEmpty())
        notes << messages;
    DeviceList->SetNotes(notes.join(QLatin1Char('\n')));
    const NoDevicesAdvice advice =
        AdviseOnNoDevices(Diagnostics.Current(), QString::fromLatin1(kUsbSettingsFileName), Retry::Redetect);
    DeviceList->SetPlaceholder(advice.Why + QLatin1Char('\n') + advice.Remedy);
}

void MainWindow::RedetectButtonClick()
{
    Redetect();
    ShowRebuilt(QTime::currentTime(), QStringLiteral("Redetect was pressed"));
}

void MainWindow::Redetect()
{
    // A device written since the last idle moment may be leaving: its write
    // is read back while its device index still names it, so that a device
    // that left is told as a failed read-back and not passed over.
    ReadBackWrites(-1);
    if (Arrivals)
        Arrivals->Done();  // whatever came is in the new list
    Diagnostics.BeginRedetection();
    ForgetDevices(Library);
    ListedDevices.clear();
    DeviceList->clear();
    Details.Forget();
    Changes.Forget();
    DetectDevices();
}

void MainWindow::FollowDeviceChanges(std::unique_ptr<DeviceWatch> changes)
{
    Arrivals = new DeviceChanges(std::move(changes), this);
    connect(Arrivals, &DeviceChanges::Changed, this, &MainWindow::RedetectAutomatically);
}

// The same library calls as Redetect, but the device that was selected stays
// selected, wherever its line now is, so that a click never reaches a device
// the user did not choose; it is read at the next idle moment. What arrived
// and what left is told by the devices' identities, as watch tells them, not
// by their lines: the bus may number the devices that stayed anew.
void MainWindow::RedetectAutomatically()
{
    // Asked before the library forgets the devices, while their indices still hold.
    const std::vector<DeviceIdentity> before = ListedIdentities();
    const int selected = DeviceList->currentRow();
    Redetect();
    const std::vector<DeviceIdentity> after = ListedIdentities();
    if (selected >= 0) {
        const auto found = std::find(after.begin(), after.end(), before[std::size_t(selected)]);
        if (found != after.end())
            DeviceList->setCurrentRow(int(found - after.begin()));
        // Otherwise line 0, if there is one, as after any redetection.
    }
    const DeviceTurnover turnover = CompareScans(before, after);
    ShowRebuilt(QTime::currentTime(), ChangeText(qsizetype(turnover.Arrived.size()), qsizetype(turnover.Left.size())));
}

std::vector<DeviceIdentity> MainWindow::ListedIdentities()
{
    std::vector<DeviceIdentity> identities;
    for (const ListedDevice& device : ListedDevices)
        identities.push_back(IdentityOf(Library, device));
    return identities;
}

void MainWindow::ShowRebuilt(const QTime& at, const QString& why)
{
    DeviceList->SetRebuilt(QStringLiteral("Rebuilt at %1: %2").arg(at.toString(QStringLiteral("HH:mm:ss")), why));
}

QString MainWindow::SelectedLine() const
{
    const QListWidgetItem* item = DeviceList->currentItem();
    return item ? item->text() : QString();
}

QString MainWindow::DeviceLineOf(int deviceIndex) const
{
    const auto found = std::find_if(ListedDevices.begin(), ListedDevices.end(), [deviceIndex](const ListedDevice& device) {
        return device.Entry.DeviceIndex == deviceIndex;
    });
    return found == ListedDevices.end() ? QString() : DeviceList->item(int(found - ListedDevices.begin()))->text();
}

void MainWindow::AddToLog(const QString& line) { AddLogLine(line, SelectedLine(), 0); }

void MainWindow::ReportResult(QStringView prefix, StatusCode status)
{
    AddLogLine(Activity.ReportResult(prefix, status), SelectedLine(), status);
}

void MainWindow::AddLogLine(const QString& line, const QString& about, StatusCode status)
{
    auto* item = new QListWidgetItem(line);
    const QString details = LogLineToolTip(about, QTime::currentTime(), status, Diagnostics.Current());
    item->setToolTip(PlainToolTip(details));
    item->setData(Qt::AccessibleDescriptionRole, details);
    LogList->addItem(item);
    LogList->setCurrentRow(LogList->count() - 1);
}

void MainWindow::SpeedButtonClick(const QObject* sender)
{
    const int row = DeviceList->currentRow();
    if (row < 0)
        return;
    // The line may no longer be the device it shows: the click is dropped,
    // and the list is about to show what is attached.
    if (Arrivals && Arrivals->ChangePending())
        return;
    const SpeedModeChange change = Changes.Click(Library, ListedDevices[std::size_t(row)].Entry.DeviceIndex,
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

void MainWindow::RefreshSpeedButtons()
{
    try {
        const int row = DeviceList->currentRow();
        if (row < 0)
            return;  // stay attached until discovery has found a device
        const int deviceIndex = ListedDevices[std::size_t(row)].Entry.DeviceIndex;
        // The selected device's read-back is the read for the buttons.
        std::optional<SpeedModeReading> selected = ReadBackWrites(deviceIndex);
        if (!selected) {
            selected = ReadSpeedMode(Library, deviceIndex);
            Details.NoteReading(deviceIndex, *selected);
        }
        const SpeedButtons buttons = SpeedButtonsFor(*selected);
        SetFullButton->setVisible(buttons.ShowFull);
        SetNormalButton->setVisible(buttons.ShowNormal);
        DetachRefresh();
    } catch (...) {
        // Called by the event dispatcher, not through notify().
        SkorvalinApplication::ReportEscapedException(std::current_exception());
    }
}

std::optional<SpeedModeReading> MainWindow::ReadBackWrites(int deviceIndex)
{
    std::optional<SpeedModeReading> reading;
    for (const SpeedModeSetting& setting : Changes.ReadBack(Library)) {
        Details.NoteReading(setting.DeviceIndex, *setting.ReadBack);
        if (setting.DeviceIndex == deviceIndex)
            reading = setting.ReadBack;
        if (!setting.Succeeded()) {
            const StatusCode status = setting.FailedStatus();
            Activity.Record(status);
            AddLogLine(FailedSettingLine(kReadingBackPrefix, setting), DeviceLineOf(setting.DeviceIndex), status);
        }
    }
    return reading;
}

// The refresh runs when the event loop has handled everything and is about to wait.
void MainWindow::AttachRefresh()
{
    if (RefreshConnection)
        return;
    RefreshConnection = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                this, &MainWindow::RefreshSpeedButtons);
}

void MainWindow::DetachRefresh()
{
    disconnect(RefreshConnection);
    RefreshConnection = {};
}

}  // namespace skorvalin::app
