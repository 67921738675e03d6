/*
 * Shortens long device lines for the list and describes a line on demand. A list item holds the
 * shortened text and its device index; asked for a tooltip or an accessible description, it calls
 * the details, which combine that text with the location and the last noted reading. Items keep a
 * reference to the details, so the details must outlive them.
 */
#include "DeviceLines.h"

#include "DeviceList.h"
#include "ListBox.h"
#include "SystemErrorText.h"
#include "Text.h"

namespace skorvalin::app {

QString ShownLine(const QString& line)
{
    if (line.size() <= kLongestShownLine)
        return line;
    // The end is kept longer than any device part of a line, "(Device #31/SN: ...)".
    constexpr qsizetype kTail = 100;
    // One place goes to the ellipsis: 1000 - 100 - 1 leaves 899 for the head, and 899 + 1 + 100 is
    // 1000 again.
    qsizetype headEnd = kLongestShownLine - kTail - 1;
    if (line[headEnd - 1].isHighSurrogate())
        --headEnd;  // no character cut in two
    qsizetype tailBegin = line.size() - kTail;
    if (line[tailBegin].isLowSurrogate())
        --tailBegin;
    return line.left(headEnd) + QChar(0x2026) + line.mid(tailBegin);
}

QString ShownDeviceLine(const ListedDevice& device)
{
    // The name's first and last kLongestShownLine characters hold every
    // character the cut line keeps; where they meet, the line is cut away.
    if (!device.ProductName || device.ProductName->size() <= 2 * kLongestShownLine)
        return ShownLine(DeviceLine(device));
    ListedDevice shortened = device;
    // A name of 5000 characters becomes its first 1000 and last 1000, so the line built is still
    // over the limit and gets its ellipsis.
    shortened.ProductName = device.ProductName->left(kLongestShownLine) + device.ProductName->right(kLongestShownLine);
    return ShownLine(DeviceLine(shortened));
}

QString DeviceLineDescription(const QString& line, const QString& location,
                              const std::optional<SpeedModeReading>& lastRead)
{
    QString speedMode = QStringLiteral("not read yet");
    if (lastRead)
        speedMode = lastRead->Status == 0 ? SpeedModeText(lastRead->SpeedMode)
                                          : QStringLiteral("could not be read, ") + FailureText(lastRead->Status);
    // One call fills all three places, so a "%2" inside a device name is not taken for a place to
    // fill.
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
    // The text for a failed lookup is kept too, so the library is not asked again about this index
    // until Forget.
    return Locations[deviceIndex] = location;
}

DeviceLineItem::DeviceLineItem(const QString& line, int deviceIndex, const DeviceDetails& details)
    : QListWidgetItem(ShownLine(line)), DeviceIndex(deviceIndex), Details(details)
{
}

QVariant DeviceLineItem::data(int role) const
{
    // text() asks for the display role, which goes to the base class below, so this does not call
    // itself endlessly.
    if (role == Qt::ToolTipRole)
        return PlainToolTip(Details.Describe(text(), DeviceIndex));
    if (role == Qt::AccessibleDescriptionRole)
        return Details.Describe(text(), DeviceIndex);
    return QListWidgetItem::data(role);
}

}  // namespace skorvalin::app
