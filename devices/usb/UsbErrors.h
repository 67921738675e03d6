#pragma once

#include "TVRDEV.h"

namespace skorvalin {

// The system's own error code for a libusb error (a negative LIBUSB_ERROR_*),
// so that a failure is shown with the system's text. Codes libusb may add
// later become EIO.
StatusCode StatusFromUsbError(int usbError);

}  // namespace skorvalin
