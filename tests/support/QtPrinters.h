/*
 * Lets GoogleTest print Qt values as readable text when an assertion fails. The functions stand in
 * the global namespace, beside the Qt types, because GoogleTest finds PrintTo through the
 * namespace of the value's type.
 */
#pragma once

#include <QDebug>
#include <QRect>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt values in test failure messages.

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& lines, std::ostream* out)
{
    *out << "{";
    for (const QString& line : lines)
        *out << "\n  \"" << line.toStdString() << '"';
    *out << " }";
}

inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }
