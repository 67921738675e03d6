#include "DeviceDiagnostics.h"
#include "DeviceWatch.h"
#include "MainWindow.h"
#include "SkorvalinApplication.h"
#include "catalogue/Catalogue.h"
#include "Backend.h"
#include "support/ForwardingLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QListWidget>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

// The program's start-up, timed from the outside: the main window opens as
// in the program itself (app/Skorvalin.cpp), and the process quits at the
// first idle-time read of the speed mode, which is where start-up ends, and
// prints "ready" there.
//
// With --lines it then prints the device list's lines, which the
// same-content window shows. With --shown it quits instead when the window
// is first painted, where it has appeared. With --pointer it brings the pointer over the device list
// after the read, as a user does once the window is there: over its first
// line and below its lines, each asking for a tooltip, and prints how long
// each took until the window could take the next event.

namespace {

using namespace skorvalin;
using namespace skorvalin::app;

class QuitAtFirstRead final : public test::ForwardingLibrary {
public:
    using ForwardingLibrary::ForwardingLibrary;

    std::function<void()> AtFirstRead = [] { QCoreApplication::exit(0); };

    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint32_t* dataSize, std::uint8_t* data) override
    {
        const StatusCode status = Inner.GenericVendorRead(deviceIndex, request, value, index, dataSize, data);
        if (AtFirstRead)
            std::exchange(AtFirstRead, nullptr)();
        return status;
    }
};

// "12.3 ms (a tooltip of 456 characters)": from a tooltip asked at `at` in
// the viewport until the events it left are handled.
QString PointerAt(QListWidget& list, QPoint at)
{
    QElapsedTimer timer;
    timer.start();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &help);
    QCoreApplication::processEvents();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    return QStringLiteral("%1 ms (a tooltip of %2 characters)").arg(elapsed, 0, 'f', 1).arg(shown.size());
}

// Quits at the first paint of the object it watches.
class QuitWhenPainted final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QCoreApplication::exit(0);
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool printLines = argc == 2 && std::strcmp(argv[1], "--lines") == 0;
    const bool pointer = argc == 2 && std::strcmp(argv[1], "--pointer") == 0;
    const bool shown = argc == 2 && std::strcmp(argv[1], "--shown") == 0;
    int applicationArgc = argc > 0 ? 1 : 0;
    SkorvalinApplication application(applicationArgc, argv);
    // As the program opens it: with the library's diagnostics shown and printed,
    // and the list following the devices.
    DeviceDiagnostics diagnostics;
    const DiagnosticSink showAndPrint = [collect = diagnostics.Sink()](const Diagnostic& diagnostic) {
        collect(diagnostic);
        std::fprintf(stderr, "skorvalin: %s\n", diagnostic.Text.c_str());
    };
    const auto library = OpenDeviceLibrary(showAndPrint);
    QuitAtFirstRead probe(*library);
    MainWindow window(probe, CataloguePath(), &diagnostics, WatchDeviceChanges(*library, showAndPrint));
    QuitWhenPainted quitWhenPainted;
    if (shown) {
        probe.AtFirstRead = nullptr;
        window.installEventFilter(&quitWhenPainted);
    }
    if (pointer)
        probe.AtFirstRead = [&window] {
            // After the read, once the window has handled what it caused.
            QTimer::singleShot(0, [&window] {
                auto* list = window.findChild<QListWidget*>(QStringLiteral("DeviceList"));
                const QRect line = list->visualItemRect(list->item(0));
                const QString overLine = PointerAt(*list, line.center());
                const QString belowLines = PointerAt(*list, QPoint(line.center().x(), list->viewport()->height() - 2));
                std::printf("pointer over the first line: %s; below the lines: %s\n", qPrintable(overLine),
                            qPrintable(belowLines));
                QCoreApplication::exit(0);
            });
        };
    window.show();
    const int status = application.exec();
    if (printLines)
        if (const auto* list = window.findChild<QListWidget*>(QStringLiteral("DeviceList")))
            for (int row = 0; row < list->count(); ++row)
                std::printf("%s\n", list->item(row)->text().toUtf8().constData());
    // Start-up ends at the first read, or the first paint (bench/until-ready.py);
    // tearing the window down is no part of it.
    if (!printLines && !pointer)
        std::puts("ready");
    std::fflush(stdout);
    std::_Exit(status);
}
