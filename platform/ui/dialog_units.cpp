/*
 * Measures the font once, at construction; each conversion then multiplies by the stored unit and
 * rounds to the nearest pixel.
 */
#include "dialog_units.h"

#include <QFontMetricsF>
#include <cmath>

namespace vx::ui {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF fm(font);
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_unitX = fm.horizontalAdvance(letters) / letters.size() / 4.0;
    m_unitY = fm.height() / 8.0;
}

int DialogUnits::toPixelsX(double du) const { return int(std::lround(du * m_unitX)); }
int DialogUnits::toPixelsY(double du) const { return int(std::lround(du * m_unitY)); }

QSize DialogUnits::toPixels(QSize du) const {
    return {toPixelsX(du.width()), toPixelsY(du.height())};
}

QRect DialogUnits::toPixels(const QRect& du) const {
    const int left = toPixelsX(du.x());
    const int top = toPixelsY(du.y());
    // At 1.75 pixels per unit, x 3 and width 3 give edges 5 and 11; the width converted alone
    // would be 5, short of a neighbour at 6.
    const int right = toPixelsX(du.x() + du.width());
    const int bottom = toPixelsY(du.y() + du.height());
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace vx::ui
