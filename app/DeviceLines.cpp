#include "DeviceLines.h"

#include "DeviceList.h"
#include "ListBox.h"
#include "SystemErrorText.h"
#include "Text.h"

namespace skorvalin::app {

QString DeviceLineDescription(const QString& line, const QString& location,
                              const std::optional<SpeedModeReading>& lastRead)
{
    QString speedMode = QStringLiteral("not read yet");
    if (lastRead)
        speedMode = lastRead->Status == 0 ? SpeedModeText(lastRead->SpeedMode)
                                          : QStringLiteral("could not be read, ") + FailureText(lastRead->Status);
    return QStringLiteral("%1\nLocation: %2\nSpeed mode: %3").arg(Echo(line), location, speedMode);
}

void DeviceDetails::Forget()
{
    Locations.clear();
    Readings.clear();
}

void DeviceDetails::NoteReading(int deviceIndex, const SpeedModeReading& reading)
{
    Readings[deviceIndex] = reading;
}

QString DeviceDetails::Describe(const QString& line, int deviceIndex) const
{
    const auto reading = Readings.find(deviceIndex);
    return DeviceLineDescription(line, Location(deviceIndex),
                                 reading == Readings.end() ? std::nullopt : std::optional(reading->second));
}

QString DeviceDetails::Location(int deviceIndex) const
{
    if (const auto known = Locations.find(deviceIndex); known != Locations.end())
        return known->second;
    const DeviceLocation located = LocateDevice(Library, deviceIndex);
    QString location = located.Status == 0 ? located.Text : QStringLiteral("not known, ") + FailureText(located.Status);
    if (location.isEmpty())
        location = QStringLiteral("not known");
    return Locations[deviceIndex] = location;
}

DeviceLineItem::DeviceLineItem(const QString& line, int deviceIndex, const DeviceDetails& details)
    : QListWidgetItem(line), DeviceIndex(deviceIndex), Details(details)
{
}

QVariant DeviceLineItem::data(int role) const
{
    if (role == Qt::ToolTipRole)
        return PlainToolTip(Details.Describe(text(), DeviceIndex));
    if (role == Qt::AccessibleDescriptionRole)
        return Details.Describe(text(), DeviceIndex);
    return QListWidgetItem::data(role);
}

}  // namespace skorvalin::app
