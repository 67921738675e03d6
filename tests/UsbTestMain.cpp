#include "SkorvalinApplication.h"
#include "emulation/UsbTestbed.h"

#include <gtest/gtest.h>

using namespace skorvalin::app;

int main(int argc, char** argv)
{
    // libusb must see the emulated /sys and /dev from its very first look.
    if (!skorvalin::test::RunUnderUmockdevPreload(argv))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SkorvalinApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
