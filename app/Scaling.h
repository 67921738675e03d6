#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QtMath>

namespace skorvalin::app {

// The window is designed in pixels for a text height of 13; every position
// and size follows the platform font's text height.
inline int ScaledToFont(int designPixels, const QFont& font)
{
    return qRound(designPixels * QFontMetrics(font).height() / 13.0);
}

}  // namespace skorvalin::app
