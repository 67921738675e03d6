#include "SystemErrorText.h"
#include "usb/UsbErrors.h"

#include <libusb.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string_view>

using namespace skorvalin;

namespace {

// libusb's own name for a code it knows; "**UNKNOWN**" for any other.
bool LibusbKnows(int code) { return std::string_view(libusb_error_name(code)) != "**UNKNOWN**"; }

TEST(UsbErrors, EveryLibusbErrorBecomesACodeWithASystemText)
{
    int known = 0;
    for (int code = -1; code > -200; --code) {
        if (!LibusbKnows(code))
            continue;
        ++known;
        const StatusCode status = StatusFromUsbError(code);
        EXPECT_NE(status, 0u) << libusb_error_name(code);
        EXPECT_FALSE(SystemErrorText(status).isEmpty()) << libusb_error_name(code) << " became " << status;
    }
    EXPECT_GT(known, 0);  // the loop saw libusb's codes at all
}

TEST(UsbErrors, CodesUnknownToLibusbBecomeInputOutputErrors)
{
    for (int code : {-13, -50, -98, -1000}) {
        ASSERT_FALSE(LibusbKnows(code)) << code;
        EXPECT_EQ(StatusFromUsbError(code), StatusCode(EIO)) << code;
    }
}

// The failures the README names by their text.
TEST(UsbErrors, TheFailuresUsersMeetShowTheirOwnText)
{
    EXPECT_EQ(SystemErrorText(StatusFromUsbError(LIBUSB_ERROR_ACCESS)), "Permission denied");
    EXPECT_EQ(SystemErrorText(StatusFromUsbError(LIBUSB_ERROR_NO_DEVICE)), "No such device");
    EXPECT_EQ(SystemErrorText(StatusFromUsbError(LIBUSB_ERROR_TIMEOUT)), "Connection timed out");
    EXPECT_EQ(SystemErrorText(StatusFromUsbError(LIBUSB_ERROR_PIPE)), "Broken pipe");
}

}  // namespace
