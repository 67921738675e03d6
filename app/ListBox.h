#pragma once

#include <QListWidget>

namespace skorvalin::app {

// Makes `list` an unsorted single-selection list box whose lines are
// itemHeight pixels high. Lines are never cut short: the list scrolls
// sideways to the end of its longest line.
void SetUpListBox(QListWidget& list, int itemHeight);

QListWidget* NewListBox(int itemHeight, QWidget* parent = nullptr);

// A tooltip that shows `text` as it is: a device line such as
// "... (SN: <error>)" would otherwise be taken for markup.
QString PlainToolTip(const QString& text);

}  // namespace skorvalin::app
