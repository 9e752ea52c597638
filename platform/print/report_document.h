#pragma once
// The pages of one report as they are built: every band printed so far, laid onto
// pages and resolved into page items (texts already shown through their pictures), so
// that the preview, the printer, a PDF file and a test all see the same pages.
//
// Detail bands flow through the body across, then down: a band goes to the right of
// the one before when it still fits the body's width, else below the row; a band that
// no longer fits the body's height starts the next page. A page starts with its header
// and footer, so their fields show the values of the first record of the page.

#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/report_layout.h"
#include "platform/runtime/picture.h"

namespace vx::print {

// One thing to paint, placed on the paper in thousandths of an inch.
struct PageItem {
    ItemKind kind = ItemKind::Text;
    QRect rect;    // Line: from the top left, w or h 0
    QString text;  // Text, Field, PageNumber: what prints
    ReportFont font;
    ItemAlign align = AlignLeft;
    bool autoSize = false;
    bool wrap = false;
    bool transparent = true;
    QColor fill;
    int thickness = 10;
};

struct Page {
    std::vector<PageItem> items;
    // The texts of the page in painting order, for tests and searches.
    QStringList texts() const;
};

// The value of a field or variable by its name ("CON:PID", "THEDATE").
using FieldSource = std::function<runtime::Value(const std::string& name)>;

class ReportDocument {
public:
    explicit ReportDocument(ReportLayout layout);

    const ReportLayout& layout() const { return m_layout; }
    // Prints the detail band once with the values `source` gives now.
    void printDetail(const FieldSource& source);
    // Ends the page being filled; later details start a new one.
    void endPage() { m_open = false; }
    const std::vector<Page>& pages() const { return m_pages; }
    void clear();

    // What a field shows through a picture; an empty picture shows text as it stands.
    static QString show(const runtime::Value& value, const QString& picture);

private:
    void startPage(const FieldSource& source);
    void place(const Band& band, int originX, int originY, Page& page,
               const FieldSource& source) const;

    ReportLayout m_layout;
    std::vector<Page> m_pages;
    bool m_open = false;
    int m_x = 0, m_y = 0;  // where the next band goes, in the body
    int m_rowHeight = 0;   // the tallest band of the current row
};

}  // namespace vx::print
