#include "MainUnit.h"
#include "SkorvalinApplication.h"
#include "catalogue/Catalogue.h"
#include "Backend.h"
#include "support/ForwardingLibrary.h"

#include <QCoreApplication>
#include <QListWidget>

#include <cstdio>
#include <cstring>

// The program's start-up, timed from the outside: the main window opens as
// in the program itself, and the process quits at the first idle-time read
// of the speed mode, which is where start-up ends. With --lines it then
// prints the device list's lines, which the same-content window shows.

namespace {

using namespace skorvalin;
using namespace skorvalin::app;

class QuitAtFirstRead final : public test::ForwardingLibrary {
public:
    using ForwardingLibrary::ForwardingLibrary;

    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint32_t* dataSize, std::uint8_t* data) override
    {
        const StatusCode status = Inner.GenericVendorRead(deviceIndex, request, value, index, dataSize, data);
        QCoreApplication::exit(0);
        return status;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const bool printLines = argc == 2 && std::strcmp(argv[1], "--lines") == 0;
    int applicationArgc = argc > 0 ? 1 : 0;
    SkorvalinApplication application(applicationArgc, argv);
    const auto library = OpenDeviceLibrary();
    QuitAtFirstRead probe(*library);
    TMainForm MainForm(probe, CataloguePath());
    MainForm.show();
    const int status = application.exec();
    if (printLines)
        if (const auto* list = MainForm.findChild<QListWidget*>(QStringLiteral("UnloadedList")))
            for (int row = 0; row < list->count(); ++row)
                std::printf("%s\n", list->item(row)->text().toUtf8().constData());
    return status;
}
