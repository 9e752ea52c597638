#pragma once
// The pages of one report as they are built: every band printed so far, laid onto
// pages, so that the preview, the printer, a PDF file and a test all see the same pages.
//
// Detail bands flow through the body across, then down: a band goes to the right of
// the one before when it still fits the body's width, else below the row; a band that
// no longer fits the body's height starts the next page. A page starts with its header
// and footer, so their fields show the values of the first record of the page.
//
// A page is kept as a compact record: which bands sit where and the texts their fields
// showed (through their pictures), compressed once the page is full. Everything fixed
// comes from the layout, so a report of many thousand pages holds a few hundred bytes a
// page; page() lays a page out again as items whenever it is painted.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstddef>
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
    QImage image;  // Image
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
    void endPage();
    int pageCount() const { return int(m_pages.size()); }
    // Page `index` (0-based) laid out from its record; an empty page when out of range.
    Page page(int index) const;
    // The bytes the page records hold (without the layout), for the benchmarks.
    std::size_t recordBytes() const;
    void clear();

    // What a field shows through a picture; an empty picture shows text as it stands.
    static QString show(const runtime::Value& value, const QString& picture);

private:
    enum class BandOf : char { Header, Footer, Detail };
    struct PageRecord {
        QByteArray bytes;     // empty while the page is open: it is in m_scratch
        bool sealed = false;  // compressed
    };

    void startPage(const FieldSource& source);
    void seal();
    void record(BandOf which, int originX, int originY, const FieldSource& source);
    const Band& band(BandOf which) const;
    // Adds the band's items at the origin, their recorded texts read from `at` on.
    void expand(const Band& band, int originX, int originY, const char*& at, const char* end,
                Page& page) const;

    ReportLayout m_layout;
    std::vector<PageRecord> m_pages;
    QByteArray m_scratch;  // the record of the page being filled
    bool m_open = false;
    int m_x = 0, m_y = 0;  // where the next band goes, in the body
    int m_rowHeight = 0;   // the tallest band of the current row
};

}  // namespace vx::print
