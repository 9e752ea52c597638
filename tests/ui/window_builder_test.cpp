// Windows built from definitions: labels as object names, kinds, flags, dialog units.

#include "platform/ui/window_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/ui/dialog_units.h"
#include "platform/ui/resizer.h"
#include "sample_windows.h"
#include "support/qt_test_registry.h"

using namespace vx::ui;
using namespace vx::ui::test;

namespace {

// The control's rectangle in the window's coordinates, wherever its parent is.
QRect inWindow(const QWidget* control, const QWidget* window) {
    // Controls on a tab have the tab's page as parent, so pos() would be relative to that page.
    // mapTo() adds up the offsets on the way to `window`, which must be an ancestor of `control`.
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Returns null when the window is not exposed in time, since QVERIFY cannot be used in a function
// that returns a value. Callers check the pointer with QVERIFY before using it. Tests of
// visibility, focus and laid-out positions start here; the others build the window without showing
// it.
std::unique_ptr<Window> shown(const WindowDefinition& def) {
    // build() hands over a raw pointer. Holding it at once deletes the window, and its child
    // widgets with it, on the null return too.
    std::unique_ptr<Window> w(WindowBuilder().build(def));
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    return w;
}

}  // namespace

// Each test builds its own windows from fresh definitions, so no test depends on what another left
// behind. A slot ending in _data supplies the rows for the slot of the same name without the
// ending, which Qt Test runs once per row.
class WindowBuilderTest : public QObject {
    Q_OBJECT
private slots:
    // Different kinds may share a widget class: prompt, display and image are all expected as
    // QLabel, and a tab is the plain QWidget that serves as its page.
    void controlsAreFoundByLabel_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("widgetClass");
        QTest::newRow("box") << "?BOX1"
                             << "QGroupBox";
        QTest::newRow("sheet") << "?CURRENTTAB"
                               << "QTabWidget";
        QTest::newRow("tab") << "?TAB2"
                             << "QWidget";
        QTest::newRow("prompt") << "?PROMPT1"
                                << "QLabel";
        QTest::newRow("entry") << "?CON:CONTACT"
                               << "QLineEdit";
        QTest::newRow("text") << "?CON:REMARKS"
                              << "QPlainTextEdit";
        QTest::newRow("check") << "?CHECK1"
                               << "QCheckBox";
        QTest::newRow("drop-down") << "?CAT:DESC"
                                   << "QComboBox";
        QTest::newRow("display") << "?CON:TP1"
                                 << "QLabel";
        QTest::newRow("image") << "?IMAGE1"
                               << "QLabel";
        QTest::newRow("list") << "?BROWSE:1"
                              << "QTableView";
        QTest::newRow("button") << "?OK"
                                << "QPushButton";
    }
    void controlsAreFoundByLabel() {
        QFETCH(QString, label);
        QFETCH(QString, widgetClass);
        std::unique_ptr<Window> w(WindowBuilder().build(everyKindWindow()));
        auto* found = w->findChild<QWidget*>(label);
        // Must come before the lines below, which dereference `found`; on failure it leaves the
        // test and prints the label.
        QVERIFY2(found, qPrintable(label));
        QCOMPARE(found, w->control(label));
        // The match is on the exact class name. A subclass with its own Q_OBJECT would fail here,
        // even though a cast to the base class would still work.
        QCOMPARE(QString(found->metaObject()->className()), widgetClass);
        // Exactly one widget carries the label.
        QCOMPARE(w->findChildren<QWidget*>(label).size(), 1);
    }

    void everyDefinedControlExists() {
        const auto def = everyKindWindow();
        std::unique_ptr<Window> w(WindowBuilder().build(def));
        QCOMPARE(w->objectName(), QString("EveryKind"));
        QCOMPARE(w->windowTitle(), QString("Every Kind"));
        // Walks the definition rather than a fixed list, so a control added to the sample window
        // is checked without a change here.
        for (const auto& c : def.controls)
            QVERIFY2(w->findChild<QWidget*>(c.label), qPrintable(c.label));
    }

