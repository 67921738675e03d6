#pragma once

#include "Arguments.h"
#include "Catalogue.h"
#include "DeviceList.h"
#include "DiagnosticPrinter.h"
#include "ExitStatus.h"
#include "TVRDEV.h"

#include <QJsonArray>
#include <QTextStream>

#include <cstdint>
#include <vector>

namespace skorvalin::cli {

// The devices as the window lists them, and the streams the commands print to.
class Commands {
public:
    Commands(DeviceLibrary& library, std::vector<TKnownPIDData> known, const DiagnosticPrinter& diagnostics,
             QTextStream& out, QTextStream& err);

    ExitStatus List(bool json, bool speed);
    ExitStatus GetSpeed(const DeviceChoice& choice, bool json);
    ExitStatus SetSpeed(const DeviceChoice& choice, std::uint8_t speedMode, bool json);

private:
    // The devices chosen; empty, with the reason on standard error, when the
    // choice names no device or more than one.
    std::vector<ListedDevice*> Choose(const DeviceChoice& choice, const char* notDone);
    void ReadSerial(ListedDevice& device);
    // `failure` says what failed; `status` is the failed call's code, for advice that fits.
    void ReportFailure(const ListedDevice& device, const QString& failure, StatusCode status);
    void ReportNoDevices();
    void PrintJson(const QJsonArray& array);

    DeviceLibrary& Library;
    const DiagnosticPrinter& Diagnostics;
    QTextStream& Out;
    QTextStream& Err;
    std::vector<ListedDevice> Devices;
};

// "Bridge (Device #0/SN: 0000 0000 0000 00AB)": the product, the device index
// and the serial number of a device acted on; the serial must have been read.
QString DeviceLabel(const ListedDevice& device);

// What the device is, as its list line names it: "Bridge", "Unknown PID [0777]".
QString ProductText(const ListedDevice& device);

}  // namespace skorvalin::cli
