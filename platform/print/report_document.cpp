#include "platform/print/report_document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vx::print {

namespace {

// The items whose text comes from the record rather than the layout.
bool recorded(ItemKind kind) { return kind == ItemKind::Field || kind == ItemKind::PageNumber; }

void putInt(QByteArray& out, std::int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

std::int32_t takeInt(const char*& at, const char* end) {
    std::int32_t v = 0;
    if (end - at >= 4) std::memcpy(&v, at, 4);
    at = std::min(at + 4, end);
    return v;
}

// A length in 7-bit groups: most texts of a report take one byte for it.
void putLength(QByteArray& out, std::uint32_t n) {
    while (n >= 0x80) {
        out.append(char(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.append(char(n));
}

std::uint32_t takeLength(const char*& at, const char* end) {
    std::uint32_t n = 0;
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

ReportDocument::ReportDocument(ReportLayout layout) : m_layout(std::move(layout)) {}

void ReportDocument::clear() {
    m_pages.clear();
    m_scratch.clear();
    m_open = false;
}

QString ReportDocument::show(const runtime::Value& value, const QString& picture) {
    const auto p = runtime::Picture::fromText(picture.toStdString());
    return QString::fromStdString(runtime::displayText(value, p ? &*p : nullptr));
}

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
    // Fastest level: a page seals in microseconds and still shrinks to about a third.
    // The page was built in the one scratch buffer, so that the only block a page
    // leaves on the heap is its record, not the holes of a buffer grown and freed.
    r.bytes = qCompress(m_scratch, 1);
    r.bytes.squeeze();
    r.sealed = true;
    m_scratch.clear();  // keeps its capacity for the next page
}

void ReportDocument::endPage() {
    seal();
    m_open = false;
}

void ReportDocument::startPage(const FieldSource& source) {
    seal();
    m_pages.emplace_back();
    m_open = true;
    m_x = m_y = m_rowHeight = 0;
    if (m_layout.header) record(BandOf::Header, m_layout.header->x, m_layout.header->y, source);
    if (m_layout.footer) record(BandOf::Footer, m_layout.footer->x, m_layout.footer->y, source);
}

void ReportDocument::printDetail(const FieldSource& source) {
    const Band& detail = m_layout.detail;
    const int w = detail.x + detail.w, h = detail.y + detail.h;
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

void ReportDocument::record(BandOf which, int originX, int originY, const FieldSource& source) {
    QByteArray& out = m_scratch;
    out.append(char(which));
    putInt(out, originX);
    putInt(out, originY);
    const int pageNumber = int(m_pages.size());
    for (const ReportItem& item : band(which).items) {
        if (!recorded(item.kind)) continue;
        const QString text = item.kind == ItemKind::Field
                                 ? show(source(item.text.toStdString()), item.picture)
                                 : show(runtime::Value(pageNumber), item.picture);
        const QByteArray utf8 = text.toUtf8();
        putLength(out, std::uint32_t(utf8.size()));
        out.append(utf8);
    }
}

Page ReportDocument::page(int index) const {
    Page page;
    if (index < 0 || index >= pageCount()) return page;
    const PageRecord& r = m_pages[size_t(index)];
    const QByteArray bytes = r.sealed ? qUncompress(r.bytes) : m_scratch;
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

std::size_t ReportDocument::recordBytes() const {
    std::size_t n = 0;
    for (const PageRecord& r : m_pages) n += size_t(r.bytes.capacity()) + sizeof(PageRecord);
    return n + size_t(m_scratch.capacity());
}

}  // namespace vx::print
