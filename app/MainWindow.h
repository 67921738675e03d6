#pragma once

#include "catalogue/Catalogue.h"
#include "DeviceDiagnostics.h"
#include "DeviceLines.h"
#include "DeviceList.h"
#include "DeviceWatch.h"
#include "MessageBox.h"
#include "ResultLine.h"
#include "SpeedButtons.h"
#include "TVRDEV.h"

#include <QMetaObject>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QTime;
class QListWidget;
class QPushButton;
class QSplitter;

namespace skorvalin::app {

class DeviceChanges;
class DeviceListBox;

// The main window: the device list, the speed buttons, "&Redetect" and the
// activity log. It shows what the device and speed-mode layers decide.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // `diagnostics` collects the library's diagnostics; it is given to the
    // library when that is opened, before the window. Without it the window
    // knows nothing of why a list is empty beyond what it sees itself.
    // `changes` tells of devices arriving and leaving, for the list to follow
    // them; without it the list changes only with Redetect.
    explicit MainWindow(DeviceLibrary& library, std::filesystem::path catalogue,
                       DeviceDiagnostics* diagnostics = nullptr, std::unique_ptr<DeviceWatch> changes = nullptr,
                       QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the window holds beyond its controls, for those who check it.
    const std::vector<ListedDevice>& Devices() const { return ListedDevices; }
    StatusCode FirstError() const { return Activity.FirstError; }

    void SetMessageBoxSeam(MessageBoxSeam seam) { ShowMessageBox = std::move(seam); }

private:
    // Construction, in order.
    void CreateControls();
    void PlaceControls();
    void SetTabOrder();
    void ConnectControls();
    void FitToScreen();

    // The catalogue, then the devices, then the refresh at the first idle moment.
    void StartUp();
    void LoadKnownPIDs();
    void DetectDevices();
    void AddDevice(const ListedDevice& device);
    void RedetectButtonClick();
    // What a redetection does, whoever asks for it.
    void Redetect();
    // The list follows the devices by itself, and keeps the device selected.
    void FollowDeviceChanges(std::unique_ptr<DeviceWatch> changes);
    void RedetectAutomatically();
    std::vector<DeviceIdentity> ListedIdentities();
    void ShowRebuilt(const QTime& at, const QString& why);
    // Both speed buttons: the clicked one's tag gives the byte.
    void SpeedButtonClick(const QObject* sender);
    void RefreshSpeedButtons();
    // Reads back the writes acknowledged since the last time and logs those
    // that failed; gives the reading of `deviceIndex`, if it was written.
    std::optional<SpeedModeReading> ReadBackWrites(int deviceIndex);
    void AttachRefresh();
    void DetachRefresh();
    void AddToLog(const QString& line);
    void ReportResult(QStringView prefix, StatusCode status);
    void AddLogLine(const QString& line, const QString& about, StatusCode status);
    QString SelectedLine() const;
    QString DeviceLineOf(int deviceIndex) const;
    void ShowWhyListed();
    int Scaled(int designPixels) const;

    DeviceLibrary& Library;
    std::filesystem::path CatalogueFile;
    DeviceDiagnostics OwnDiagnostics;
    DeviceDiagnostics& Diagnostics;
    DeviceDetails Details;
    int CatalogueError = 0;
    std::vector<TKnownPIDData> KnownPIDs;
    // What discovery found of each line of the device list, in the list's order.
    std::vector<ListedDevice> ListedDevices;
    ActivityRecord Activity;  // the run's first failure
    SpeedModeChanges Changes;
    DeviceChanges* Arrivals = nullptr;
    QMetaObject::Connection RefreshConnection;
    MessageBoxSeam ShowMessageBox = ShowModalMessageBox;

    QListWidget* LogList = nullptr;
    QSplitter* Splitter = nullptr;
    QFrame* MainPanel = nullptr;
    QWidget* DevicePanel = nullptr;  // the device list and the buttons, inside MainPanel's bevel
    DeviceListBox* DeviceList = nullptr;
    QPushButton* SetFullButton = nullptr;
    QPushButton* RedetectButton = nullptr;
    QPushButton* SetNormalButton = nullptr;
};

}  // namespace skorvalin::app
