#include "browse_list_cells.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextOption>

namespace vx::ui {

BrowseCells::BrowseCells(std::vector<int> indents, QObject* parent)
    : QStyledItemDelegate(parent), m_indents(std::move(indents)) {}

BrowseCells::Shaped::Shaped(const QString& text, const QFont& deviceFont)
    : layout(text, deviceFont) {
    // Keeps the shaped glyphs past endLayout(), or draw() would shape them again.
    layout.setCacheEnabled(true);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    valid = line.isValid();
    if (valid) {
        width = line.naturalTextWidth();
        height = line.height();
        rawHeight = line.ascent() + line.descent();
        advance = line.horizontalAdvance();
    }
}

BrowseCells::Shaped& BrowseCells::shaped(const QString& text, const QFont& font,
                                         QPaintDevice* device) const {
    // Glyphs are shaped for one font at one resolution; another makes every kept text
    // wrong.
    const int dpiX = device ? device->logicalDpiX() : 0, dpiY = device ? device->logicalDpiY() : 0;
    if (dpiX != m_dpiX || dpiY != m_dpiY || font != m_font) {
        m_newer.clear();
        m_older.clear();
        m_font = font;
        // One font for the device shared by every text: a font made for each would look
        // its font engine up anew each time.
        m_deviceFont = device ? QFont(font, device) : font;
        m_ellipsisWidth = -1;
        m_dpiX = dpiX;
        m_dpiY = dpiY;
    }
    if (auto it = m_newer.constFind(text); it != m_newer.constEnd()) return **it;
    std::shared_ptr<Shaped> s;
    if (auto it = m_older.find(text); it != m_older.end()) {
        s = std::move(*it);
        m_older.erase(it);
    } else {
        s = std::make_shared<Shaped>(text, m_deviceFont);
    }
    if (m_newer.size() >= kKeptTexts) {
        m_older = std::move(m_newer);
        m_newer = {};
    }
    return **m_newer.insert(text, std::move(s));
}

QMargins BrowseCells::textMargins(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  Qt::Alignment align) const {
    const QStyle* style = option.widget->style();
    if (style != m_boxStyle) {
        m_boxes.clear();
        m_boxStyle = style;
    }
    const int column = index.column();
    for (const Box& b : m_boxes)
        if (b.column == column && b.size == option.rect.size() && b.align == int(align))
            return b.margins;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const int indent = column < int(m_indents.size()) ? m_indents[size_t(column)] : 0;
    // A column without an indent keeps the style's text margin, as its own item painting
    // leaves it; an indent stands in for the margin.
    if (indent <= 0) {
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        r.adjust(margin, 0, -margin, 0);
    } else if (align & Qt::AlignRight)
        r.adjust(0, 0, -indent, 0);
    else
        r.adjust(indent, 0, 0, 0);
    const QRect cell = option.rect;
    const QMargins m(r.left() - cell.left(), r.top() - cell.top(), cell.right() - r.right(),
                     cell.bottom() - r.bottom());
    // A handful of columns at a size or two each.
    if (m_boxes.size() >= 64) m_boxes.clear();
    m_boxes.push_back({column, cell.size(), int(align), m});
    return m;
}

QString BrowseCells::cut(const Shaped& full, const QString& text,
                         const QStyleOptionViewItem& option, const QPaintDevice* device,
                         int width) const {
    // The cut QFontMetrics::elidedText() makes, taken from the glyphs already shaped rather
    // than shaping the text again: cluster by cluster while the text and the ellipsis fit.
    // Only where that is sure to give the same cut: a text of one direction in Latin
    // letters without marks, an ellipsis of the font itself, laid out at the resolution
    // the metrics are for.
    bool simple = full.valid && text.size() > 1 && device &&
                  device->logicalDpiX() == option.widget->logicalDpiX();
    for (QChar c : text)
        if (c.unicode() >= 0x0300) simple = false;
    if (simple && m_ellipsisWidth < 0) {
        const QRawFont raw = QRawFont::fromFont(option.font);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(0x2026)));
        m_ellipsisWidth = 0;
        if (glyphs.size() == 1 && glyphs[0] != 0)
            m_ellipsisWidth = QFontMetricsF(option.font, device).horizontalAdvance(QChar(0x2026));
    }
    if (!simple || m_ellipsisWidth <= 0)
        return option.fontMetrics.elidedText(text, Qt::ElideRight, width);
    const QTextLine line = full.layout.lineAt(0);
    const qreal start = line.cursorToX(0);
    // The metrics go by the advances alone, without the overhang the line counts: a
    // text may fit by them, and is then left whole (and clipped).
    if (line.cursorToX(text.size()) - start <= width) return text;
    const qreal available = width - m_ellipsisWidth;
    if (available < 0) return {};
    int pos = 0, next = 0;
    qreal used = 0;
    do {
        pos = next++;
        while (next < text.size() && !full.layout.isValidCursorPosition(next)) ++next;
        used = line.cursorToX(next) - start;
    } while (next < text.size() && used < available);
    return text.left(pos) + QChar(0x2026);
}

void BrowseCells::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (!style) return QStyledItemDelegate::paint(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant alignValue = index.data(Qt::TextAlignmentRole);
    // As the style option takes it: the flags themselves, or their number.
    const Qt::Alignment align = !alignValue.isValid() ? option.displayAlignment
                                : alignValue.userType() == qMetaTypeId<Qt::Alignment>()
                                    ? alignValue.value<Qt::Alignment>()
                                    : Qt::Alignment::fromInt(alignValue.toInt());
    // The background and highlight as the style draws them, with the text left out: a
    // cell with none of them shows the list's own background, which is already there.
    const bool marked = (option.state & (QStyle::State_Selected | QStyle::State_HasFocus |
                                         QStyle::State_MouseOver)) ||
                        (option.features & QStyleOptionViewItem::Alternate) ||
                        index.data(Qt::BackgroundRole).isValid();
    if (marked) {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }
    if (text.isEmpty()) return;
    const QRect r = option.rect.marginsRemoved(textMargins(option, index, align));
    if (r.width() <= 0) return;
    // The colours the style's own item painting takes: an inactive window's highlight is
    // drawn in its inactive colours.
    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const QPen pen = painter->pen();
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    Shaped* s = &shaped(text, option.font, painter->device());
    bool clip = false;
    if (!s->valid || s->width > r.width()) {
        // Too wide: cut to what fits, and clipped to the text area as a cut text always was.
        Shaped& full = *s;
        if (full.elidedFor != r.width()) {
            full.elided = cut(full, text, option, painter->device(), r.width());
            full.elidedFor = r.width();
        }
        // The cut text's own entry may push the full one out; keep a copy of what to draw.
        const QString elided = full.elided;
        s = &shaped(elided, option.font, painter->device());
        clip = true;
    }
    if (s->valid) {
        // A cut text goes where drawText() put it: by its advance, on the line's height as
        // laid out.
        const qreal width = clip ? s->advance : s->width;
        qreal x = r.left();
        if (align & Qt::AlignRight)
            x = r.right() + 1 - width;
        else if (align & Qt::AlignHCenter)
            x = r.left() + (r.width() - width) / 2;
        const qreal y = r.top() + (r.height() - (clip ? s->rawHeight : s->height)) / 2;
        if (clip) {
            painter->save();
            painter->setClipRect(r, Qt::IntersectClip);
        }
        s->layout.draw(painter, QPointF(x, y));
        if (clip) painter->restore();
    }
    painter->setPen(pen);
}

}  // namespace vx::ui
