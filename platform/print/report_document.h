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
// showed (through their pictures). Everything fixed comes from the layout, so a page
// takes a couple of kilobytes; page() lays a page out again as items whenever it is
// painted. The records are held in memory up to a bound, and past it written to a
// temporary file of the document's own, so that a report of a million records holds
// no more memory than one of ten thousand (compressing each page cost a third of a
// run's time). Should that file fail, the records stay in memory.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
// The value of a field by its number in fieldNames(): names resolved once per layout.
using NumberedSource = std::function<runtime::Value(int number)>;

class ReportDocument {
public:
    explicit ReportDocument(ReportLayout layout);

    const ReportLayout& layout() const { return m_layout; }
    // Prints the detail band once with the values `source` gives now.
    void printDetail(const FieldSource& source);
    // The names the layout's fields show, each once; a NumberedSource answers by index.
    const std::vector<std::string>& fieldNames() const { return m_names; }
    void printDetail(const NumberedSource& source);
    // Ends the page being filled; later details start a new one.
    void endPage();
    int pageCount() const { return int(m_pages.size()); }
    // Page `index` (0-based) laid out from its record; an empty page when out of range.
    Page page(int index) const;
    // The bytes the page records hold in memory (without the layout), for the benchmarks.
    std::size_t recordBytes() const;
    // The bytes of page records written to the temporary file.
    std::int64_t spilledBytes() const { return m_spilled; }
    // Records past `bytes` in memory go to the temporary file (the tests' small bound).
    void setMemoryBound(std::size_t bytes) { m_memoryBound = bytes; }
    void clear();

    // What a field shows through a picture; an empty picture shows text as it stands.
    static QString show(const runtime::Value& value, const QString& picture);

private:
    enum class BandOf : char { Header, Footer, Detail };
    struct PageRecord {
        std::int64_t offset = 0;  // in m_memory, or in the file
        std::uint32_t size = 0;
        bool sealed = false;  // false while the page is open: it is in m_scratch
        bool inFile = false;
    };
    // What a band's recorded items need, worked out once: the field's number in m_names
    // (-1 for a page number) and its picture.
    struct Slot {
        int number = -1;
        std::optional<runtime::Picture> picture;
    };

    void startPage(const NumberedSource& source);
    void seal();
    // Places the sealed page `r` past the bound; false (nothing done) without a file.
    bool spill(const QByteArray& bytes, PageRecord& r);
    bool flushSpill();
    void record(BandOf which, int originX, int originY, const NumberedSource& source);
    const Band& band(BandOf which) const;
    std::vector<Slot> slotsOf(const Band& band);
    // Adds the band's items at the origin, their recorded texts read from `at` on.
    void expand(const Band& band, int originX, int originY, const char*& at, const char* end,
                Page& page) const;

    ReportLayout m_layout;
    std::vector<std::string> m_names;
    std::vector<Slot> m_slots[3];  // by BandOf
    std::vector<PageRecord> m_pages;
    QByteArray m_scratch;  // the record of the page being filled
    std::string m_memory;  // the sealed records kept in memory
    std::size_t m_memoryBound = std::size_t(8) << 20;
    // The records past the bound: the file, the bytes written to it, and those waiting to
    // be (written in large pieces; a page read from them is read from here).
    mutable std::unique_ptr<QTemporaryFile> m_file;
    std::string m_pending;
    std::int64_t m_written = 0;
    std::int64_t m_spilled = 0;
    bool m_spillFailed = false;
    bool m_open = false;
    int m_x = 0, m_y = 0;  // where the next band goes, in the body
    int m_rowHeight = 0;   // the tallest band of the current row
};

}  // namespace vx::print
