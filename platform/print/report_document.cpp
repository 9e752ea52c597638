#include "platform/print/report_document.h"

#include <algorithm>

namespace vx::print {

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
    m_open = false;
}

QString ReportDocument::show(const runtime::Value& value, const QString& picture) {
    const auto p = runtime::Picture::fromText(picture.toStdString());
    return QString::fromStdString(runtime::displayText(value, p ? &*p : nullptr));
}

void ReportDocument::startPage(const FieldSource& source) {
    m_pages.emplace_back();
    m_open = true;
    m_x = m_y = m_rowHeight = 0;
    Page& page = m_pages.back();
    if (m_layout.header)
        place(*m_layout.header, m_layout.header->x, m_layout.header->y, page, source);
    if (m_layout.footer)
        place(*m_layout.footer, m_layout.footer->x, m_layout.footer->y, page, source);
}

void ReportDocument::printDetail(const FieldSource& source) {
    const Band& band = m_layout.detail;
    const int w = band.x + band.w, h = band.y + band.h;
    if (m_open && m_x > 0 && m_x + w > m_layout.bodyW) {  // next row
        m_y += m_rowHeight;
        m_x = m_rowHeight = 0;
    }
    // A band that does not fit goes to the next page, unless it is the first of its
    // page (taller than the body): then it prints cut rather than never.
    if (!m_open || (m_y + h > m_layout.bodyH && (m_x > 0 || m_y > 0))) startPage(source);
    place(band, m_layout.bodyX + m_x + band.x, m_layout.bodyY + m_y + band.y, m_pages.back(),
          source);
    m_x += w;
    m_rowHeight = std::max(m_rowHeight, h);
}

void ReportDocument::place(const Band& band, int originX, int originY, Page& page,
                           const FieldSource& source) const {
    const int pageNumber = int(m_pages.size());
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
        switch (item.kind) {
            case ItemKind::Text:
                p.text = item.text;
                break;
            case ItemKind::Field:
                p.text = show(source(item.text.toStdString()), item.picture);
                break;
            case ItemKind::PageNumber:
                p.text = show(runtime::Value(pageNumber), item.picture);
                break;
            case ItemKind::Line:
            case ItemKind::Box:
                break;
        }
        page.items.push_back(std::move(p));
    }
}

}  // namespace vx::print
