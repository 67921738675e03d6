#pragma once

#include "DeviceList.h"
#include "SpeedMode.h"
#include "TVRDEV.h"

#include <QListWidgetItem>
#include <QString>

#include <map>
#include <optional>

namespace skorvalin::app {

// The longest device line the list shows whole. A catalogue's name may be
// megabytes long, and the list lays out and paints every line it shows, so
// a line longer than any product's name makes is shown cut in the middle
// with an ellipsis: its start names the product, and its end keeps the
// device number and the serial number. The line itself stays whole where it
// is data: in skorvalin-cli's output and its JSON.
inline constexpr qsizetype kLongestShownLine = 1000;
QString ShownLine(const QString& line);
// The device's line as the list shows it, built from the start and the end
// of a long name only: the rest would be cut anyway.
QString ShownDeviceLine(const ListedDevice& device);

// The description of a device line for its tooltip and for screen readers:
// the line (echoed: a catalogue's name may be of any length), where the
// device is attached, and its speed mode as last read.
QString DeviceLineDescription(const QString& line, const QString& location,
                              const std::optional<SpeedModeReading>& lastRead);

// What the window knows of each listed device beyond its line. The location
// is asked of the library the first time a line is described, not during
// discovery, so that a scan costs no more than the list itself needs.
class DeviceDetails {
public:
    explicit DeviceDetails(DeviceLibrary& library) : Library(library) {}

    // A redetection may give the device indices to other devices.
    void Forget();
    void NoteReading(int deviceIndex, const SpeedModeReading& reading);
    QString Describe(const QString& line, int deviceIndex) const;

private:
    QString Location(int deviceIndex) const;

    DeviceLibrary& Library;
    mutable std::map<int, QString> Locations;
    std::map<int, SpeedModeReading> Readings;
};

// One line of the device list, described by the details when asked.
class DeviceLineItem : public QListWidgetItem {
public:
    DeviceLineItem(const QString& line, int deviceIndex, const DeviceDetails& details);

    QVariant data(int role) const override;

private:
    int DeviceIndex;
    const DeviceDetails& Details;
};

}  // namespace skorvalin::app
