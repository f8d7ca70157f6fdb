// The pages the device benchmarks record and their floors draw: lines of
// texts on a 600-dpi letter page, 10-point text in lines 1.5 times as high,
// even columns texts, odd ones amounts aligned on the right. One page of
// them: on the printer device (recordTextPage) or, for the floors, on a
// plain Qt painter (drawTextPage). row counts the lines drawn so far.
#pragma once

#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <cmath>
#include <string>

namespace benchpages {

inline constexpr double kDpi = 600, kTextHeight = 10 * kDpi / 72, kLineHeight = 1.5 * kTextHeight, kTop = 300;
inline double columnWidth(int columns) { return 4800.0 / columns; }

inline void drawTextPage(QPainter& p, const QFontMetricsF& metrics, int lines, int columns, int& row)
{
    const double width = columnWidth(columns);
    for (int line = 0; line < lines; ++line, ++row) {
        const double y = kTop + line * kLineHeight + metrics.ascent();
        for (int c = 0; c < columns; ++c) {
            const QString text = c % 2 ? QString::number(row * 1.25 + c, 'f', 2)
                                       : QStringLiteral("Texto %1-%2").arg(row).arg(c);
            const double x = c * width + (c % 2 ? width - metrics.horizontalAdvance(text) : 0);
            p.drawText(QPointF(std::round(x), std::round(y)), text);
        }
    }
}

}  // namespace benchpages
