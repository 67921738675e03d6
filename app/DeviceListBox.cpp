/*
 * Keeps three texts beside the rows of a list. The placeholder is painted and described only while
 * there are no rows; the notes and the rebuilt text go into both the tooltip and the description.
 * The setters and the model's row signals all lead to UpdateDescription, which puts the
 * description together afresh from the current state.
 */
#include "DeviceListBox.h"

#include "ListBox.h"

#include <QAccessible>
#include <QPainter>
#include <QStringList>

namespace skorvalin::app {

DeviceListBox::DeviceListBox(int itemHeight, QWidget* parent) : QListWidget(parent)
{
    SetUpListBox(*this, itemHeight);
    // Whether the placeholder belongs in the description depends on the row count, so it is worked
    // out again when rows come or go.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &DeviceListBox::UpdateDescription);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &DeviceListBox::UpdateDescription);
    connect(model(), &QAbstractItemModel::modelReset, this, &DeviceListBox::UpdateDescription);
}

// The model outlives this part of the list and empties itself when it goes.
DeviceListBox::~DeviceListBox() { disconnect(model(), nullptr, this, nullptr); }

void DeviceListBox::SetPlaceholder(const QString& text)
{
    PlaceholderText = text;
    UpdateDescription();
    // The placeholder is painted, not held by a child widget, so new text needs a repaint to show.
    viewport()->update();
}

void DeviceListBox::SetNotes(const QString& notes)
{
    Notes = notes;
    UpdateToolTip();
    UpdateDescription();
}

void DeviceListBox::SetRebuilt(const QString& rebuilt)
{
    Rebuilt = rebuilt;
    UpdateToolTip();
    UpdateDescription();
}

QStringList DeviceListBox::Lines() const
{
    QStringList lines;
    for (int row = 0; row < count(); ++row)
        lines << item(row)->text();
    return lines;
}

void DeviceListBox::UpdateToolTip()
{
    QStringList parts;
    for (const QString& part : {Notes, Rebuilt})
        if (!part.isEmpty())
            parts << part;
    setToolTip(parts.isEmpty() ? QString() : PlainToolTip(parts.join(QLatin1Char('\n'))));
}

void DeviceListBox::UpdateDescription()
{
    QStringList parts;
    if (count() == 0 && !PlaceholderText.isEmpty())
        parts << PlaceholderText;
    if (!Notes.isEmpty())
        parts << Notes;
    if (!Rebuilt.isEmpty())
        parts << Rebuilt;
    const QString description = parts.join(QLatin1Char('\n'));
    // A row added to a list that already has some leaves the text as it was, and nothing is
    // announced.
    if (description == accessibleDescription())
        return;
    setAccessibleDescription(description);
    // Screen readers are told that the description changed.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void DeviceListBox::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the message lies on top of the empty list.
    QListWidget::paintEvent(event);
    if (count() > 0 || PlaceholderText.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int margin = fontMetrics().averageCharWidth();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, PlaceholderText);
}

}  // namespace skorvalin::app
