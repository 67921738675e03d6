#include "catalogue/Catalogue.h"
#include "CommandLine.h"
#include "DeviceDiagnostics.h"
#include "DeviceWatch.h"
#include "MainWindow.h"
#include "SkorvalinApplication.h"
#include "Backend.h"

#include <QTextStream>

#include <cstdio>
#include <optional>
#include <iostream>

using namespace skorvalin;
using namespace skorvalin::app;

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("skorvalin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKORVALIN_VERSION));
    {
        // Before the application object, which would need a display.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout), err(stderr);
        if (const auto status = HandleCommandLine(arguments, out, err))
            return *status;
    }
    // Qt's own options are not passed on: the window takes none.
    int applicationArgc = argc > 0 ? 1 : 0;
    std::optional<DisplayFailureGuard> guard(std::in_place);
    SkorvalinApplication application(applicationArgc, argv);
    guard.reset();
    // The window shows the library's diagnostics; a terminal, if there is one, sees it too.
    DeviceDiagnostics diagnostics;
    const DiagnosticSink showAndPrint = [collect = diagnostics.Sink()](const Diagnostic& diagnostic) {
        collect(diagnostic);
        std::cerr << "skorvalin: " << diagnostic.Text << '\n';
    };
    const auto library = OpenDeviceLibrary(showAndPrint);
    // The list follows devices as they arrive and leave; it ends before the library.
    MainWindow window(*library, CataloguePath(), &diagnostics, WatchDeviceChanges(*library, showAndPrint));
    window.show();
    return application.exec();
}
