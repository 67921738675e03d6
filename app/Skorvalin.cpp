#include "Catalogue.h"
#include "DeviceDiagnostics.h"
#include "MainUnit.h"
#include "SkorvalinApplication.h"
#include "TVRDEV.h"

#include <iostream>

using namespace skorvalin;
using namespace skorvalin::app;

int main(int argc, char** argv)
{
    // The program reads no command line, so not even Qt's own options are passed on.
    int applicationArgc = argc > 0 ? 1 : 0;
    SkorvalinApplication application(applicationArgc, argv);
    SkorvalinApplication::setApplicationVersion(QStringLiteral(SKORVALIN_VERSION));
    // The window shows what the library says; a terminal, if there is one, sees it too.
    DeviceDiagnostics diagnostics;
    const auto library = OpenDeviceLibrary([collect = diagnostics.Sink()](const Diagnostic& diagnostic) {
        collect(diagnostic);
        std::cerr << "skorvalin: " << diagnostic.Text << '\n';
    });
    TMainForm MainForm(*library, CataloguePath(), &diagnostics);
    MainForm.show();
    return application.exec();
}
