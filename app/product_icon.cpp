/*
 * Draws the icon in two forms, as pixels with QPainter and as SVG text, each laying a stroked
 * three-point line over a rounded square. The constants are scaled by the side length in both, but
 * the half-unit inset and the order of the points are written out in each, so a change to those
 * must be made twice.
 */
#include "product_icon.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>

namespace vx::app {

namespace {

// The drawing, in fractions of the icon's side, so that the painted and the SVG forms
// cannot drift apart.
constexpr QRgb kSquare = 0x1f4e79;
constexpr QRgb kStroke = 0xf2c14e;
constexpr double kCornerRadius = 1.0 / 6.0;
constexpr double kStrokeWidth = 1.0 / 7.0;
constexpr double kMargin = 0.25;

}  // namespace

QImage drawnIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this the corners outside the rounded square
    // would show leftovers.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kSquare));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * kCornerRadius,
                      size * kCornerRadius);
    p.setPen(
        QPen(QColor(kStroke), size * kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // At size 64 the margin is 16, and the line runs from (16, 16) down to (32, 48) and up to (48,
    // 16).
    const double m = size * kMargin;
    p.drawPolyline(QPolygonF({QPointF(m, m), QPointF(size / 2.0, size - m), QPointF(size - m, m)}));
    return image;
}

QByteArray drawnIconSvg() {
    constexpr double s = 256;
    // Six significant digits, with a decimal point in every locale as SVG needs: the corner radius
    // 256 / 6 becomes 42.6667.
    const auto n = [](double v) { return QString::number(v, 'g', 6); };
    const auto colour = [](QRgb c) { return QColor(c).name(); };
    const double m = s * kMargin;
    const QString svg =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
            "viewBox=\"0 0 %1 %1\">\n"
            "  <rect x=\"0.5\" y=\"0.5\" width=\"%2\" height=\"%2\" rx=\"%3\" ry=\"%3\" "
            "fill=\"%4\"/>\n"
            "  <polyline points=\"%5,%5 %6,%7 %7,%5\" fill=\"none\" stroke=\"%8\" "
            "stroke-width=\"%9\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
            "</svg>\n")
            .arg(n(s), n(s - 1), n(s * kCornerRadius), colour(kSquare), n(m), n(s / 2), n(s - m),
                 colour(kStroke), n(s * kStrokeWidth));
    return svg.toUtf8();
}

}  // namespace vx::app