    void flagsComeFromTheDefinition() {
        auto w = shown(everyKindWindow());
        QVERIFY(w);
        // isHidden() reports the control's own state, while isVisible() is true only when its
        // ancestors are shown as well. That is why this test needs a window on screen.
        QVERIFY(w->control("?BUTTON7")->isHidden());
        QVERIFY(w->control("?OK")->isVisible());
        QVERIFY(!w->control("?CHECK1")->isEnabled());
        QVERIFY(w->control("?CON:CONTACT")->isEnabled());
        auto* sheet = w->control<QTabWidget>("?CURRENTTAB");
        // The hidden tab still counts: three tabs with the one at index 2 invisible, so hiding a
        // tab does not shift the indexes of the others.
        QCOMPARE(sheet->count(), 3);
        QVERIFY(!sheet->isTabVisible(2));
        QVERIFY(sheet->isTabVisible(1));
        QCOMPARE(sheet->tabText(1), QString("Notes"));
        QVERIFY(w->control<QLineEdit>("?CON:PID")->isReadOnly());
        QVERIFY(!w->control<QLineEdit>("?CON:CONTACT")->isReadOnly());
        // alignment() is a set of flags that may hold a vertical part too, so the one bit is
        // tested instead of comparing the whole value.
        QVERIFY(w->control<QLineEdit>("?RCLDAYS")->alignment() & Qt::AlignRight);
        QVERIFY(w->control<QPushButton>("?OK")->isDefault());
        QVERIFY(!w->control<QPushButton>("?CANCEL")->isDefault());
        QCOMPARE(w->defaultButton(), w->control<QPushButton>("?OK"));
        QCOMPARE(w->control("?OK")->toolTip(), QString("Save the record"));
        QCOMPARE(w->control("?CON:TP1")->property("vxPicture").toString(),
                 QString("@p(###) ###-####pb"));
        // The lookup is by field, not by label, and is asked in lower case. It answers a list, and
        // comparing the whole list also fails if a second control turns up bound to the same
        // field.
        QCOMPARE(w->controlsBoundTo("con:tp1"), std::vector<QWidget*>{w->control("?CON:TP1")});
        // The prompt's mnemonic leads to the entry after it.
        QCOMPARE(w->control<QLabel>("?PROMPT1")->buddy(), w->control("?CON:CONTACT"));

        std::unique_ptr<Window> list(WindowBuilder().build(listWindow()));
        QCOMPARE(list->control("?BROWSE:1")->statusTip(), QString("Browsing Records"));
    }

