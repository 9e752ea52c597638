/*
 * Measures report fonts, fits text boxes to them and answers report variables by name. The box
 * functions go through fontLineHeight and fontLineSpacing, which ask Qt for metrics at print
 * resolution and turn dots into thousandths of an inch. Only the one-pixel image that carries the
 * resolution is kept between calls; the metrics are taken afresh.
 */
#include "reports/contact_sheet_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <cmath>

namespace vx::reports {

namespace {

// Metrics at print resolution: screen metrics are rounded to whole screen pixels.
constexpr int kPrintDpi = 1200;

const QPaintDevice& printResolution() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(kPrintDpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(kPrintDpi / 0.0254)));
        return image;
    }();
    return device;
}

// The font as the renderer builds it.
QFontMetricsF metricsOf(const print::ReportFont& f) {
    QFont font(f.family);
    font.setPointSizeF(f.points);
    font.setWeight(QFont::Weight(f.weight));
    // If the family is not installed, the hint steers Qt towards a typewriter-style substitute.
    font.setStyleHint(f.family.contains(QStringLiteral("Courier"), Qt::CaseInsensitive)
                          ? QFont::TypeWriter
                          : QFont::AnyStyle);
    return QFontMetricsF(font, &printResolution());
}

// Rounded up so that a box is not lower than its line: 200 dots are 166.67, so 167.
int toThousandths(double dots) { return int(std::ceil(dots * 1000.0 / kPrintDpi)); }

}  // namespace

std::function<std::optional<runtime::Value>(const std::string&)> theDateVariable(
    ReportDate theDate, const runtime::Clock& clock) {
    // The clock is asked at each lookup, not here.
    if (!theDate) theDate = [&clock] { return clock.today(); };
    return [theDate](const std::string& name) -> std::optional<runtime::Value> {
        if (name == "THEDATE") return runtime::Value(theDate());
        return std::nullopt;
    };
}

int fontLineHeight(const print::ReportFont& font) {
    return toThousandths(metricsOf(font).height());
}

int fontLineSpacing(const print::ReportFont& font) {
    const QFontMetricsF m = metricsOf(font);
    return toThousandths(m.height() + std::max(0.0, m.leading()));
}

print::ReportItem wholeLines(print::ReportItem box) {
    const print::ReportFont font = box.font.value_or(print::ReportFont{});
    const int height = fontLineHeight(font), spacing = fontLineSpacing(font);
    if (height <= 0 || spacing <= 0 || box.h < height) return box;
    // The first line takes height, each further one spacing: 500 with height 167 and spacing 180
    // gives 1 + 333 / 180 = 2 lines, so the box becomes 180 + 167 = 347.
    const int lines = 1 + (box.h - height) / spacing;
    box.h = (lines - 1) * spacing + height;
    return box;
}

print::ReportItem lineHighAtLeast(print::ReportItem box) {
    box.h = std::max(box.h, fontLineHeight(box.font.value_or(print::ReportFont{})));
    return box;
}

}  // namespace vx::reports
