// At a Glance inside the real frame: Browse > "At a Glance" opens it on a thread of its
// own over the frame's files, and its Alt letter is one no other item of the Browse menu
// claims.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <set>

#include "app/real_frame.h"
#include "data/field_ids.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "support/qt_test_registry.h"

using namespace vx;
using vx::test::RealFrame;

// Checks the menu item from two sides, each test on a RealFrame of its own. One stores contacts,
// triggers the item and polls the frame's threads until the window is up and has counted; the
// other opens nothing and only reads the texts of the Browse menu.
class FrameGlanceTest : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheBrowseMenuOverTheFramesFiles() {
        RealFrame h;
        auto& c = h.ctx.data->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        for (std::int64_t pid : {1, 2, 3}) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            // Contacts 1 and 2 get ANN and 3 gets BOB, so the table checked below has two rows,
            // and the count of 2 in its first row is ANN's.
            c.buffer.setText(data::con::USER1, pid == 3 ? "BOB" : "ANN");
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        c.rm.close();
        QVERIFY(h.customersOnTheSplashThread());

        h.frame->menuItem("?BROWSEATAGLANCE")->trigger();
        QPointer<ui::Window> glance;
        QTRY_VERIFY([&] {
            for (int id : h.frame->threads().threadIds())
                if (ui::Window* w = h.topOf(id); w && w->objectName() == "AtAGlance") glance = w;
            return glance != nullptr;
        }());
        QTRY_VERIFY(glance && glance->control<QLabel>("?STATUS")->text().startsWith("Counted"));
        QPointer<QTableWidget> sales = glance->findChild<QTableWidget*>("?FIGURES:4");
        QVERIFY(sales);
        QCOMPARE(sales->rowCount(), 2);
        QVERIFY(sales->item(0, 1));
        QCOMPARE(sales->item(0, 1)->text(), QString("2"));
    }

    void itsAltLetterIsTheBrowseMenusOwn() {
        RealFrame h;
        QMenu* browse = nullptr;
        for (QAction* a : h.frame->menuBar()->actions())
            if (a->menu() && a->text().remove('&') == "Browse") browse = a->menu();
        QVERIFY(browse);
        // A multiset keeps repeats, so two items with the same letter show up as a count of 2; a
        // plain set would hide the clash.
        std::multiset<QChar> letters;
        for (QAction* a : browse->actions()) {
            const QString t = a->text();
            const int at = t.indexOf('&');
            // A doubled ampersand is a literal one in Qt menu texts and an ampersand at the end
            // has no letter, so neither counts. Lower case makes &G and &g the same key.
            if (at >= 0 && at + 1 < t.size() && t[at + 1] != '&')
                letters.insert(t[at + 1].toLower());
        }
        QVERIFY(letters.count('g') == 1);
        for (QChar l : letters) QCOMPARE(int(letters.count(l)), 1);
    }
};

VX_QT_TEST(FrameGlanceTest);

#include "frame_glance_test.moc"
