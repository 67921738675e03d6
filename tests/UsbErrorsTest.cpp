#include "ActivityLog.h"
#include "UsbErrors.h"
#include "support/CaseName.h"

#include <libusb.h>

#include <gtest/gtest.h>

#include <cerrno>

using namespace skorvalin;

namespace {

struct ErrorCase {
    const char* What;
    int UsbError;
    int SystemError;
};

class UsbError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UsbError, BecomesTheSystemsOwnCode)
{
    const StatusCode status = StatusFromUsbError(GetParam().UsbError);
    EXPECT_EQ(status, StatusCode(GetParam().SystemError));
    EXPECT_FALSE(SystemErrorText(status).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Errors, UsbError, ::testing::Values(
    ErrorCase{"input output", LIBUSB_ERROR_IO, EIO},
    ErrorCase{"invalid parameter", LIBUSB_ERROR_INVALID_PARAM, EINVAL},
    ErrorCase{"access", LIBUSB_ERROR_ACCESS, EACCES},
    ErrorCase{"no device", LIBUSB_ERROR_NO_DEVICE, ENODEV},
    ErrorCase{"not found", LIBUSB_ERROR_NOT_FOUND, ENOENT},
    ErrorCase{"busy", LIBUSB_ERROR_BUSY, EBUSY},
    ErrorCase{"timeout", LIBUSB_ERROR_TIMEOUT, ETIMEDOUT},
    ErrorCase{"overflow", LIBUSB_ERROR_OVERFLOW, EOVERFLOW},
    ErrorCase{"pipe", LIBUSB_ERROR_PIPE, EPIPE},
    ErrorCase{"interrupted", LIBUSB_ERROR_INTERRUPTED, EINTR},
    ErrorCase{"no memory", LIBUSB_ERROR_NO_MEM, ENOMEM},
    ErrorCase{"not supported", LIBUSB_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    ErrorCase{"other", LIBUSB_ERROR_OTHER, EIO},
    ErrorCase{"unknown to this program", -1000, EIO}), skorvalin::test::CaseName());

}  // namespace
