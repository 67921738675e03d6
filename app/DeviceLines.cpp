#include "DeviceLines.h"

#include "ActivityLog.h"
#include "ListBox.h"

namespace skorvalin {

namespace {

// The size of the description buffer that redetection also uses.
constexpr std::uint32_t kLocationSize = 260;

}  // namespace

QString DeviceLineDescription(const QString& line, const QString& location,
                              const std::optional<SpeedModeReading>& lastRead)
{
    QString speedMode = QStringLiteral("not read yet");
    if (lastRead)
        speedMode = lastRead->Status == 0 ? SpeedModeWithMeaning(lastRead->SpeedMode)
                                          : QStringLiteral("could not be read, ") + ResultLine(u"", lastRead->Status);
    return QStringLiteral("%1\nLocation: %2\nSpeed mode: %3").arg(line, location, speedMode);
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
    std::uint32_t productId = 0;
    std::uint32_t size = kLocationSize;
    char text[kLocationSize] = {};
    const StatusCode status = Library.QueryDeviceInfo(deviceIndex, &productId, &size, text, nullptr, nullptr);
    QString location = status == 0 ? QString::fromUtf8(text) : QStringLiteral("not known, ") + ResultLine(u"", status);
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

}  // namespace skorvalin
