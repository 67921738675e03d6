#pragma once

#include "ActivityLog.h"
#include "Catalogue.h"
#include "DeviceDiagnostics.h"
#include "DeviceLines.h"
#include "DeviceList.h"
#include "MessageBox.h"
#include "TVRDEV.h"

#include <QMetaObject>
#include <QWidget>

#include <filesystem>
#include <vector>

class DeviceListBox;
class QFrame;
class QListWidget;
class QPushButton;
class QSplitter;

// The main window: the device list, the speed buttons, "&Redetect" and the
// activity log. It wires its controls to the device and speed-mode logic.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // `diagnostics` collects what the library says; it is given to the
    // library when that is opened, before the window. Without it the window
    // knows nothing of why a list is empty beyond what it sees itself.
    explicit TMainForm(skorvalin::DeviceLibrary& library, std::filesystem::path catalogue,
                       skorvalin::DeviceDiagnostics* diagnostics = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    const std::vector<skorvalin::TKnownPIDData>& KnownPIDs() const { return Globals.KnownPIDs; }
    const std::vector<skorvalin::TDeviceEntry>& Devices() const { return Globals.Devices; }
    skorvalin::StatusCode FirstError() const { return Globals.Activity.FirstError; }
    bool IsRefreshAttached() const { return bool(RefreshConnection); }

    void SetMessageBoxSeam(MessageBoxSeam seam) { ShowMessageBox = std::move(seam); }

    void AddToLog(const QString& line);
    void ReportResult(QStringView prefix, skorvalin::StatusCode status);

private:
    // A write that the device acknowledged, to be compared with what it then holds.
    struct PendingReadBack {
        int DeviceIndex = 0;
        std::uint8_t Written = 0;
        QString Line;  // the device line, for the log
    };

    void FormCreate();
    void LoadKnownPIDs();
    void DetectDevices();
    void AddDevice(const skorvalin::ListedDevice& device);
    void ReloadButtonClick();
    void SetFULLButtonClick(const QObject* sender);
    void RefreshSpeedButtons();
    void AttachRefresh();
    void DetachRefresh();
    skorvalin::SpeedModeReading ReadAndNote(int deviceIndex);
    void ReadBack(const PendingReadBack& pending, const skorvalin::SpeedModeReading& reading);
    void AddLogLine(const QString& line, const QString& about, skorvalin::StatusCode status);
    QString SelectedLine() const;
    void ShowWhyListed();
    int Scaled(int designPixels) const;

    struct UnitGlobals {
        std::vector<skorvalin::TKnownPIDData> KnownPIDs;
        std::vector<skorvalin::TDeviceEntry> Devices;
        skorvalin::ActivityRecord Activity;
    };

    skorvalin::DeviceLibrary& Library;
    const std::filesystem::path Catalogue;
    skorvalin::DeviceDiagnostics OwnDiagnostics;
    skorvalin::DeviceDiagnostics& Diagnostics;
    skorvalin::DeviceDetails Details;
    int CatalogueError = 0;
    UnitGlobals Globals;
    std::vector<PendingReadBack> ReadBacks;
    QMetaObject::Connection RefreshConnection;
    MessageBoxSeam ShowMessageBox = ShowModalMessageBox;

    QListWidget* LogList = nullptr;
    QSplitter* Splitter2 = nullptr;
    QFrame* MainPanel = nullptr;
    QWidget* Panel5 = nullptr;
    DeviceListBox* UnloadedList = nullptr;
    QPushButton* SetFULLButton = nullptr;
    QPushButton* ReloadButton = nullptr;
    QPushButton* SetNormalButton = nullptr;
};
