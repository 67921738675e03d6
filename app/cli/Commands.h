#pragma once

#include "Catalogue.h"
#include "DeviceList.h"
#include "TVRDEV.h"

#include <QTextStream>

#include <cstdint>
#include <optional>
#include <vector>

namespace skorvalin::cli {

enum ExitStatus { kSucceeded = 0, kDeviceFailed = 1, kBadArguments = 2 };

// The devices as the window lists them, and the streams the commands print to.
class Commands {
public:
    Commands(DeviceLibrary& library, std::vector<TKnownPIDData> known, QTextStream& out, QTextStream& err);

    ExitStatus List(bool json);
    ExitStatus GetSpeed(int deviceIndex);
    ExitStatus SetSpeed(std::optional<int> deviceIndex, std::uint8_t speedMode);

private:
    const ListedDevice* Listed(int deviceIndex);
    bool SetOne(const ListedDevice& device, std::uint8_t speedMode);
    void ReportFailure(const ListedDevice& device, const QString& what, StatusCode status);
    void ReportNoDevices();

    DeviceLibrary& Library;
    std::vector<TKnownPIDData> Known;
    QTextStream& Out;
    QTextStream& Err;
    std::vector<ListedDevice> Devices;
};

}  // namespace skorvalin::cli