    void iconsAndImagesComeFromTheResourceFolder() {
        // The folder is deleted when `dir` goes out of scope, so it has to outlive both builds
        // below.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage picture(16, 16, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels; filling it gives the saved file defined content.
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath("Zelk.png")));
        auto def = everyKindWindow();
        def.icon = "Zelk.png";
        // The index depends on the order of controls in everyKindWindow(). A control inserted
        // before the image there means this number must change too.
        def.controls[11].text = "Zelk.png";  // ?IMAGE1
        std::unique_ptr<Window> w(WindowBuilder(dir.path()).build(def));
        QVERIFY(!w->windowIcon().isNull());
        QVERIFY(!w->control<QLabel>("?IMAGE1")->pixmap().isNull());
        // A file that is not there leaves the window without an icon, not broken.
        std::unique_ptr<Window> bare(WindowBuilder(dir.path()).build(everyKindWindow()));
        QVERIFY(bare->windowIcon().isNull());
        QVERIFY(bare->control<QLabel>("?IMAGE1")->pixmap().isNull());
    }

    void fontOverrides() {
        std::unique_ptr<Window> w(WindowBuilder().build(everyKindWindow()));
        const QFont phone = w->control("?CON:TP1")->font();
        // QFontInfo tells which family is really used, while QFont::family() would only repeat the
        // name that was asked for.
        QCOMPARE(QFontInfo(phone).family(), QString("Liberation Sans"));
        QCOMPARE(phone.pointSizeF(), 12.0);
        QVERIFY(phone.bold());
        // Size and weight only: the family stays the window's.
        const QFont title = w->control("?STRING3")->font();
        QCOMPARE(QFontInfo(title).family(), QFontInfo(w->font()).family());
        QCOMPARE(title.pointSizeF(), 12.0);
        // The button stays at 8 points beside two controls at 12, so an override does not spread
        // to its neighbours.
        QCOMPARE(w->control("?OK")->font().pointSizeF(), 8.0);
    }

    void controlsOnATabBelongToItsPage() {
        std::unique_ptr<Window> w(WindowBuilder().build(everyKindWindow()));
        // The parent decides what a control is shown with: a child of a page disappears when
        // another page is current, a child of the window does not.
        QCOMPARE(w->control("?CON:CONTACT")->parentWidget(), w->control("?TAB:1"));
        QCOMPARE(w->control("?CON:REMARKS")->parentWidget(), w->control("?TAB2"));
        std::unique_ptr<Window> list(WindowBuilder().build(listWindow()));
        // The list lies on the sheet's area but belongs to the window.
        QCOMPARE(list->control("?BROWSE:1")->parentWidget(), list.get());
    }

    void enterPressesTheDefaultButton() {
        auto w = shown(everyKindWindow());
        QVERIFY(w);
        // The spies count from here to the end of the test and are not reset, so an `ok` count
        // still at 1 further down means no further press.
        QSignalSpy ok(w->control<QPushButton>("?OK"), &QPushButton::clicked);
        QSignalSpy cancel(w->control<QPushButton>("?CANCEL"), &QPushButton::clicked);
        auto* entry = w->control("?RCLDAYS");
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(ok.count(), 1);
        // A focused button takes Enter itself.
        w->control("?CANCEL")->setFocus();
        QTest::keyClick(w->control("?CANCEL"), Qt::Key_Return);
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(ok.count(), 1);
        // A disabled default button is not pressed.
        w->control("?OK")->setEnabled(false);
        // Key_Enter is the keypad's key and Key_Return the main one; between them the test covers
        // both.
        QTest::keyClick(entry, Qt::Key_Enter);
        QCOMPARE(ok.count(), 1);
    }

    // The second column is the family the request must resolve to, so these fonts have to be
    // installed where the test runs.
    void fontsAreSubstitutedByFamily_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("installed");
        QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                       << "Liberation Sans";
        QTest::newRow("Arial") << "Arial"
                               << "Liberation Sans";
        QTest::newRow("Courier New") << "Courier New"
                                     << "Liberation Mono";
        QTest::newRow("Century Schoolbook") << "Century Schoolbook"
                                            << "TeX Gyre Schola";
    }
    void fontsAreSubstitutedByFamily() {
        QFETCH(QString, family);
        QFETCH(QString, installed);
        // Goes through toQFont(), while the check below builds a QFont directly. The substitution
        // therefore has to hold for the whole application, not just inside toQFont().
        QCOMPARE(QFontInfo(toQFont(FontSpec{family, 10})).family(), installed);
        // Code that names the family directly gets the same font.
        QCOMPARE(QFontInfo(QFont(family, 10)).family(), installed);
    }

    // The units come from the font, so a window grows with it. In the check for touching edges the
    // first rectangle ends at 3 + 7 = 10, where the second begins; converting a width separately
    // could round to a gap or an overlap.
    void dialogUnitsFollowTheFont() {
        const QFont small = toQFont(FontSpec{"MS Sans Serif", 8});
        const QFont large = toQFont(FontSpec{"MS Sans Serif", 16});
        const DialogUnits a(small), b(large);
        const QFontMetricsF fm(small);
        // A horizontal unit is a quarter of the average letter width, a vertical one an eighth of
        // the font height. If the 52 letters measured 312 pixels, the average would be 6 and the
        // unit 1.5; a height of 16 would give 2.
        QCOMPARE(
            a.unitX(),
            fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52 / 4);
        QCOMPARE(a.unitY(), fm.height() / 8);
        // Twice the point size gives only about twice the width, as font metrics need not scale
        // exactly; hence a range around 2 instead of equality.
        QVERIFY2(b.unitX() / a.unitX() > 1.8 && b.unitX() / a.unitX() < 2.2,
                 qPrintable(QString::number(b.unitX() / a.unitX())));
        QVERIFY(b.unitY() / a.unitY() > 1.8 && b.unitY() / a.unitY() < 2.2);
        // Edges are converted, so touching rectangles still touch.
        QCOMPARE(a.toPixels(QRect(3, 5, 7, 9)).right() + 1, a.toPixels(QRect(10, 5, 7, 9)).left());

        auto def = listWindow();
        std::unique_ptr<Window> w8(WindowBuilder().build(def));
        // `w8` is already built, so changing the definition affects only the second window. `a`
        // and `b` then serve as the expected units for the two.
        def.font.points = 16;
        std::unique_ptr<Window> w16(WindowBuilder().build(def));
        QCOMPARE(w8->designedSize(), a.toPixels(QSize(181, 158)));
        QCOMPARE(w16->designedSize(), b.toPixels(QSize(181, 158)));
        QCOMPARE(w8->size(), w8->designedSize());
        QCOMPARE(w16->control("?CHANGE:2")->geometry(), b.toPixels(QRect(57, 117, 45, 14)));
    }

    void controlsArePlacedInDialogUnits() {
        const auto def = everyKindWindow();
        auto w = shown(def);
        QVERIFY(w);
        const DialogUnits& du = w->units();
        for (const auto& c : def.controls) {
            // A tab's page is placed by the tab widget, not by its own rectangle, and a width of 0
            // stands for natural size, which is checked after the loop.
            if (c.kind == ControlKind::Tab || c.w == 0) continue;
            if (c.parent == "?TAB2") continue;  // not the current tab: not laid out yet
            QCOMPARE(inWindow(w->control(c.label), w.get()),
                     du.toPixels(QRect(c.x, c.y, c.w, c.h)));
        }
        // A control of natural size keeps its size hint.
        QCOMPARE(w->control("?STRING3")->size(), w->control("?STRING3")->sizeHint());
        QCOMPARE(w->control("?STRING3")->pos(), QPoint(du.toPixelsX(150), du.toPixelsY(150)));
        // A control on the second tab is placed in window coordinates once shown.
        w->control<QTabWidget>("?CURRENTTAB")->setCurrentIndex(1);
        // Switching the tab may leave the page's layout to the event loop, so the position is
        // retried instead of compared once.
        QTRY_COMPARE(inWindow(w->control("?CON:REMARKS"), w.get()),
                     du.toPixels(QRect(10, 40, 200, 60)));
    }

    // Tabs sharing one page: the sheet keeps its tabs and switches no page; each tab's
    // controls show with their tab, placed as on a page of their own.
    void aOnePageSheetShowsTheControlsOfItsCurrentTab() {
        WindowDefinition def = everyKindWindow();
        for (ControlDef& c : def.controls)
            if (c.kind == ControlKind::Sheet) c.flags |= OnePage;
        auto w = shown(def);
        QVERIFY(w);
        auto* sheet = w->control<QTabWidget>("?CURRENTTAB");
        QCOMPARE(sheet->count(), 3);
        QCOMPARE(sheet->tabText(1), QString("Notes"));
        QVERIFY(!sheet->isTabVisible(2));
        QWidget* page = sheet->currentWidget();
        // The second tab exists, with its caption, but has no widget of its own: widget(1) is null
        // while the current widget is the shared page.
        QVERIFY(page && !sheet->widget(1));
        QVERIFY(w->control("?CON:CONTACT")->isVisible());
        QVERIFY(!w->control("?CON:REMARKS")->isVisible());
        const DialogUnits& du = w->units();
        QCOMPARE(inWindow(w->control("?CON:CONTACT"), w.get()),
                 du.toPixels(QRect(44, 24, 120, 10)));

        QSignalSpy changed(sheet, &QTabWidget::currentChanged);
        sheet->setCurrentIndex(1);
        // Although no page is switched, currentChanged must still be emitted, exactly once, so
        // code listening for tab changes works with either sort of sheet.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sheet->currentIndex(), 1);
        QCOMPARE(sheet->currentWidget(), page);
        // Visibility is compared at once, so it has to change within setCurrentIndex(); only the
        // position below may wait for the event loop.
        QVERIFY(w->control("?CON:REMARKS")->isVisible());
        QVERIFY(!w->control("?CON:CONTACT")->isVisible());
        QTRY_COMPARE(inWindow(w->control("?CON:REMARKS"), w.get()),
                     du.toPixels(QRect(10, 40, 200, 60)));
        // Resized, a tab's controls follow the window as on any page.
        w->resize(w->designedSize() * 2);
        // Each retry reads w->size() afresh, so the expected rectangle follows the size the window
        // really has, even if that is not exactly double.
        QTRY_COMPARE(
            inWindow(w->control("?CON:REMARKS"), w.get()),
            Resizer::scale(du.toPixels(QRect(10, 40, 200, 60)), w->designedSize(), w->size()));

        sheet->setCurrentIndex(0);
        QVERIFY(w->control("?CON:CONTACT")->isVisible());
        QVERIFY(!w->control("?CON:REMARKS")->isVisible());

        // Focus on a tab's control goes to the next tab's first control, and back to the
        // control that had it there, as between pages of their own.
        w->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // exposure alone is not enough for the checks below.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Serves twice: it puts the focus on a control that is about to be hidden, and it is the
        // control the first tab must give the focus back to at the end.
        w->control("?CON:CONTACT")->setFocus();
        sheet->setCurrentIndex(1);
        QCOMPARE(QApplication::focusWidget(), w->control("?CON:REMARKS"));
        sheet->setCurrentIndex(0);
        QCOMPARE(QApplication::focusWidget(), w->control("?CON:CONTACT"));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file, and it
// has to come after the class.
VX_QT_TEST(WindowBuilderTest);
#include "window_builder_test.moc"
