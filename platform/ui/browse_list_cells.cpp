#include "browse_list_cells.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextOption>
#include <algorithm>

namespace vx::ui {

namespace {

// Texts the glyph table must place exactly as the shaper does before a font is drawn
// from it: the kerning pairs of Latin type, the sequences a font may join into one
// glyph, the values a list shows, letters with accents, an ellipsis.
const char16_t* const kProbes[] = {
    u"AV AW AY Av Aw Ay LT LV LW LY L' P, P. T, T. Ta Te To Tr Tu Tw Ty Yo",
    u"V, V. Va Ve Vo W, W. Wa We Wo Y, Y. Ya Ye ff fi fl ffi ffl ft fj",
    u"Torres, Valdez & Sons (555) 123-4567 12/31/2026 P.O. Box 7 $1,250.00",
    u"V\u00e9ronique \u00c5ngstr\u00f6m \u0141\u00f3d\u017a \u017di\u017eek r. y. f,",
    u"Jean-Yves L'Tavy \"Quoted\" [x] {y} a_b 100% #5 @ ~ Fairway\u2026",
};

QTextLine layOut(QTextLayout& layout) {
    // Keeps the shaped glyphs past endLayout(), or draw() would shape them again.
    layout.setCacheEnabled(true);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

}  // namespace

BrowseCells::BrowseCells(std::vector<int> indents, QObject* parent, bool glyphTable)
    : QStyledItemDelegate(parent), m_glyphTable(glyphTable), m_indents(std::move(indents)) {}

BrowseCells::Shaped::Shaped(const QString& text, const QFont& deviceFont)
    : layout(std::make_unique<QTextLayout>(text, deviceFont)) {
    const QTextLine line = layOut(*layout);
    valid = line.isValid();
    if (valid) {
        width = line.naturalTextWidth();
        height = line.height();
        rawHeight = line.ascent() + line.descent();
        advance = line.horizontalAdvance();
    }
}

BrowseCells::Shaped::Shaped(const Table& table, const QList<quint32>& glyphs,
                            std::vector<QPointF>& advances) {
    const int n = int(glyphs.size());
    advances.resize(glyphs.size());
    table.raw.advancesForGlyphIndexes(glyphs.constData(), advances.data(), n,
                                      QRawFont::KernedAdvances);
    QList<QPointF> positions(n);
    qreal x = 0;
    for (int i = 0; i < n; ++i) {
        positions[i] = QPointF(x, 0);
        x += advances[size_t(i)].x();
    }
    run.setRawFont(table.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    ascent = table.ascent;
    height = table.height;
    rawHeight = table.rawHeight;
    advance = x;
    valid = n > 0;
}

int BrowseCells::slotOf(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u <= 0x7e) return u;
    if (u >= 0xa1 && u < kTableChars && u != 0xad) return u;  // not the soft hyphen
    if (u == 0x2026) return kTableChars;
    return -1;
}

bool BrowseCells::tableHas(int slot) const {
    Table& t = *m_table;
    if (t.state[size_t(slot)] == Table::Unknown) {
        // The character alone, shaped: the same glyph of the same font, and the ink
        // that reaches past its advance.
        const QChar c = slot == kTableChars ? QChar(0x2026) : QChar(char16_t(slot));
        QTextLayout one(QString(c), t.font);
        const QTextLine line = layOut(one);
        const QList<QGlyphRun> runs = one.glyphRuns();
        const bool same = line.isValid() && runs.size() == 1 &&
                          runs[0].glyphIndexes().size() == 1 &&
                          runs[0].glyphIndexes()[0] == t.glyph[size_t(slot)] &&
                          t.glyph[size_t(slot)] != 0 && runs[0].rawFont() == t.raw;
        t.state[size_t(slot)] = same ? Table::Plain : Table::Shape;
        if (same) t.overhang[size_t(slot)] = line.naturalTextWidth() - line.horizontalAdvance();
    }
    return t.state[size_t(slot)] == Table::Plain;
}

std::shared_ptr<BrowseCells::Shaped> BrowseCells::fromTable(const QString& text) const {
    if (!m_table || !m_table->usable || text.isEmpty()) return nullptr;
    // Spaces at either end are left out of the natural width by the shaper's own rules.
    if (text.front() == QChar(' ') || text.back() == QChar(' ')) return nullptr;
    QList<quint32> glyphs(text.size());
    int slot = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        slot = slotOf(text[i]);
        if (slot < 0 || !tableHas(slot)) return nullptr;
        glyphs[i] = m_table->glyph[size_t(slot)];
    }
    auto s = std::make_shared<Shaped>(*m_table, glyphs, m_advances);
    s->width = s->advance + m_table->overhang[size_t(slot)];
    return s;
}

void BrowseCells::setUpTable() const {
    m_table.reset();
    if (!m_glyphTable) return;
    const QFont& f = m_deviceFont;
    // Every list of a font shares its table, set up and checked once: each window's
    // first paint would otherwise shape the probes and its letters again. Painting is
    // done on the GUI thread alone.
    static std::vector<std::shared_ptr<Table>>* tables = nullptr;
    if (!tables) {
        tables = new std::vector<std::shared_ptr<Table>>;
        // The raw fonts go with the application, before its font engines do.
        qAddPostRoutine([] {
            delete tables;
            tables = nullptr;
        });
    }
    for (const auto& kept : *tables)
        if (kept->font == f && kept->dpiX == m_dpiX && kept->dpiY == m_dpiY) {
            m_table = kept;
            return;
        }
    if (tables->size() >= 8) tables->erase(tables->begin());
    m_table = tables->emplace_back(std::make_shared<Table>());
    Table& t = *m_table;
    t.font = f;
    t.dpiX = m_dpiX;
    t.dpiY = m_dpiY;
    // A glyph run draws the glyphs alone: no lines through or under them, no spacing
    // or case of the font's own.
    if (f.underline() || f.overline() || f.strikeOut() || f.letterSpacing() != 0 ||
        f.wordSpacing() != 0 || f.capitalization() != QFont::MixedCase)
        return;
    t.raw = QRawFont::fromFont(f);
    if (!t.raw.isValid()) return;
    QString chars;
    for (int slot = 0; slot <= kTableChars; ++slot)
        chars += slot == kTableChars ? QChar(0x2026) : QChar(char16_t(slot));
    std::vector<quint32> glyphs(size_t(chars.size()));
    int count = int(glyphs.size());
    if (!t.raw.glyphIndexesForChars(chars.constData(), chars.size(), glyphs.data(), &count) ||
        count != chars.size())
        return;
    std::copy(glyphs.begin(), glyphs.end(), t.glyph.begin());
    for (int slot = 0; slot < 0x20; ++slot) t.state[size_t(slot)] = Table::Shape;
    t.usable = true;
    bool first = true;
    for (const char16_t* probe : kProbes) {
        const QString text = QString::fromUtf16(probe);
        QTextLayout layout(text, f);
        const QTextLine line = layOut(layout);
        if (first && line.isValid()) {
            t.ascent = line.ascent();
            t.height = line.height();
            t.rawHeight = line.ascent() + line.descent();
            first = false;
        }
        const std::shared_ptr<Shaped> ours = fromTable(text);
        const QList<QGlyphRun> runs = layout.glyphRuns();
        bool same = ours && line.isValid() && runs.size() == 1 &&
                    runs[0].glyphIndexes() == ours->run.glyphIndexes() &&
                    runs[0].positions().size() == ours->run.positions().size() &&
                    line.naturalTextWidth() == ours->width &&
                    line.horizontalAdvance() == ours->advance && line.ascent() == t.ascent &&
                    line.height() == t.height && line.ascent() + line.descent() == t.rawHeight;
        // The shaper's glyphs stand on the baseline, from the line's start.
        for (qsizetype i = 0; same && i < runs[0].positions().size(); ++i)
            same = runs[0].positions()[i] == ours->run.positions()[i] + QPointF(0, t.ascent);
        if (!same) {
            t.usable = false;
            return;
        }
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
        setUpTable();
    }
    if (auto it = m_newer.constFind(text); it != m_newer.constEnd()) return **it;
    std::shared_ptr<Shaped> s;
    if (auto it = m_older.find(text); it != m_older.end()) {
        s = std::move(*it);
        m_older.erase(it);
    } else if (!(s = fromTable(text))) {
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
    // A text from the glyph table has one glyph, and one cursor position, a character.
    const QTextLine line = full.layout ? full.layout->lineAt(0) : QTextLine();
    const QList<QPointF> xs = full.layout ? QList<QPointF>() : full.run.positions();
    auto cursorX = [&](int i) {
        return full.layout ? line.cursorToX(i) : i < xs.size() ? xs[i].x() : full.advance;
    };
    const qreal start = cursorX(0);
    // The metrics go by the advances alone, without the overhang the line counts: a
    // text may fit by them, and is then left whole (and clipped).
    if (cursorX(int(text.size())) - start <= width) return text;
    const qreal available = width - m_ellipsisWidth;
    if (available < 0) return {};
    int pos = 0, next = 0;
    qreal used = 0;
    do {
        pos = next++;
        while (next < text.size() && full.layout && !full.layout->isValidCursorPosition(next))
            ++next;
        used = cursorX(next) - start;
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
    // The pen is set (and put back) only where it is not already of the text's colour.
    const QColor colour =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QPen pen = painter->pen();
    const bool newPen = pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
                        pen.color() != colour;
    if (newPen) painter->setPen(colour);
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
        if (s->layout)
            s->layout->draw(painter, QPointF(x, y));
        else
            painter->drawGlyphRun(QPointF(x, y + s->ascent), s->run);
        if (clip) painter->restore();
    }
    if (newPen) painter->setPen(pen);
}

}  // namespace vx::ui
