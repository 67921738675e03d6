#include "MainUnit.h"
#include "SkorvalinApplication.h"
#include "Catalogue.h"
#include "TVRDEV.h"

#include <iostream>

int main(int argc, char** argv)
{
    // The program reads no command line, so not even Qt's own options are passed on.
    int applicationArgc = argc > 0 ? 1 : 0;
    SkorvalinApplication application(applicationArgc, argv);
    SkorvalinApplication::setApplicationVersion(QStringLiteral(SKORVALIN_VERSION));
    const auto library = skorvalin::OpenDeviceLibrary([](const skorvalin::Diagnostic& diagnostic) {
        std::cerr << "skorvalin: " << diagnostic.Text << '\n';
    });
    TMainForm MainForm(*library, skorvalin::CataloguePath());
    MainForm.show();
    return application.exec();
}
