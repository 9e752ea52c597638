#pragma once
// The painter of a browse list's cells: each cell's background and highlight as the
// style draws them, then its text moved in from the aligned edge by the column's
// indent, cut with an ellipsis only when it does not fit.
//
// Design: the cell texts are most of what a page change redraws, and shaping a text
// costs more than drawing its glyphs. A text is shaped once and kept, found again by
// the text itself: a page drawn again (a move of the highlight, an expose), and every
// value that comes again on the next page (a state, a category, a salesman, a date),
// is drawn from the glyphs it was shaped into. A cell that shows neither highlight,
// focus nor hover is not handed to the style: it draws nothing there.

#include <QFont>
#include <QHash>
#include <QMargins>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace vx::ui {

class BrowseCells : public QStyledItemDelegate {
public:
    // `indents`: pixels per column the text keeps from its aligned edge (0: the style's
    // text margin).
    BrowseCells(std::vector<int> indents, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Texts kept shaped at most, in each of the two generations: enough for a page of a
    // maximised list to be found again whole; a kept 30-letter text holds some 2 kB.
    static constexpr int kKeptTexts = 1024;

private:
    // A text shaped for the list's font on the device it is drawn on (`deviceFont`).
    struct Shaped {
        Shaped(const QString& text, const QFont& deviceFont);
        QTextLayout layout;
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
    // `text` (shaped as `full`) cut with an ellipsis to fit `width`.
    QString cut(const Shaped& full, const QString& text, const QStyleOptionViewItem& option,
                const QPaintDevice* device, int width) const;
    // What a cell's text keeps from the cell's edges: the style's text area and the
    // column's indent (the same for every cell of a column at one size and alignment).
    QMargins textMargins(const QStyleOptionViewItem& option, const QModelIndex& index,
                         Qt::Alignment align) const;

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
