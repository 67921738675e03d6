#include "SkorvalinApplication.h"

#include <gtest/gtest.h>

using namespace skorvalin::app;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Window tests need no display; the screen is the one the build describes.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", SKORVALIN_TEST_SCREEN);
    SkorvalinApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
