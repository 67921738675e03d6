#pragma once

#include "Arguments.h"
#include "catalogue/Catalogue.h"
#include "DeviceList.h"
#include "DiagnosticPrinter.h"
#include "ExitStatus.h"
#include "TVRDEV.h"

#include <QJsonArray>
#include <QTextStream>

#include <cstdint>
#include <vector>

namespace skorvalin::cli {

// list, get-speed and set-speed: the devices as the window lists them, and
// the streams the commands print to.
class Commands {
public:
    Commands(DeviceLibrary& library, const std::vector<TKnownPIDData>& known, const DiagnosticPrinter& diagnostics,
             QTextStream& out, QTextStream& err);

    ExitStatus List(bool json, bool speed);
    ExitStatus GetSpeed(const DeviceChoice& choice, bool json);
    ExitStatus SetSpeed(const DeviceChoice& choice, std::uint8_t speedMode, bool json);

private:
    // The devices chosen; empty, with the reason on standard error, when the
    // choice names no device or more than one.
    std::vector<ListedDevice*> Choose(const DeviceChoice& choice, const char* notDone);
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

}  // namespace skorvalin::cli
