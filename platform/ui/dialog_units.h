#pragma once
// Dialog units follow the window's font, so a layout drawn in them grows with the font.
//
// Measurement (QFontMetricsF of the window's font):
//   average character width = horizontalAdvance("A..Za..z") / 52
//   horizontal unit         = average character width / 4
//   vertical unit           = height() / 8
// Units are kept as real numbers and rounded only when a position is converted, so a
// long row of controls does not drift by a rounding error per control.

#include <QFont>
#include <QRect>
#include <QSize>

namespace vx::ui {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    double unitX() const { return m_unitX; }  // pixels per horizontal dialog unit
    double unitY() const { return m_unitY; }  // pixels per vertical dialog unit

    int toPixelsX(double du) const;
    int toPixelsY(double du) const;
    QSize toPixels(QSize du) const;
    // Edges are converted, not origin and size, so adjacent controls stay adjacent.
    QRect toPixels(const QRect& du) const;

private:
    double m_unitX;
    double m_unitY;
};

}  // namespace vx::ui
