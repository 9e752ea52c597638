/*
 * Builds a report's pages as compact byte records and turns a record back into paintable items on
 * request. printDetail() places each band and opens pages as needed, while record() appends the
 * band's origin and field texts to m_scratch. seal() then moves the finished page to m_memory or,
 * past the bound, through m_pending to the temporary file. page() finds the bytes in whichever of
 * these holds them, and expand() merges them with the layout. Writing and reading both depend on
 * the order of the layout's items, so the layout must not change once pages exist.
 */
#include "platform/print/report_document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vx::print {

namespace {

// The items whose text comes from the record rather than the layout.
bool recorded(ItemKind kind) { return kind == ItemKind::Field || kind == ItemKind::PageNumber; }

// Written in the machine's own byte order; the records are read back by the same document, so no
// fixed order is needed.
void putInt(QByteArray& out, std::int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Too few bytes left give 0 and move `at` to `end`, which lets page()'s loop finish on a record
// that was cut short.
std::int32_t takeInt(const char*& at, const char* end) {
    std::int32_t v = 0;
    if (end - at >= 4) std::memcpy(&v, at, 4);
    at = std::min(at + 4, end);
    return v;
}

// A length in 7-bit groups: most texts of a report take one byte for it.
void putLength(QByteArray& out, std::uint32_t n) {
    // The low seven bits go first, and the high bit says that more follow: 300 becomes 0xAC 0x02,
    // while 127 fits in one byte.
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

std::uint32_t takeLength(const char*& at, const char* end) {
    std::uint32_t n = 0;
    // Five groups are enough for 32 bits, so the shift stops at 28 even if the bytes keep asking
    // for more. 0xAC 0x02 gives 44 + (2 << 7) = 300.
    for (int shift = 0; at < end && shift < 35; shift += 7) {
        const auto b = std::uint8_t(*at++);
        n |= std::uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    return n;
}

}  // namespace

QStringList Page::texts() const {
    QStringList out;
    for (const auto& i : items)
        if (i.kind == ItemKind::Text || i.kind == ItemKind::Field || i.kind == ItemKind::PageNumber)
            out << i.text;
    return out;
}

// Spilled records are written in pieces of this size, not a page at a time.
constexpr std::size_t kSpillPiece = std::size_t(256) << 10;

ReportDocument::ReportDocument(ReportLayout layout) : m_layout(std::move(layout)) {
    if (m_layout.header) m_slots[int(BandOf::Header)] = slotsOf(*m_layout.header);
    if (m_layout.footer) m_slots[int(BandOf::Footer)] = slotsOf(*m_layout.footer);
    m_slots[int(BandOf::Detail)] = slotsOf(m_layout.detail);
}

// Makes one slot for each recorded item, in item order. record() writes the texts in this order
// and expand() reads them back in it. A field used in several bands shares one number, so its name
// stands once in m_names.
std::vector<ReportDocument::Slot> ReportDocument::slotsOf(const Band& band) {
    std::vector<Slot> out;
    for (const ReportItem& item : band.items) {
        if (!recorded(item.kind)) continue;
        Slot slot;
        slot.picture = runtime::Picture::fromText(item.picture.toStdString());
        if (item.kind == ItemKind::Field) {
            const std::string name = item.text.toStdString();
            const auto at = std::find(m_names.begin(), m_names.end(), name);
            // For a new name this is the old size of m_names, the index it gets on the next line.
            // It is taken first because push_back may invalidate `at`.
            slot.number = int(at - m_names.begin());
            if (at == m_names.end()) m_names.push_back(name);
        }
        out.push_back(std::move(slot));
    }
    return out;
}

// Drops the pages and the temporary file but keeps the layout, names, slots and memory bound, so
// the document can be filled again.
void ReportDocument::clear() {
    m_pages.clear();
    m_scratch.clear();
    m_memory = std::string();
    m_file.reset();
    m_pending = std::string();
    m_written = m_spilled = 0;
    m_spillFailed = false;
    m_open = false;
}

QString ReportDocument::show(const runtime::Value& value, const QString& picture) {
    const auto p = runtime::Picture::fromText(picture.toStdString());
    return QString::fromStdString(runtime::displayText(value, p ? &*p : nullptr));
}

// A header or footer may be asked for only if the layout has one; startPage() records those bands
// under the same condition.
const Band& ReportDocument::band(BandOf which) const {
    switch (which) {
        case BandOf::Header:
            return *m_layout.header;
        case BandOf::Footer:
            return *m_layout.footer;
        case BandOf::Detail:
            break;
    }
    return m_layout.detail;
}

void ReportDocument::seal() {
    if (m_pages.empty() || m_pages.back().sealed) return;
    PageRecord& r = m_pages.back();
    r.size = std::uint32_t(m_scratch.size());
    const std::size_t n = size_t(m_scratch.size());
    // Memory comes first, the file second, and memory again if the file fails. A small page may
    // still fit in memory after a larger one was spilled, so pages in memory and in the file can
    // alternate.
    if (m_memory.size() + n <= m_memoryBound || m_spillFailed || !spill(m_scratch, r)) {
        // Capacity doubles, but not beyond the bound unless this page needs it: with an 8 MiB
        // bound and 5 MiB full, it grows to 8 MiB rather than 10.
        if (m_memory.size() + n > m_memory.capacity())
            m_memory.reserve(
                std::max(m_memory.size() + n, std::min(m_memoryBound, 2 * m_memory.capacity())));
        r.offset = std::int64_t(m_memory.size());
        m_memory.append(m_scratch.constData(), n);
    }
    r.sealed = true;
    // Built in the one scratch buffer, which keeps its capacity for the next page.
    m_scratch.resize(0);
}

bool ReportDocument::spill(const QByteArray& bytes, PageRecord& r) {
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>();
        if (!m_file->open()) {
            m_file.reset();
            m_spillFailed = true;
            return false;
        }
    }
    // The offset is the page's final place in the file, even while it waits. With 300,000 bytes
    // written and 2,000 pending it is 302,000, which stays right after the flush.
    r.offset = m_written + std::int64_t(m_pending.size());
    r.inFile = true;
    m_pending.append(bytes.constData(), size_t(bytes.size()));
    m_spilled += bytes.size();
    if (m_pending.size() < kSpillPiece || flushSpill()) return true;
    // The file took no more: what waited for it, this page too, goes back to memory
    // (the pages already in the file stay there).
    m_spillFailed = true;
    const std::int64_t base = std::int64_t(m_memory.size());
    // Walks back from the newest page, this one included. File offsets grow with the page number,
    // so the first one below m_written ends the search; pages held in memory in between are
    // skipped.
    for (auto p = m_pages.rbegin(); p != m_pages.rend(); ++p) {
        if (!p->inFile) continue;
        if (p->offset < m_written) break;
        // With 8,000,000 bytes in memory and 300,000 written, a page at 302,000 moves to
        // 8,002,000, where the append below puts its bytes.
        p->offset = base + (p->offset - m_written);
        p->inFile = false;
    }
    m_memory.append(m_pending);
    m_spilled -= std::int64_t(m_pending.size());
    m_pending = std::string();
    return true;
}

bool ReportDocument::flushSpill() {
    // page() moves the position of the same file when it reads, so each write must seek first. On
    // failure m_written and m_pending stay as they were, and spill() relies on that to take the
    // waiting pages back.
    if (!m_file->seek(m_written)) return false;
    const qint64 n = qint64(m_pending.size());
    if (m_file->write(m_pending.data(), n) != n || !m_file->flush()) return false;
    m_written += n;
    m_pending.clear();  // keeps its capacity for the next piece
    return true;
}

void ReportDocument::endPage() {
    seal();
    m_open = false;
}

// The last page must be sealed before the new record is added, because seal() works on the last
// entry of m_pages. The new entry must exist before the header is recorded, because the page
// number is the count of pages.
void ReportDocument::startPage(const NumberedSource& source) {
    seal();
    m_pages.emplace_back();
    m_open = true;
    m_x = m_y = m_rowHeight = 0;
    if (m_layout.header) record(BandOf::Header, m_layout.header->x, m_layout.header->y, source);
    if (m_layout.footer) record(BandOf::Footer, m_layout.footer->x, m_layout.footer->y, source);
}

void ReportDocument::printDetail(const FieldSource& source) {
    printDetail(NumberedSource([&](int number) { return source(m_names[size_t(number)]); }));
}

// The offsets detail.x and detail.y count as part of the band's size, so they also act as the gap
// between neighbours.
void ReportDocument::printDetail(const NumberedSource& source) {
    const Band& detail = m_layout.detail;
    const int w = detail.x + detail.w, h = detail.y + detail.h;
    // In a body 8000 wide, bands of 4000 go two to a row: the second ends exactly at 8000 and
    // fits, the third wraps. A band wider than the body stays at the row's start, since m_x is 0
    // there.
    if (m_open && m_x > 0 && m_x + w > m_layout.bodyW) {  // next row
        m_y += m_rowHeight;
        m_x = m_rowHeight = 0;
    }
    // A band that does not fit goes to the next page, unless it is the first of its
    // page (taller than the body): then it prints cut rather than never.
    if (!m_open || (m_y + h > m_layout.bodyH && (m_x > 0 || m_y > 0))) startPage(source);
    record(BandOf::Detail, m_layout.bodyX + m_x + detail.x, m_layout.bodyY + m_y + detail.y,
           source);
    m_x += w;
    m_rowHeight = std::max(m_rowHeight, h);
}

// Appends the band's kind in one byte, its origin as two integers, then a length and UTF-8 text
// for each slot. Fixed items are left out, since expand() takes them from the layout.
void ReportDocument::record(BandOf which, int originX, int originY, const NumberedSource& source) {
    QByteArray& out = m_scratch;
    out.append(char(which));
    putInt(out, originX);
    putInt(out, originY);
    const int pageNumber = int(m_pages.size());
    for (const Slot& slot : m_slots[int(which)]) {
        const std::string text = runtime::displayText(
            slot.number >= 0 ? source(slot.number) : runtime::Value(pageNumber),
            slot.picture ? &*slot.picture : nullptr);
        putLength(out, std::uint32_t(text.size()));
        out.append(text.data(), qsizetype(text.size()));
    }
}

Page ReportDocument::page(int index) const {
    Page page;
    if (index < 0 || index >= pageCount()) return page;
    const PageRecord& r = m_pages[size_t(index)];
    // The raw-data cases only point into the document's buffers. That holds because expand()
    // copies the texts out before this call returns.
    QByteArray bytes;
    if (!r.sealed)
        bytes = m_scratch;
    else if (!r.inFile)
        bytes = QByteArray::fromRawData(m_memory.data() + r.offset, qsizetype(r.size));
    else if (r.offset >= m_written)
        bytes =
            QByteArray::fromRawData(m_pending.data() + (r.offset - m_written), qsizetype(r.size));
    else if (m_file->seek(r.offset))
        bytes = m_file->read(qint64(r.size));  // short when the file failed: a part shows
    const char* at = bytes.constData();
    const char* end = at + bytes.size();
    while (at < end) {
        const auto which = BandOf(*at++);
        if (which != BandOf::Detail && which != BandOf::Header && which != BandOf::Footer) break;
        const int x = takeInt(at, end);
        const int y = takeInt(at, end);
        expand(band(which), x, y, at, end, page);
    }
    return page;
}

// `at` is shared with page() and is left just past this band's texts, where the next band's kind
// byte stands.
void ReportDocument::expand(const Band& band, int originX, int originY, const char*& at,
                            const char* end, Page& page) const {
    for (const ReportItem& item : band.items) {
        PageItem p;
        p.kind = item.kind;
        p.rect = QRect(originX + item.x, originY + item.y, item.w, item.h);
        p.font = item.font.value_or(m_layout.defaultFont);
        p.align = item.align;
        p.autoSize = item.autoSize;
        p.wrap = item.wrap;
        p.transparent = item.transparent;
        p.fill = item.fill;
        p.thickness = item.thickness;
        p.image = item.image;  // shared, not copied
        if (item.kind == ItemKind::Text) {
            p.text = item.text;
        } else if (recorded(item.kind)) {
            const std::uint32_t n = std::min<std::uint32_t>(takeLength(at, end), end - at);
            p.text = QString::fromUtf8(at, qsizetype(n));
            at += n;
        }
        page.items.push_back(std::move(p));
    }
}

// Counts capacity rather than use, so space reserved but not yet filled is included.
std::size_t ReportDocument::recordBytes() const {
    return m_pages.capacity() * sizeof(PageRecord) + m_memory.capacity() + m_pending.capacity() +
           size_t(m_scratch.capacity());
}

}  // namespace vx::print
