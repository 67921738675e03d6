#pragma once

#include "catalogue/Catalogue.h"
#include "DeviceList.h"
#include "DeviceWatch.h"
#include "DiagnosticPrinter.h"
#include "ExitStatus.h"

#include <QJsonObject>
#include <QTextStream>

#include <cstdint>
#include <optional>
#include <vector>

namespace skorvalin::cli {

struct WatchOptions {
    std::uint8_t SpeedMode = 0;
    std::optional<int> Count;  // end after this many devices
    bool NewOnly = false;      // leave the devices attached at start alone
    bool Json = false;
    bool Journal = false;      // each event also as one structured journal entry
    bool Lines = true;         // each event as a line on standard output
};

// Sets each of the maker's devices as it is plugged in: writes the byte,
// reads it back, and prints one line per device with the time, the product,
// the serial number and the outcome, and one line when it leaves. A device
// is known again by its product and serial number, so that one already
// handled is left alone until it is unplugged and handled again when it comes
// back; two devices that look alike are still two, and a second one plugged
// in is an arrival.
class Watch {
public:
    Watch(DeviceLibrary& library, DeviceWatch& changes, std::vector<TKnownPIDData> known,
          DiagnosticPrinter& diagnostics, QTextStream& out, QTextStream& err, WatchOptions options);

    // Runs until Count devices are handled, `stop` becomes readable (-1:
    // never), or a line cannot be written to standard output, then prints the
    // summary line. 1 when any device failed or a line could not be written;
    // each record that could not be written goes whole to standard error.
    // A journal that cannot be written gets one message, and every event goes on
    // to standard output as a line.
    ExitStatus Run(int stop);

private:
    void Scan(bool handleNew);
    void Handle(ListedDevice& device);
    bool Done() const;
    void Print(QJsonObject object, const QString& text);
    void PrintSummary();

    DeviceLibrary& Library;
    DeviceWatch& Changes;
    std::vector<TKnownPIDData> Known;
    DiagnosticPrinter& Diagnostics;
    QTextStream& Out;
    QTextStream& Err;
    WatchOptions Options;
    std::vector<ListedDevice> Present;  // the devices attached at the last scan
    std::vector<DeviceIdentity> PresentIdentities;  // and how each is known again
    int Handled = 0;
    int Failed = 0;
    bool JournalFailed = false;  // one message; the lines go on
    bool OutputLost = false;     // a line could not be written: watch stops
};

}  // namespace skorvalin::cli
