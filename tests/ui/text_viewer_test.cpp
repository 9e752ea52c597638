// The read-only text viewer: wrapped to its width, its scroll range from the laid-out
// text once the event loop gets to it, back at the top for each new text, painted, and
// copied whole with Ctrl+C.

#include "platform/ui/text_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "support/qt_test_registry.h"

using vx::ui::TextViewer;

class TextViewerTest : public QObject {
    Q_OBJECT
private slots:
    void wrapsScrollsAndStartsEachTextAtTheTop() {
        TextViewer v;
        v.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v.resize(200, 80);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QScrollBar* bar = v.verticalScrollBar();

        // One paragraph far wider than the viewer: wrapped into lines, not cut.
        v.setPlainText(QString("word ").repeated(200).trimmed());
        QTRY_VERIFY(bar->maximum() > 0);
        const int wrapped = bar->maximum();

        // Twice as many lines, one a paragraph, reach further down.
        QStringList lines;
        for (int i = 0; i < 80; ++i) lines << QString("line %1").arg(i);
        v.setPlainText(lines.join('\n'));
        QTRY_VERIFY(bar->maximum() > wrapped);
        // Taller, the same width: the range follows the height alone.
        const int before = bar->maximum();
        v.resize(200, 80 + before);
        QTRY_COMPARE(bar->maximum(), 0);
        v.resize(200, 80);
        QTRY_COMPARE(bar->maximum(), before);
        bar->setValue(bar->maximum());
        QCOMPARE(v.toPlainText(), lines.join('\n'));

        // A new text starts at the top, and a short one leaves nothing to scroll.
        v.setPlainText("short");
        QCOMPARE(bar->value(), 0);
        QTRY_COMPARE(bar->maximum(), 0);
        QCOMPARE(v.toPlainText(), QString("short"));
    }

    void paintsItsTextAndCopiesItWhole() {
        TextViewer v;
        v.resize(200, 80);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const QImage empty = v.viewport()->grab().toImage();
        v.setPlainText("04/24/2024 no answer\n04/25/2024 call back");
        QApplication::processEvents();
        QVERIFY(v.viewport()->grab().toImage() != empty);

        QApplication::clipboard()->clear();
        v.setFocus();
        QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QString("04/24/2024 no answer\n04/25/2024 call back"));
    }
};
VX_QT_TEST(TextViewerTest);

#include "text_viewer_test.moc"
