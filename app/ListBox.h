#pragma once

#include <QListWidget>

// An unsorted single-selection list box whose lines are itemHeight pixels high.
QListWidget* NewListBox(int itemHeight, QWidget* parent = nullptr);
