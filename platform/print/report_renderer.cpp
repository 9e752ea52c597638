#include "platform/print/report_renderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace vx::print {

namespace {

QFont qfont(const ReportFont& f) {
    QFont font(f.family);
    font.setPointSizeF(f.points);
    font.setWeight(QFont::Weight(f.weight));
    font.setStyleHint(f.family.contains(QStringLiteral("Courier"), Qt::CaseInsensitive)
                          ? QFont::TypeWriter
                          : QFont::AnyStyle);
    return font;
}

int alignFlags(ItemAlign a) {
    switch (a) {
        case AlignCentre:
            return Qt::AlignHCenter;
        case AlignRight:
            return Qt::AlignRight;
        case AlignLeft:
            break;
    }
    return Qt::AlignLeft;
}

}  // namespace

void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY) {
    const auto px = [&](const QRect& r) {
        return QRectF(r.x() * dpiX / 1000.0, r.y() * dpiY / 1000.0, r.width() * dpiX / 1000.0,
                      r.height() * dpiY / 1000.0);
    };
    for (const PageItem& item : page.items) {
        const QRectF r = px(item.rect);
        painter.save();
        switch (item.kind) {
            case ItemKind::Line: {
                QPen pen(Qt::black, std::max(1.0, item.thickness * dpiY / 1000.0));
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
                break;
            }
            case ItemKind::Box: {
                painter.setPen(QPen(Qt::black, std::max(1.0, item.thickness * dpiY / 1000.0)));
                painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(r);
                break;
            }
            case ItemKind::Text:
            case ItemKind::Field:
            case ItemKind::PageNumber: {
                painter.setFont(qfont(item.font));
                painter.setPen(Qt::black);
                if (item.autoSize) {
                    // Takes the room its text needs, from its top left corner.
                    const QFontMetricsF fm(painter.font(), painter.device());
                    QRectF box(r.topLeft(), fm.size(0, item.text));
                    if (!item.transparent) painter.fillRect(box, Qt::white);
                    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, item.text);
                    break;
                }
                if (!item.transparent) painter.fillRect(r, Qt::white);
                // Text never leaves its box: what does not fit is cut at the edges.
                painter.setClipRect(r);
                int flags = alignFlags(item.align) | Qt::AlignTop;
                if (item.wrap) flags |= Qt::TextWordWrap;
                painter.drawText(r, flags, item.text);
                break;
            }
        }
        painter.restore();
    }
}

QPageLayout pageLayoutFor(const ReportLayout& layout, const QPageLayout& deviceDefault) {
    QPageLayout out = deviceDefault;
    if (layout.paper) out.setPageSize(*layout.paper);
    out.setOrientation(layout.orientation);
    out.setMargins(QMarginsF(0, 0, 0, 0));
    return out;
}

bool printDocument(QPrinter& printer, const ReportDocument& document, int from, int to) {
    const auto& pages = document.pages();
    const int count = int(pages.size());
    if (count == 0) return false;
    if (from < 1) from = 1;
    if (to < 1 || to > count) to = count;
    if (from > to) return false;

    const QPageLayout saved = printer.pageLayout();
    const bool savedFull = printer.fullPage();
    printer.setFullPage(true);  // the layout places everything from the paper's corner
    if (document.layout().paper) printer.setPageSize(*document.layout().paper);
    printer.setPageOrientation(document.layout().orientation);

    QPainter painter;
    bool ok = painter.begin(&printer);
    for (int i = from; ok && i <= to; ++i) {
        if (i > from) ok = printer.newPage();
        if (ok)
            paintPage(painter, pages[size_t(i - 1)], printer.logicalDpiX(), printer.logicalDpiY());
    }
    if (painter.isActive()) painter.end();
    printer.setPageLayout(saved);
    printer.setFullPage(savedFull);
    return ok;
}

bool writePdf(const QString& path, const ReportDocument& document) {
    QPdfWriter writer(path);
    writer.setResolution(1200);
    QPageLayout base(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    writer.setPageLayout(pageLayoutFor(document.layout(), base));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const auto& pages = document.pages();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) writer.newPage();
        paintPage(painter, pages[i], writer.logicalDpiX(), writer.logicalDpiY());
    }
    painter.end();
    return true;
}

QImage pageImage(const ReportDocument& document, int pageIndex, int dpi) {
    QPageLayout base(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const QSizeF inches = pageLayoutFor(document.layout(), base).fullRect(QPageLayout::Inch).size();
    QImage image(QSize(int(inches.width() * dpi), int(inches.height() * dpi)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    if (pageIndex >= 0 && pageIndex < int(document.pages().size())) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintPage(painter, document.pages()[size_t(pageIndex)], dpi, dpi);
    }
    return image;
}

}  // namespace vx::print
