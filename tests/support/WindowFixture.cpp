/*
 * Builds the window under test in layers and offers ways to look into it. Open makes a simulated
 * bus from a device file and leaves the rest to OpenOn, which puts a RecordingLibrary between the
 * library and the window, so Library->Calls shows what the window asked for. The lookups find
 * widgets by object name in Form, so they need an opened window.
 */
#include "WindowFixture.h"

#include <QAccessible>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace skorvalin::test {

void WindowFixture::Open(const std::string& devices, std::optional<std::string> catalogue)
{
    // The bus must exist first, since both the window and the watch are given a reference to it.
    Bus = std::make_unique<SimulatedBus>(Folder.Write("devices.ini", devices), Diagnostics.Sink());
    OpenOn(*Bus, std::move(catalogue), WatchDeviceChanges(*Bus, Diagnostics.Sink()));
}

void WindowFixture::OpenOn(DeviceLibrary& library, std::optional<std::string> catalogue,
                           std::unique_ptr<DeviceWatch> changes)
{
    // Without a catalogue the window still gets the path, but nothing is written there.
    const auto cataloguePath = catalogue ? Folder.Write("Skorvalin PID.ini", *catalogue)
                                         : Folder.Path("Skorvalin PID.ini");
    Library = std::make_unique<RecordingLibrary>(library);
    Form = std::make_unique<MainWindow>(*Library, cataloguePath, &Diagnostics, std::move(changes));
    // Set before show(), so that boxes raised while the window appears also land in Boxes.
    Form->SetMessageBoxSeam([this](QWidget*, const MessageBoxRequest& request) { Boxes.push_back(request); });
    Form->show();
    // A fatal assertion leaves only this function; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
}

void WindowFixture::TearDown()
{
    // The window goes first, while the libraries it refers to and the Boxes its callback fills are
    // still alive. Left to member order, Boxes would be destroyed before it.
    Form.reset();
}

void WindowFixture::RunUntilIdle()
{
    // Only a loop that may wait tells the dispatcher it is about to block;
    // processEvents() and QTest::qWait() never do.
    QEventLoop loop;
    // Without this timer exec() would have nothing to end it; the 20 ms gives the loop time to run
    // out of events and block.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

QListWidget* WindowFixture::List(const char* name) const
{
    auto* list = Form->findChild<QListWidget*>(QLatin1String(name));
    // A wrong name or widget type fails the test here but does not stop it, and null is returned.
    EXPECT_TRUE(list) << name;
    return list;
}

QPushButton* WindowFixture::Button(const char* name) const
{
    auto* button = Form->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_TRUE(button) << name;
    return button;
}

QStringList WindowFixture::Lines(const char* listName) const
{
    QStringList lines;
    const QListWidget* list = List(listName);
    for (int row = 0; row < list->count(); ++row)
        lines << list->item(row)->text();
    return lines;
}

}  // namespace skorvalin::test

namespace skorvalin::test {

QAccessibleInterface* WindowFixture::Accessible(QObject* object) const
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    EXPECT_TRUE(accessible) << object->objectName().toStdString();
    return accessible;
}

QString WindowFixture::LineDescription(const char* listName, int row) const
{
    QAccessibleInterface* list = Accessible(List(listName));
    // Takes the list's accessible children to be its rows, counted from 0.
    QAccessibleInterface* line = list ? list->child(row) : nullptr;
    EXPECT_TRUE(line) << listName << " line " << row;
    return line ? line->text(QAccessible::Description) : QString();
}

}  // namespace skorvalin::test
