/*
 * Lays out report text and paints pages onto a printer, a PDF file or an image. Item rectangles
 * are in thousandths of an inch and become pixels of a layout resolution, which paintPage then
 * scales to the device, so the line breaks do not depend on the device's own resolution. textLines
 * and paintPage share layOut and so agree on what is shown. PrintSession takes a printer through
 * begin, print for each page, and end; printDocument drives it in one go, PrintJob in short
 * batches from the event loop. Whether a job succeeded is known only once end has returned.
 */
#include "platform/print/report_renderer.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/runtime/whole_file.h"

namespace vx::print {

namespace {

// A print batch stops after this long, so the event loop runs between batches.
constexpr qint64 kPrintSliceMs = 25;

QFont qfont(const ReportFont& f, double layoutDpi) {
    QFont font(f.family);
    // In pixels of the layout resolution, so that no device's own resolution enters the
    // font's metrics; at a printer's resolution the rounding is a small fraction of a point.
    font.setPixelSize(std::max(1, int(std::lround(f.points * layoutDpi / 72.0))));
    font.setWeight(QFont::Weight(f.weight));
    font.setStyleHint(f.family.contains(QStringLiteral("Courier"), Qt::CaseInsensitive)
                          ? QFont::TypeWriter
                          : QFont::AnyStyle);
    // Hinting would fit the glyphs to a pixel grid and make their widths depend on the size they
    // are drawn at.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A line in pixels of the layout resolution, relative to the paper.
struct Laid {
    QString text;
    QRectF box;
    // drawText takes the baseline, not the top of the line, so it is kept beside the box.
    double baseline = 0;
};

// The part of a laid-out line between the box's left and right edges, whole characters
// only: what is cut off is left out of the text, not just hidden.
void cutToBox(const QTextLayout& layout, const QTextLine& line, double x0, double width, int& start,
              int& end) {
    constexpr double eps = 0.01;
    start = line.textStart();
    end = line.textStart() + line.textLength();
    // Drops the characters that begin left of the box. nextCursorPosition steps over whole
    // characters, so a surrogate pair or a letter with its accent is not split.
    while (start < end && x0 + line.cursorToX(start) < -eps)
        start = layout.nextCursorPosition(start);
    int fit = start;
    // Keeps characters while their right edge fits: with edges at 30, 60, 95 and 130 and a width
    // of 100, fit ends after the third.
    for (int next = start; next < end;) {
        next = layout.nextCursorPosition(next);
        if (x0 + line.cursorToX(next) > width + eps) break;
        fit = next;
    }
    end = fit;
}

std::vector<Laid> layOut(const PageItem& item, double layoutDpi, QFont* fontOut = nullptr) {
    const double k = layoutDpi / 1000.0;
    QString text = item.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks lines at the line separator, not at a newline. The layout is built from
    // the changed text, so its positions index `text` directly.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = qfont(item.font, layoutDpi);
    if (fontOut) *fontOut = font;
    QTextLayout layout(text, font);
    QTextOption option;
    const bool wraps = item.wrap && !item.autoSize;
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    const QRectF box(item.rect.x() * k, item.rect.y() * k, item.rect.width() * k,
                     item.rect.height() * k);

    std::vector<Laid> out;
    layout.beginLayout();
    double y = 0;
    for (int n = 0;; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLeadingIncluded(true);
        // Without wrapping the width is practically endless, so a line ends only at a separator.
        line.setLineWidth(wraps ? box.width() : 1e9);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // A box shows the lines that fit its height in full; the first always shows, cut
        // at the bottom edge when the box is lower than a line.
        if (!item.autoSize && n > 0 && y > box.height() + 0.01) break;
        const double natural = line.naturalTextWidth();
        // Text wider than its box gets a negative x0 when centred or right-aligned: 130 in 100
        // gives -15 or -30, so cutToBox trims both ends or only the start.
        double x0 = 0;
        if (!item.autoSize) {
            if (item.align == AlignCentre) x0 = (box.width() - natural) / 2;
            if (item.align == AlignRight) x0 = box.width() - natural;
        }
        int start = line.textStart(), end = start + line.textLength();
        if (!item.autoSize && (x0 < 0 || x0 + natural > box.width()))
            cutToBox(layout, line, x0, box.width(), start, end);
        const double left = x0 + line.cursorToX(start);
        const double right = x0 + line.cursorToX(end);
        QString shown = text.mid(start, end - start);
        while (!shown.isEmpty() && (shown.back().isSpace() || shown.back() == QChar::LineSeparator))
            shown.chop(1);
        Laid l;
        l.text = shown;
        l.box = QRectF(box.x() + left, box.y() + line.y(), right - left, line.height());
        l.baseline = box.y() + line.y() + line.ascent();
        out.push_back(std::move(l));
    }
    layout.endLayout();
    return out;
}

}  // namespace

double layoutDpiOf(const QPrinter* printer) {
    return printer && printer->resolution() > 0 ? double(printer->resolution()) : kLayoutDpi;
}

// Gives the lines back in the item's own units: at 600 dpi k is 0.6, so 300 pixels are 500
// thousandths of an inch.
std::vector<TextLine> textLines(const PageItem& item, double layoutDpi) {
    std::vector<TextLine> out;
    const double k = layoutDpi / 1000.0;
    for (const Laid& l : layOut(item, layoutDpi))
        out.push_back(
            {l.text, QRectF(l.box.x() / k, l.box.y() / k, l.box.width() / k, l.box.height() / k)});
    return out;
}

void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY, double layoutDpi) {
    const double k = layoutDpi / 1000.0;
    const auto px = [k](const QRect& r) {
        return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
    };
    // One device pixel at least, in layout pixels.
    const double hairline = layoutDpi / std::max(1.0, dpiY);
    painter.save();
    painter.scale(dpiX / layoutDpi, dpiY / layoutDpi);
    for (const PageItem& item : page.items) {
        const QRectF r = px(item.rect);
        painter.save();
        switch (item.kind) {
            case ItemKind::Line: {
                QPen pen(Qt::black, std::max(hairline, item.thickness * k));
                // A flat cap ends the line at its coordinates; Qt's default cap adds half the
                // pen's width at both ends.
                pen.setCapStyle(Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
                break;
            }
            case ItemKind::Box: {
                painter.setPen(QPen(Qt::black, std::max(hairline, item.thickness * k)));
                painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
                painter.drawRect(r);
                break;
            }
            case ItemKind::Image: {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(r, item.image);
                break;
            }
            case ItemKind::Text:
            case ItemKind::Field:
            case ItemKind::PageNumber: {
                QFont font;
                const std::vector<Laid> lines = layOut(item, layoutDpi, &font);
                painter.setFont(font);
                painter.setPen(Qt::black);
                if (item.autoSize) {
                    // Takes the room its text needs, from its top left corner.
                    QRectF box(r.topLeft(), QSizeF());
                    for (const Laid& l : lines) box = box.united(l.box);
                    if (!item.transparent) painter.fillRect(box, Qt::white);
                } else {
                    if (!item.transparent) painter.fillRect(r, Qt::white);
                    painter.setClipRect(r, Qt::IntersectClip);
                }
                for (const Laid& l : lines)
                    if (!l.text.isEmpty()) painter.drawText(QPointF(l.box.x(), l.baseline), l.text);
                break;
            }
        }
        painter.restore();
    }
    painter.restore();
}

// The device's paper serves only when the layout names none; the orientation is the layout's in
// either case.
QPageLayout pageLayoutFor(const ReportLayout& layout, const QPageLayout& deviceDefault) {
    QPageLayout out = deviceDefault;
    if (layout.paper) out.setPageSize(*layout.paper);
    out.setOrientation(layout.orientation);
    out.setMargins(QMarginsF(0, 0, 0, 0));
    return out;
}

// The printer set up for the layout while pages go to it; its own settings come back
// when the session ends.
class PrintSession {
public:
    QPrinter& printer;
    QPageLayout saved;
    bool savedFull;
    QPainter painter;

    PrintSession(QPrinter& p, const ReportLayout& layout)
        : printer(p), saved(p.pageLayout()), savedFull(p.fullPage()) {
        printer.setFullPage(true);  // the layout places everything from the paper's corner
        if (layout.paper) printer.setPageSize(*layout.paper);
        printer.setPageOrientation(layout.orientation);
    }
    // The painter has to end before the settings go back, so that the page setup does not change
    // under an open job. The body sees to this itself, as the painter member would be destroyed
    // only after it.
    ~PrintSession() {
        if (painter.isActive()) painter.end();
        printer.setPageLayout(saved);
        printer.setFullPage(savedFull);
    }
    bool begin() { return painter.begin(&printer); }
    // begin already opens the first page, so calling newPage for it would put out a blank sheet.
    bool print(const Page& page, bool first) {
        if (!first && !printer.newPage()) return false;
        paintPage(painter, page, printer.logicalDpiX(), printer.logicalDpiY(),
                  layoutDpiOf(&printer));
        return true;
    }
    // Ending the painter writes out the job: a file that cannot be written fails here.
    bool end() { return painter.end(); }
};

// Pages count from 1 with both ends included, and a value below 1 stands for the first or the last
// page. Of 10 pages, 0 to 0 prints all, 3 to 99 prints 3 to 10, and 12 to 0 prints none and
// returns false.
bool printDocument(QPrinter& printer, const ReportDocument& document, int from, int to) {
    const int count = document.pageCount();
    if (count == 0) return false;
    if (from < 1) from = 1;
    if (to < 1 || to > count) to = count;
    if (from > to) return false;
    PrintSession session(printer, document.layout());
    bool ok = session.begin();
    for (int i = from; ok && i <= to; ++i) ok = session.print(document.page(i - 1), i == from);
    // end stands first so that it runs even after a failed page.
    return session.end() && ok;
}

// Creating the session already changes the printer's page setup, and the session keeps a
// reference, so the printer must outlive it. A range without pages is not refused yet: an empty
// document gives 1 to 0, which start reports as a failure.
PrintJob::PrintJob(QPrinter& printer, std::shared_ptr<const ReportDocument> document, int from,
                   int to, QObject* parent)
    : QObject(parent), m_document(std::move(document)) {
    const int count = m_document ? m_document->pageCount() : 0;
    m_from = std::max(from, 1);
    m_to = to < 1 || to > count ? count : to;
    m_next = m_from;
    if (m_document) m_session = std::make_unique<PrintSession>(printer, m_document->layout());
}

// Defined here because destroying the session needs the complete PrintSession.
PrintJob::~PrintJob() = default;

void PrintJob::start() {
    if (m_running) return;
    if (!m_session || m_from > m_to || !m_session->begin()) {
        m_session.reset();
        // Told from the event loop, as every other end of the job.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(false); }, Qt::QueuedConnection);
        return;
    }
    m_running = true;
    m_timer = new QTimer(this);
    // At zero the timer fires whenever the event loop has dealt with what was waiting, so the
    // window can react between batches.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PrintJob::batch);
    m_timer->start();
}

void PrintJob::batch() {
    QElapsedTimer clock;
    clock.start();
    // The clock is read between pages, so a page that takes longer than the slice is still
    // finished.
    while (m_next <= m_to && clock.elapsed() < kPrintSliceMs) {
        if (!m_session->print(m_document->page(m_next - 1), m_next == m_from)) return end(false);
        ++m_next;
    }
    if (m_next > m_to) end(true);
}

// Stops the timer first, as batch would otherwise run on a session that is gone. The session goes
// before the signal, so the receiver finds the printer with its own settings and may dispose of
// it.
void PrintJob::end(bool ok) {
    m_timer->stop();
    m_running = false;
    ok = m_session->end() && ok;
    m_session.reset();
    emit finished(ok);
}

bool writePdf(const QString& path, const ReportDocument& document) {
    runtime::WholeFile file(path.toStdString());
    if (!file.open()) return false;
    {
        // The inner block destroys painter and writer before commit, so they no longer hold the
        // device by then.
        QPdfWriter writer(&file.device());
        writer.setResolution(int(kLayoutDpi));
        QPageLayout base(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
        writer.setPageLayout(pageLayoutFor(document.layout(), base));
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        for (int i = 0; i < document.pageCount(); ++i) {
            if (i > 0) writer.newPage();
            paintPage(painter, document.page(i), writer.logicalDpiX(), writer.logicalDpiY());
        }
        if (!painter.end()) return false;
    }
    return file.commit();
}

// An index outside the document gives a blank white page of the report's paper size: Letter
// upright at 100 dpi is 850 by 1100 pixels.
QImage pageImage(const ReportDocument& document, int pageIndex, int dpi) {
    QPageLayout base(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    const QSizeF inches = pageLayoutFor(document.layout(), base).fullRect(QPageLayout::Inch).size();
    QImage image(QSize(int(inches.width() * dpi), int(inches.height() * dpi)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    if (pageIndex >= 0 && pageIndex < document.pageCount()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintPage(painter, document.page(pageIndex), dpi, dpi);
    }
    return image;
}

}  // namespace vx::print
