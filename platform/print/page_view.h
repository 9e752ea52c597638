#pragma once
// The pages of a report on screen, drawn on demand: only the pages in view are laid out
// and painted, from the document's page records, whenever they come into view (opening,
// scrolling, zooming, tiling). Nothing of a page is kept once it has been painted, so a
// report of many thousand pages opens as fast as one of a single page.
//
// Two modes: one page across at a zoom, or tiled, as many pages across as fit, each
// fitted to the height of the view until the user zooms.

#include <QAbstractScrollArea>
#include <QSizeF>
#include <memory>
#include <vector>

#include "platform/print/report_document.h"

namespace vx::print {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { SinglePage, Tile };

    // `paperInches`: the size of every page; `layoutDpi`: the resolution the printer
    // lays text out at, which the screen follows.
    PageView(std::shared_ptr<const ReportDocument> document, QSizeF paperInches, double layoutDpi,
             QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // Tile fits a whole page into the view's height again.
    void setMode(Mode mode);
    // 1.0 shows the paper at its size on the screen.
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double zoom);
    // Whether the zoom follows the view's height (tiled pages the user has not zoomed).
    bool fitsPage() const { return m_fit; }
    void zoomIn();
    void zoomOut();

    int pageCount() const { return m_document->pageCount(); }
    // How often page `index` (0-based) has been painted so far.
    int timesDrawn(int index) const;
    // The pages that show, at least in part, in the view now.
    std::vector<int> pagesInView() const;
    // Scrolls so that page `index` starts at the top of the view.
    void scrollToPage(int index);
    // A page's size on screen at the current zoom, in pixels.
    QSize pageSize() const;
    // The size that shows one whole page at `zoom` with the scroll bars' room.
    QSize sizeFor(double zoom) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double screenDpi() const;
    double fitZoom() const;
    int columns() const;
    QRect pageRect(int index) const;  // in content coordinates
    void relayout();

    std::shared_ptr<const ReportDocument> m_document;
    QSizeF m_paper;
    double m_layoutDpi;
    Mode m_mode = Mode::SinglePage;
    double m_zoom = 1.0;
    bool m_fit = false;
    std::vector<int> m_drawn;  // per page: a counter, the only thing kept of it
};

}  // namespace vx::print
