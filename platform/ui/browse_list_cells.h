#pragma once
// The painter of a browse list's cells: each cell's background and highlight as the
// style draws them, then its text moved in from the aligned edge by the column's
// indent, cut with an ellipsis only when it does not fit.
//
// Design: the cell texts are most of what a page change redraws, and shaping a text
// costs more than drawing its glyphs. Most cell texts are plain Latin letters, digits
// and punctuation, which the shaper only maps to glyphs one for one and places by their
// kerned advances: such a text is placed from a table of the font's glyphs (looked up
// once per letter) and the font's own kerning, and drawn as a glyph run. The table is
// used only for a font where it places a set of probe texts (kerning pairs, ligature
// candidates) exactly where the shaper does; any other text, or any other font, is
// shaped in full. Either way a text is made once and kept, found again by the text
// itself: a page drawn again (a move of the highlight, an expose), and every value that
// comes again on the next page (a state, a category, a salesman, a date), is drawn from
// the glyphs it was made into. A cell that shows neither highlight, focus nor hover is
// not handed to the style: it draws nothing there.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QMargins>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <array>
#include <memory>
#include <vector>

namespace vx::ui {

class BrowseCells : public QStyledItemDelegate {
public:
    // `indents`: pixels per column the text keeps from its aligned edge (0: the style's
    // text margin).
    // `glyphTable`: false shapes every text in full (the reference the table is
    // checked against).
    BrowseCells(std::vector<int> indents, QObject* parent, bool glyphTable = true);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Texts kept shaped at most, in each of the two generations: enough for a page of a
    // maximised list to be found again whole; a kept 30-letter text holds some 2 kB.
    static constexpr int kKeptTexts = 1024;

    // Whether the glyph table placed the texts of the last font painted (for tests).
    bool usesGlyphTable() const { return m_table && m_table->usable; }

private:
    struct Table;
    // A text made for the list's font on the device it is drawn on: shaped in full
    // (`layout`), or placed from the glyph table (`run`, a glyph a character: its
    // positions are the cursor positions).
    struct Shaped {
        Shaped(const QString& text, const QFont& deviceFont);
        // `advances`: room to work in.
        Shaped(const Table& table, const QList<quint32>& glyphs, std::vector<QPointF>& advances);
        std::unique_ptr<QTextLayout> layout;
        QGlyphRun run;
        qreal ascent = 0;     // of a glyph run
        qreal width = 0;      // natural width; 0 when nothing was laid out
        qreal height = 0;     // the line's, whole pixels
        qreal rawHeight = 0;  // the line's, as laid out
        qreal advance = 0;    // the line's, without the last glyph's overhang
        bool valid = false;
        // The last cut of this text: the width it was cut to and the text shown.
        int elidedFor = -1;
        QString elided;
    };
    // The shaped `text`, shaping it when it is not kept. Kept texts are found in the
    // newer generation, then in the older one (and moved up); when the newer one is
    // full it becomes the older one.
    Shaped& shaped(const QString& text, const QFont& font, QPaintDevice* device) const;
    // `text` placed from the glyph table, or null when it must be shaped in full.
    std::shared_ptr<Shaped> fromTable(const QString& text) const;
    // Sets up the glyph table for m_deviceFont, and keeps it only if it places the probe
    // texts as the shaper does.
    void setUpTable() const;
    // `text` (shaped as `full`) cut with an ellipsis to fit `width`.
    QString cut(const Shaped& full, const QString& text, const QStyleOptionViewItem& option,
                const QPaintDevice* device, int width) const;
    // What a cell's text keeps from the cell's edges: the style's text area and the
    // column's indent (the same for every cell of a column at one size and alignment).
    QMargins textMargins(const QStyleOptionViewItem& option, const QModelIndex& index,
                         Qt::Alignment align) const;

    // The glyphs of the plain Latin characters (and the ellipsis) in the list's font, each
    // checked against the shaper when first met, with what its ink reaches past its
    // advance (which a text's natural width takes in when it ends in it).
    static constexpr int kTableChars = 0x180;  // and one slot more, for the ellipsis
    struct Table {
        bool usable = false;
        QRawFont raw;
        QFont font;  // for the device
        int dpiX = 0, dpiY = 0;
        qreal ascent = 0, height = 0, rawHeight = 0;
        enum State : quint8 { Unknown, Plain, Shape };
        std::array<State, kTableChars + 1> state{};
        std::array<quint32, kTableChars + 1> glyph{};
        std::array<qreal, kTableChars + 1> overhang{};
    };
    // The table slot of `c`, or -1 for a character the table does not hold.
    static int slotOf(QChar c);
    bool tableHas(int slot) const;

    const bool m_glyphTable;
    mutable std::shared_ptr<Table> m_table;  // null: every text shaped in full
    mutable std::vector<QPointF> m_advances;
    std::vector<int> m_indents;
    mutable QHash<QString, std::shared_ptr<Shaped>> m_newer, m_older;
    // The font and resolution the kept texts were shaped for.
    mutable QFont m_font;
    mutable QFont m_deviceFont;  // m_font for the device
    mutable int m_dpiX = 0, m_dpiY = 0;
    mutable qreal m_ellipsisWidth = -1;  // the font's own ellipsis; 0: it has none
    struct Box {
        int column;
        QSize size;
        int align;
        QMargins margins;
    };
    mutable std::vector<Box> m_boxes;
    mutable const QStyle* m_boxStyle = nullptr;
};

}  // namespace vx::ui
