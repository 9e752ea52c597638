// The cell painter keeps texts shaped between paints: whatever changed since the last
// paint (a value, the font, a column's width, more texts than it keeps), the list must
// look exactly as a list painted for the first time with the same content. Texts it
// places from its glyph table must look exactly as the same texts shaped in full.

#include "platform/ui/browse_list_cells.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

#include "support/qt_test_registry.h"

using namespace vx::ui;

namespace {

// A list as the browses build it: rows selected whole, no grid, no wrapping; a left
// column with the style's margin, a right-aligned one with an indent.
struct List {
    QStandardItemModel model{4, 2};
    QTableView view;
    BrowseCells* cells;
    explicit List(const QFont& font = QFont(), bool glyphTable = true) {
        view.setFont(font);
        view.setModel(&model);
        cells = new BrowseCells({0, 3}, &view, glyphTable);
        view.setItemDelegate(cells);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setShowGrid(false);
        view.setWordWrap(false);
        view.verticalHeader()->hide();
        view.resize(260, 120);
        view.horizontalHeader()->resizeSection(0, 90);
        view.horizontalHeader()->resizeSection(1, 120);
        for (int r = 0; r < 4; ++r) {
            model.setData(model.index(r, 1), QVariant::fromValue(Qt::Alignment(Qt::AlignRight)),
                          Qt::TextAlignmentRole);
        }
        fill(0);
        view.selectRow(1);
    }
    void fill(int from) {
        for (int r = 0; r < 4; ++r) {
            model.setData(model.index(r, 0),
                          QStringLiteral("Contact %1 of a long company name").arg(from + r));
            model.setData(model.index(r, 1), QString::number(1000 * (from + r)));
        }
    }
    void show(const QStringList& texts) {
        for (int i = 0; i < 8; ++i)
            model.setData(model.index(i / 2, i % 2), i < texts.size() ? texts[i] : QString());
    }
    QImage picture() {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        return image;
    }
};

}  // namespace

class BrowseListCellsTest : public QObject {
    Q_OBJECT
private slots:
    void keptTextsNeverShowWhatChanged_data() {
        QTest::addColumn<std::function<void(List&)>>("change");
        QTest::newRow("other values on the same rows") << std::function([](List& l) { l.fill(7); });
        QTest::newRow("another font") << std::function([](List& l) {
            QFont f = l.view.font();
            f.setPointSize(f.pointSize() + 3);
            l.view.setFont(f);
        });
        QTest::newRow("a narrower column cuts its texts elsewhere")
            << std::function([](List& l) { l.view.horizontalHeader()->resizeSection(0, 60); });
        QTest::newRow("more texts than are kept, then the first ones again")
            << std::function([](List& l) {
                   for (int i = 0; i < 2 * BrowseCells::kKeptTexts + 8; i += 8) {
                       l.fill(i);
                       l.picture();
                   }
                   l.fill(0);
               });
    }
    void keptTextsNeverShowWhatChanged() {
        QFETCH(std::function<void(List&)>, change);
        List painted;
        const QImage before = painted.picture();  // keeps the first texts
        change(painted);

        // The same content, painted once by a painter that keeps nothing yet.
        List fresh(painted.view.font());
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c)
                fresh.model.setData(fresh.model.index(r, c), painted.model.index(r, c).data());
        fresh.view.horizontalHeader()->resizeSection(
            0, painted.view.horizontalHeader()->sectionSize(0));
        const QImage after = painted.picture();
        QCOMPARE(after, fresh.picture());
        // The last case ends on the first texts; every other one shows something new.
        if (QByteArray(QTest::currentDataTag()).startsWith("more texts"))
            QCOMPARE(after, before);
        else
            QVERIFY(after != before);
    }

    // Each font's texts: plain Latin ones (kerning pairs, accents, ligature candidates,
    // texts cut with an ellipsis in either column) and ones the table must leave to the
    // shaper (another script, combining marks, spaces at an end).
    void glyphTableLooksAsShaping_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("table");  // whether the font must be drawn from the table
        auto font = [](const char* family, qreal points, bool bold = false) {
            QFont f(QString::fromLatin1(family));
            f.setPointSizeF(points);
            f.setBold(bold);
            return f;
        };
        // The browses' font: its table must be in use, or the list shapes every text.
        QTest::newRow("Liberation Sans 8") << font("Liberation Sans", 8) << true;
        QTest::newRow("Liberation Sans 9 bold") << font("Liberation Sans", 9, true) << false;
        QTest::newRow("Liberation Sans 12") << font("Liberation Sans", 12) << false;
        QTest::newRow("DejaVu Sans 9 (joins ffi)") << font("DejaVu Sans", 9) << false;
        QFont underlined = font("Liberation Sans", 8);
        underlined.setUnderline(true);
        QTest::newRow("underlined") << underlined << false;
    }
    void glyphTableLooksAsShaping() {
        QFETCH(QFont, font);
        QFETCH(bool, table);
        if (QFontInfo(font).family() != font.family()) QSKIP("the font is not installed");
        const QStringList pages[] = {
            {"AVAWAY Tea To Wa", "1,250.00", "Torres, Valdez & Sons", "(555) 123-4567",
             "V\u00e9ronique \u00c5ngstr\u00f6m", "12/31/2026", "office ffi fl", "L'Tavy"},
            {"Karl Tobias Wyatt of Fairway Lane", "123456789012345678901234", "P.O. Box 7",
             "\u041c\u043e\u0441\u043a\u0432\u0430", "Cafe\u0301 ", " lead", "x\u2026",
             "\u05e9\u05dc\u05d5\u05dd"},
        };
        List ours(font), shaped(font, false);
        for (const QStringList& page : pages) {
            ours.show(page);
            shaped.show(page);
            QCOMPARE(ours.picture(), shaped.picture());
        }
        QCOMPARE(shaped.cells->usesGlyphTable(), false);
        if (table) QVERIFY(ours.cells->usesGlyphTable());
    }
};

VX_QT_TEST(BrowseListCellsTest);
#include "browse_list_cells_test.moc"
