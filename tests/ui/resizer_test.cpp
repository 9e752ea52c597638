// The proportional resizer: controls follow the window, which never shrinks below its
// designed size.

#include "platform/ui/resizer.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "platform/ui/window_builder.h"
#include "platform/ui/window_host.h"
#include "sample_windows.h"
#include "support/qt_test_registry.h"

using namespace vx::ui;
using namespace vx::ui::test;

namespace {

// Tests the resizer at two levels. Resizer::scale is checked as plain arithmetic on rectangles,
// and built windows are resized and every visible control compared with what scale gives for the
// new size. To compare them, control positions are mapped into window coordinates, because a
// control on a tab page has a position relative to its own parent. Checks after a resize are
// mostly retried while the event loop runs, as layout may settle later. The last tests cover the
// lower size limit, for a window alone and inside an MDI frame.
QRect inWindow(const QWidget* control, const QWidget* window) {
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Every managed control is where the resizer says for the window's current size.
bool allPlaced(const Window& w, QString* wrong) {
    for (const auto& c : w.definition().controls) {
        const QWidget* control = w.control(c.label);
        // A control on a page that is not current is not visible either, so it goes unchecked
        // until its tab is shown.
        if (c.kind == ControlKind::Tab || !control->isVisible()) continue;
        // The expected place is worked out from the designed rectangle, not from the previous one,
        // so rounding cannot pile up over several resizes.
        const QRect want =
            Resizer::scale(w.resizer()->designedRect(control), w.designedSize(), w.size());
        if (inWindow(control, &w) != want) {
            *wrong = c.label;
            return false;
        }
    }
    return true;
}

}  // namespace

class ResizerTest : public QObject {
    Q_OBJECT
private slots:
    void scalingKeepsNeighboursTogether_data() {
        QTest::addColumn<QSize>("to");
        QTest::newRow("same") << QSize(300, 200);
        QTest::newRow("odd factors") << QSize(411, 263);
        QTest::newRow("wider only") << QSize(997, 200);
        QTest::newRow("smaller counts as designed") << QSize(100, 50);
    }
    void scalingKeepsNeighboursTogether() {
        QFETCH(QSize, to);
        const QSize from(300, 200);
        // Horizontally 10 + 33 = 43 and vertically 20 + 17 = 37, the corner where b begins.
        const QRect a(10, 20, 33, 17), b(43, 37, 20, 20);  // b starts where a ends
        const QRect sa = Resizer::scale(a, from, to), sb = Resizer::scale(b, from, to);
        // QRect::right() is the last pixel inside, hence the + 1. With 411 / 300 = 1.37 the shared
        // edge at 43 falls on 58.91, and both rectangles must round it to the same pixel, or a gap
        // or overlap appears.
        QCOMPARE(sa.right() + 1, sb.left());
        QCOMPARE(sa.bottom() + 1, sb.top());
        // Below the designed size the scale stays at 1: 100 x 50 counts as 300 x 200.
        const QSize eff = to.expandedTo(from);
        QVERIFY(qAbs(sa.x() - a.x() * eff.width() / 300.0) <= 0.5);
        // A width lies between two rounded edges, each up to half a pixel off, so it may differ by
        // one pixel; a position only by half.
        QVERIFY(qAbs(sa.width() - a.width() * eff.width() / 300.0) <= 1.0);
        QVERIFY(qAbs(sa.height() - a.height() * eff.height() / 200.0) <= 1.0);
    }

    void controlsFollowTheWindow_data() {
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        QTest::newRow("double") << 2.0 << 2.0;
        QTest::newRow("wider") << 1.7 << 1.0;
        QTest::newRow("taller") << 1.0 << 1.45;
        QTest::newRow("both, uneven") << 1.33 << 1.21;
    }
    void controlsFollowTheWindow() {
        QFETCH(double, fx);
        QFETCH(double, fy);
        for (const auto& def : {listWindow(), everyKindWindow()}) {
            std::unique_ptr<Window> w(WindowBuilder().build(def));
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            const QSize designed = w->designedSize();
            QString wrong;
            QVERIFY2(allPlaced(*w, &wrong), qPrintable(wrong));
            w->resize(int(designed.width() * fx), int(designed.height() * fy));
            QTRY_VERIFY2(allPlaced(*w, &wrong), qPrintable(def.name + ": " + wrong));
            // A control on a tab that is not current follows once its tab is shown.
            w->findChild<QTabWidget*>("?CURRENTTAB")->setCurrentIndex(1);
            // Index 1 brings up "?TAB2" with its text control in the window of every kind. The
            // list window has a single tab, so there the call changes nothing.
            QTRY_VERIFY2(allPlaced(*w, &wrong), qPrintable(def.name + ": " + wrong));
            // And back to the designed size: everything where it was designed.
            w->resize(designed);
            QTRY_VERIFY2(allPlaced(*w, &wrong), qPrintable(def.name + ": " + wrong));
            const ControlDef* sheet = def.control("?CURRENTTAB");
            // The definition is in window units, so toPixels converts it before the comparison.
            QCOMPARE(inWindow(w->control("?CURRENTTAB"), w.get()),
                     w->units().toPixels(QRect(sheet->x, sheet->y, sheet->w, sheet->h)));
        }
    }

    void neverSmallerThanDesigned() {
        std::unique_ptr<Window> w(WindowBuilder().build(listWindow()));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QSize designed = w->designedSize();
        QCOMPARE(w->minimumSize(), designed);
        w->resize(designed * 2);
        // Qt holds resize() to the minimum size at once, so the size can be compared without
        // waiting.
        w->resize(10, 10);
        QCOMPARE(w->size(), designed);
        w->resize(designed.width() * 2, 10);
        // Each side is limited by itself: the width keeps its doubled value while the height goes
        // back to the designed one.
        QCOMPARE(w->size(), QSize(designed.width() * 2, designed.height()));
        QString wrong;
        QTRY_VERIFY2(allPlaced(*w, &wrong), qPrintable(wrong));
    }

    void neverSmallerInsideTheFrame() {
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        frame.resize(1000, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        MdiWindowHost host(area);
        Window* w = WindowBuilder().build(listWindow());
        host.show(w);
        QMdiSubWindow* sub = host.subWindowOf(w);
        QVERIFY(sub);
        QTRY_COMPARE(w->size(), w->designedSize());
        sub->resize(20, 20);
        // Only the frame is resized here, so the limit must hold for the window inside it as well.
        QTRY_VERIFY(w->width() >= w->designedSize().width() &&
                    w->height() >= w->designedSize().height());
        // Starts from the frame size left by the step before, so the window must grow past its
        // designed width.
        sub->resize(sub->size() * 2);
        QString wrong;
        QTRY_VERIFY2(allPlaced(*w, &wrong), qPrintable(wrong));
        QVERIFY(w->width() > w->designedSize().width());
    }
};

VX_QT_TEST(ResizerTest);
#include "resizer_test.moc"
