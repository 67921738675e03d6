#include "app/MainUnit.h"
#include "app/SkorvalinApplication.h"
#include "devices/Catalogue.h"
#include "devices/TVRDEV.h"

#include <QCoreApplication>

// The program's start-up, timed from the outside: the main window opens as
// in the program itself, and the process quits at the first idle-time read
// of the speed mode, which is where start-up ends.

namespace {

using namespace skorvalin;

class QuitAtFirstRead final : public DeviceLibrary {
public:
    explicit QuitAtFirstRead(DeviceLibrary& inner) : Inner(inner) {}

    std::uint32_t GetDevices() override { return Inner.GetDevices(); }
    StatusCode QueryDeviceInfo(int deviceIndex, std::uint32_t* productId, std::uint32_t* textSize, char* text,
                               void* reserved1, void* reserved2) override
    {
        return Inner.QueryDeviceInfo(deviceIndex, productId, textSize, text, reserved1, reserved2);
    }
    StatusCode ClearDevices() override { return Inner.ClearDevices(); }
    StatusCode GetDeviceSerialNumber(int deviceIndex, std::uint64_t* serialNumber) override
    {
        return Inner.GetDeviceSerialNumber(deviceIndex, serialNumber);
    }
    StatusCode GenericVendorRead(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                 std::uint32_t* dataSize, std::uint8_t* data) override
    {
        const StatusCode status = Inner.GenericVendorRead(deviceIndex, request, value, index, dataSize, data);
        QCoreApplication::exit(0);
        return status;
    }
    StatusCode GenericVendorWrite(int deviceIndex, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  std::uint32_t dataSize, const std::uint8_t* data) override
    {
        return Inner.GenericVendorWrite(deviceIndex, request, value, index, dataSize, data);
    }

private:
    DeviceLibrary& Inner;
};

}  // namespace

int main(int argc, char** argv)
{
    int applicationArgc = argc > 0 ? 1 : 0;
    SkorvalinApplication application(applicationArgc, argv);
    const auto library = OpenDeviceLibrary();
    QuitAtFirstRead probe(*library);
    TMainForm MainForm(probe, CataloguePath());
    MainForm.show();
    return application.exec();
}
