#include "MainUnit.h"
#include "SkorvalinApplication.h"
#include "devices/Catalogue.h"
#include "devices/TVRDEV.h"

int main(int argc, char** argv)
{
    // The program reads no command line, so not even Qt's own options are passed on.
    int applicationArgc = argc > 0 ? 1 : 0;
    SkorvalinApplication application(applicationArgc, argv);
    const auto library = skorvalin::OpenDeviceLibrary();
    TMainForm MainForm(*library, skorvalin::CataloguePath());
    MainForm.show();
    return application.exec();
}
