#pragma once

#include "ActivityLog.h"
#include "MessageBox.h"
#include "Catalogue.h"
#include "DeviceList.h"
#include "TVRDEV.h"

#include <QMetaObject>
#include <QWidget>

#include <filesystem>
#include <vector>

class QFrame;
class QListWidget;
class QPushButton;
class QSplitter;

// The main window: the device list, the speed buttons, "&Redetect" and the
// activity log. It wires its controls to the device and speed-mode logic.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(skorvalin::DeviceLibrary& library, std::filesystem::path catalogue, QWidget* parent = nullptr);

    const std::vector<skorvalin::TKnownPIDData>& KnownPIDs() const { return Globals.KnownPIDs; }
    const std::vector<skorvalin::TDeviceEntry>& Devices() const { return Globals.Devices; }
    skorvalin::StatusCode FirstError() const { return Globals.Activity.FirstError; }
    bool IsRefreshAttached() const { return bool(RefreshConnection); }

    void SetMessageBoxSeam(MessageBoxSeam seam) { ShowMessageBox = std::move(seam); }

    void AddToLog(const QString& line);
    void ReportResult(QStringView prefix, skorvalin::StatusCode status);

private:
    void FormCreate();
    void LoadKnownPIDs();
    void DetectDevices();
    void AddDevice(const skorvalin::ListedDevice& device);
    void ReloadButtonClick();
    void SetFULLButtonClick(const QObject* sender);
    void RefreshSpeedButtons();
    void AttachRefresh();
    void DetachRefresh();
    int Scaled(int designPixels) const;

    struct UnitGlobals {
        std::vector<skorvalin::TKnownPIDData> KnownPIDs;
        std::vector<skorvalin::TDeviceEntry> Devices;
        skorvalin::ActivityRecord Activity;
    };

    skorvalin::DeviceLibrary& Library;
    const std::filesystem::path Catalogue;
    UnitGlobals Globals;
    QMetaObject::Connection RefreshConnection;
    MessageBoxSeam ShowMessageBox = ShowModalMessageBox;

    QListWidget* LogList = nullptr;
    QSplitter* Splitter2 = nullptr;
    QFrame* MainPanel = nullptr;
    QWidget* Panel5 = nullptr;
    QListWidget* UnloadedList = nullptr;
    QPushButton* SetFULLButton = nullptr;
    QPushButton* ReloadButton = nullptr;
    QPushButton* SetNormalButton = nullptr;
};
