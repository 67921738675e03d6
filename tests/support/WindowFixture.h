#pragma once

#include "QtPrinters.h"
#include "RecordingLibrary.h"
#include "TestFiles.h"
#include "DeviceDiagnostics.h"
#include "MainWindow.h"
#include "DeviceWatch.h"
#include "MessageBox.h"
#include "simulated/SimulatedBus.h"

#include <QAccessibleInterface>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skorvalin::test {

using namespace skorvalin::app;

// How long a test waits for an event before it fails: far beyond what the
// event takes, so that a loaded machine or a sanitizer's slowness never trips it.
inline constexpr int kEventDeadlineMs = 60'000;

inline constexpr char kTestCatalogue[] = "[1234]\nNom=Bridge\n[2001]\nNom=Analyser\n";

// A main window over a simulated bus, or any other device library, with its
// message boxes caught instead of shown.
class WindowFixture : public ::testing::Test {
protected:
    void TearDown() override;

    // Opens the window on a device file, with the catalogue, if any, beside it.
    // The bus hands its diagnostics to Diagnostics, and the list follows the file.
    void Open(const std::string& devices, std::optional<std::string> catalogue = kTestCatalogue);

    // Opens the window on any device library, through the recording one; the
    // list follows `changes` where they are given.
    void OpenOn(DeviceLibrary& library, std::optional<std::string> catalogue = kTestCatalogue,
                std::unique_ptr<DeviceWatch> changes = nullptr);

    // Lets the event loop run until it is about to wait, where the idle-time refresh runs.
    void RunUntilIdle();

    QListWidget* List(const char* name) const;
    QPushButton* Button(const char* name) const;
    QStringList Lines(const char* listName) const;

    // What a screen reader is told of an object, or of one line of a list.
    QAccessibleInterface* Accessible(QObject* object) const;
    QString LineDescription(const char* listName, int row) const;

    TestFolder Folder;
    DeviceDiagnostics Diagnostics;  // the library's diagnostics, shown by the window
    std::unique_ptr<SimulatedBus> Bus;
    std::unique_ptr<RecordingLibrary> Library;
    std::unique_ptr<MainWindow> Form;
    std::vector<MessageBoxRequest> Boxes;
};

}  // namespace skorvalin::test
