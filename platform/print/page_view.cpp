/*
 * Arranges a report's pages in a grid inside a scroll area and paints the ones in view. No page
 * position is stored: each is worked out from zoom, mode and viewport size, so relayout() must
 * follow a change to any of them to keep the scroll bars in step. Page rectangles are in content
 * coordinates; subtracting the scroll bars' values gives viewport coordinates. Painting takes its
 * candidates from pagesInView() and spreads a crowded view over several events.
 */
#include "platform/print/page_view.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/print/report_renderer.h"

namespace vx::print {

namespace {

constexpr int kGap = 12;  // pixels between pages and around them
constexpr double kZoomStep = 1.25;
constexpr qint64 kPaintSliceMs = 25;  // painting pages in one event, at most about
// At the least zoom a view of the usual size shows a few dozen pages, painted over a few
// events.
constexpr double kMinZoom = 0.1, kMaxZoom = 8.0;

}  // namespace

// The counters are sized once, here, and paintEvent() indexes them by page number, so the document
// must not gain pages while the view lives.
PageView::PageView(std::shared_ptr<const ReportDocument> document, QSizeF paperInches,
                   double layoutDpi, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_document(std::move(document)),
      m_paper(paperInches),
      m_layoutDpi(layoutDpi),
      m_drawn(size_t(std::max(0, m_document->pageCount())), 0) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    relayout();
}

double PageView::screenDpi() const { return std::max(1, logicalDpiY()); }

QSize PageView::pageSize() const {
    const double dpi = screenDpi() * m_zoom;
    return QSize(std::max(1, int(std::lround(m_paper.width() * dpi))),
                 std::max(1, int(std::lround(m_paper.height() * dpi))));
}

// The width includes a vertical scroll bar, which a report of several pages needs even when one
// page fits the height.
QSize PageView::sizeFor(double zoom) const {
    const double dpi = screenDpi() * zoom;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(int(std::lround(m_paper.width() * dpi)) + 2 * kGap + bar + 2 * frameWidth(),
                 int(std::lround(m_paper.height() * dpi)) + 2 * kGap + 2 * frameWidth());
}

double PageView::fitZoom() const {
    const double room = std::max(20, viewport()->height() - 2 * kGap);
    return std::clamp(room / (m_paper.height() * screenDpi()), kMinZoom, kMaxZoom);
}

// Each column takes a page and a gap, after one gap at the left: with pages 816 wide, 1700 pixels
// hold (1700 - 12) / (816 + 12) = 2. The cap at the page count lets a short report stand centred;
// the floor of 1 keeps divisions by the result valid.
int PageView::columns() const {
    if (m_mode == Mode::SinglePage) return 1;
    const int across = (viewport()->width() - kGap) / (pageSize().width() + kGap);
    return std::clamp(across, 1, std::max(1, pageCount()));
}

QRect PageView::pageRect(int index) const {
    const QSize page = pageSize();
    const int cols = columns();
    const int contentW = cols * (page.width() + kGap) + kGap;
    // Narrower than the view: the pages stand in its middle.
    const int left = std::max(0, (viewport()->width() - contentW) / 2);
    const int col = index % cols, row = index / cols;
    return QRect(left + kGap + col * (page.width() + kGap), kGap + row * (page.height() + kGap),
                 page.width(), page.height());
}

void PageView::relayout() {
    // The fitted zoom comes first, since page size and columns follow from it.
    if (m_fit) m_zoom = fitZoom();
    const QSize page = pageSize();
    const int cols = columns();
    const int rows = (pageCount() + cols - 1) / cols;
    const int contentW = cols * (page.width() + kGap) + kGap;
    const int contentH = std::max(1, rows) * (page.height() + kGap) + kGap;
    horizontalScrollBar()->setRange(0, std::max(0, contentW - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
    viewport()->update();
}

void PageView::setMode(Mode mode) {
    m_mode = mode;
    // Going back to a single page keeps the zoom the tiles had.
    m_fit = mode == Mode::Tile;
    relayout();
}

void PageView::setZoomFactor(double zoom) {
    // The page at the top of the view stays there.
    const std::vector<int> shown = pagesInView();
    // Fitting ends here, or relayout() would replace the chosen zoom.
    m_fit = false;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    relayout();
    if (!shown.empty()) scrollToPage(shown.front());
}

void PageView::zoomIn() { setZoomFactor(m_zoom * kZoomStep); }
void PageView::zoomOut() { setZoomFactor(m_zoom / kZoomStep); }

int PageView::timesDrawn(int index) const {
    return index >= 0 && index < int(m_drawn.size()) ? m_drawn[size_t(index)] : 0;
}

std::vector<int> PageView::pagesInView() const {
    std::vector<int> out;
    const int n = pageCount();
    if (n == 0) return out;
    const QRect view(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                     viewport()->size());
    const int cols = columns();
    const int rowPitch = pageSize().height() + kGap;
    // With a pitch of 1068, a view from 2000 to 2899 gives rows (2000 - 12) / 1068 = 1 to (2899 -
    // 12) / 1068 = 2. A row of which only the gap below shows is dropped by the intersection test.
    const int firstRow = std::max(0, (view.top() - kGap) / rowPitch);
    const int lastRow = std::max(0, (view.bottom() - kGap) / rowPitch);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = 0; col < cols; ++col) {
            const int i = row * cols + col;
            if (i >= n) return out;
            if (pageRect(i).intersects(view)) out.push_back(i);
        }
    return out;
}

void PageView::scrollToPage(int index) {
    if (index < 0 || index >= pageCount()) return;
    verticalScrollBar()->setValue(pageRect(index).top() - kGap);
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const double dpi = screenDpi() * m_zoom;
    QElapsedTimer clock;
    clock.start();
    QRegion later;
    for (int i : pagesInView()) {
        const QRect r = pageRect(i).translated(-scroll);
        if (!event->region().intersects(r)) continue;
        // Shadow and white paper are drawn even for a page that is put off, so it shows as a blank
        // sheet until its turn.
        painter.fillRect(r.adjusted(2, 2, 2, 2), palette().shadow());
        painter.fillRect(r, Qt::white);
        // Many pages in view: those past the time slice are drawn by the next paint
        // events, so that the event loop keeps turning meanwhile.
        if (clock.elapsed() >= kPaintSliceMs) {
            later += r;
            continue;
        }
        painter.save();
        // The clip is in viewport coordinates, so it has to be set before the painter moves to the
        // page's corner.
        painter.setClipRegion(event->region() & r);
        painter.translate(r.topLeft());
        paintPage(painter, m_document->page(i), dpi, dpi, m_layoutDpi);
        painter.restore();
        ++m_drawn[size_t(i)];
    }
    // Only the postponed pages are invalidated, so finished ones are not painted again on their
    // account. The timer is bound to this view and does not fire once the view is destroyed.
    if (!later.isEmpty()) QTimer::singleShot(0, this, [this, later] { viewport()->update(later); });
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PageView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace vx::print
