// The desktop feel of the real procedures inside the real frame, driven by keys: what
// Ctrl+Tab, Alt letters and Escape do, where the focus goes back to, where child windows
// and message boxes open, how entries show what is typed, and the layout of the windows
// whose tab strips and halves are easy to get wrong.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/open_frame.h"
#include "contacts/customer_form_window.h"
#include "issues/issue_form_window.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/message_box_sink.h"
#include "platform/ui/window_builder.h"
#include "platform/ui/window_host.h"
#include "support/qt_test_registry.h"
#include "transfer/accounting_contact_form_window.h"

using namespace vx;
using vx::test::listOf;
using vx::test::OpenFrame;
using vx::test::press;
using vx::test::RealFrame;

namespace {

QTabWidget* sheetOf(ui::Window* w) { return w->control<QTabWidget>("?CURRENTTAB"); }
QMdiSubWindow* subOf(RealFrame& h, QWidget* w) { return h.frame->host().subWindowOf(w); }
std::string leadCat(RealFrame& h, std::int64_t pid) {
    for (const storage::Record& r : h.stored())
        if (r.integer(data::con::PID) == pid) return r.text(data::con::LEADCAT);
    return "?";
}

}  // namespace

class FrameDesktopTest : public QObject {
    Q_OBJECT
private slots:
    // Ctrl+Tab in the form switches its tabs and never brings the waiting browse in
    // front; a waiting browse brought to the front otherwise hands it back to its form.
    void ctrlTabSwitchesTheFormsTabsAndTheWaitingBrowseStaysBehind() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        QMdiArea* area = h.frame->mdiArea();
        QCOMPARE(area->activeSubWindow(), subOf(h, form));
        QTabWidget* sheet = sheetOf(form);
        QCOMPARE(sheet->currentIndex(), 0);

        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(sheet->tabText(sheet->currentIndex()), QString("Notes"));
        QCOMPARE(area->activeSubWindow(), subOf(h, form));
        press(Qt::Key_Tab, Qt::ControlModifier);  // wraps round
        QCOMPARE(sheet->tabText(sheet->currentIndex()), QString("General"));
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sheet->tabText(sheet->currentIndex()), QString("Notes"));
        QCOMPARE(area->activeSubWindow(), subOf(h, form));

        // The waiting browse activated (a click on it, the area's own window switching).
        area->setActiveSubWindow(subOf(h, h.customers));
        QTRY_COMPARE(area->activeSubWindow(), subOf(h, form));
    }

    // Every way a user reaches the waiting browse with the mouse or the window's menu: a
    // click on its title bar, on its border, on its list, a double click on its title
    // (maximize), its window menu (which offers no "Stay on Top"), and the frame coming
    // back from another window.
    // Each time the form ends up in front, active, and the browse behind it.
    void theWaitingBrowseReachedAnyWayStaysBehindItsForm_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"title bar", "border", "list", "title double click", "stay on top",
                                "frame reactivated then list"})
            QTest::newRow(how) << QString(how);
    }
    void theWaitingBrowseReachedAnyWayStaysBehindItsForm() {
        QFETCH(QString, how);
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        QMdiArea* area = h.frame->mdiArea();
        QMdiSubWindow* browse = subOf(h, h.customers);
        QMdiSubWindow* own = subOf(h, form);
        QVERIFY(browse && own);
        QTRY_COMPARE(area->activeSubWindow(), own);
        QTRY_VERIFY(QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget()));
        QWidget* typing = QApplication::focusWidget();
        // Side by side where they overlap, so that a click can reach the browse.
        browse->setGeometry(0, 0, 500, 360);
        own->setGeometry(200, 120, 500, 360);
        const QPoint title(60, browse->style()->pixelMetric(QStyle::PM_TitleBarHeight) / 2);
        QTest::qWait(20);
        if (how == "title bar") {
            QTest::mouseClick(browse, Qt::LeftButton, {}, title);
        } else if (how == "border") {
            QTest::mouseClick(browse, Qt::LeftButton, {}, QPoint(1, 200));
        } else if (how == "list") {
            QWidget* list = listOf(h.customers)->viewport();
            QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 20));
        } else if (how == "title double click") {
            QTest::mouseDClick(browse, Qt::LeftButton, {}, title);
        } else if (how == "stay on top") {
            // Offered, it would keep the browse in front of every other child window.
            for (QAction* a : browse->systemMenu()->actions())
                if (a->isCheckable()) a->trigger();
        } else {
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            h.frame->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(h.frame.get()));
            QTest::mouseClick(listOf(h.customers)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        }
        QTest::qWait(50);
        QTRY_COMPARE(area->activeSubWindow(), own);
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(stack.back(), own);
        QVERIFY(own->isVisible());
        // And the keys go on where the user was typing.
        QTRY_COMPARE(QApplication::focusWidget(), typing);
        if (!browse->isMaximized()) {
            QVERIFY(!(browse->windowFlags() & Qt::WindowStaysOnTopHint) ||
                    (own->windowFlags() & Qt::WindowStaysOnTopHint));
        }
    }

    // Alt+R presses "&Remove from HOT list": the hidden "&Reports" menu claims no letter.
    void altLettersPressTheBrowsesButtons() {
        OpenFrame h;
        QVERIFY(h.customers);
        const std::int64_t pid = listOf(h.customers)
                                     ->findChild<ui::BrowseList*>()
                                     ->currentRecord()
                                     ->integer(data::con::PID);
        press(Qt::Key_A, Qt::AltModifier);  // the button's click follows a moment later
        QTRY_COMPARE(leadCat(h, pid), std::string("HOT"));
        listOf(h.customers)->setFocus();
        press(Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(leadCat(h, pid), std::string(""));
    }

    // From a child window, F10 opens the first menu and Alt alone highlights it (the bar
    // then has the keys); Alt with a letter is still the window's.
    void f10AndAltAloneReachTheMenuBar() {
        OpenFrame h;
        QVERIFY(h.customers);
        QMenuBar* bar = h.frame->menuBar();
        QAction* first = nullptr;
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->menu()) {
                first = a;
                break;
            }
        QVERIFY(first);
        // As a keyboard sends it: the Alt key's press carries its own modifier.
        QWindow* to = QApplication::focusWidget()->window()->windowHandle();
        QTest::keyPress(to, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(to, Qt::Key_Alt, Qt::NoModifier);
        QTRY_COMPARE(bar->activeAction(), first);
        QVERIFY(bar->hasFocus());
        QVERIFY(!first->menu()->isVisible());  // highlighted, not opened
        QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_VERIFY(listOf(h.customers)->hasFocus());  // the keys back where they were

        press(Qt::Key_F10);
        QTRY_VERIFY(first->menu()->isVisible());
        QCOMPARE(bar->activeAction(), first);
        QTest::keyClick(first->menu(), Qt::Key_Escape);
        QTRY_VERIFY(!first->menu()->isVisible());
    }

    // Escape in a form is its Exit, with the save question; in a browse it is Exit.
    void escapeLeavesTheFormAskingAndClosesTheBrowse() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        QTest::keyClicks(QApplication::focusWidget(), "7");  // the first entry, edited
        h.sink.clear();
        h.sink.script({runtime::Answer::Cancel});
        press(Qt::Key_Escape);
        QCOMPARE(h.sink.messages().size(), size_t(1));
        QCOMPARE(h.sink.messages()[0].title, std::string("Save Record"));
        QCOMPARE(h.topOf(h.thread), form);  // Cancel: still editing

        h.sink.script({runtime::Answer::No});
        press(Qt::Key_Escape);
        QTRY_COMPARE(h.topOf(h.thread), h.customers);
        QTRY_VERIFY(h.customers->isEnabled());

        listOf(h.customers)->setFocus();
        press(Qt::Key_Escape);
        QTRY_VERIFY(!h.frame->threads().thread(h.thread) || h.topOf(h.thread) != h.customers);
    }

    // The control that called (the Tasks/Issues button, pressed by keys) has the focus
    // again when the issue browse has closed with Escape.
    void focusReturnsToTheControlThatCalled() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        auto* tasks = form->control<QPushButton>("?BUTTON4");
        tasks->setFocus();
        press(Qt::Key_Space);
        ui::Window* issues = h.topOf(h.thread);
        QVERIFY(issues && issues != form);
        QCOMPARE(issues->objectName(), QString("BrwIssue"));
        press(Qt::Key_Escape);
        QTRY_COMPARE(h.topOf(h.thread), form);
        QTRY_COMPARE(QApplication::focusWidget(), tasks);
        QCOMPARE(form->focusWidget(), tasks);
    }

    // A second Customers browse opens cascaded from the first; a centred window opens
    // centred in the area.
    void newChildWindowsCascadeUnlessCentred() {
        OpenFrame h;
        QVERIFY(h.customers);
        QAction* customers = h.frame->menuItem("?BROWSECONTACTS");
        customers->trigger();  // the run's first choice: the splash thread's browse goes
        QTRY_VERIFY(!h.frame->threads().thread(h.thread));
        customers->trigger();
        const QList<QMdiSubWindow*> subs = h.frame->mdiArea()->subWindowList();
        QCOMPARE(subs.size(), 2);
        const QPoint step = subs[1]->pos() - subs[0]->pos();
        QVERIFY2(step.x() >= 16 && step.x() == step.y(),
                 qPrintable(QString("%1,%2").arg(step.x()).arg(step.y())));

        h.frame->menuItem("?BROWSELEADCATAGORY")->trigger();
        QMdiSubWindow* cat = h.frame->mdiArea()->activeSubWindow();
        QCOMPARE(cat->widget()->objectName(), QString("BrwCat"));
        const QPoint off =
            cat->geometry().center() - h.frame->mdiArea()->viewport()->rect().center();
        QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                 qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
    }

    // With two frames open, a question asked from the second frame's browse is that
    // frame's box, centred on the browse's child window (the sink was made for the first
    // frame, as the program makes one sink for the run).
    void aMessageBoxIsCentredOnTheWindowThatAsked() {
        OpenFrame other;
        QVERIFY(other.customers);
        OpenFrame h;
        QVERIFY(h.customers);
        ui::MessageBoxSink boxes(other.frame.get());
        h.ctx.errors.setSink(&boxes);
        int seen = 0;
        QWidget* seenOver = nullptr;
        QRect seenAt;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    ++seen;
                    seenOver = box->parentWidget();
                    seenAt = box->frameGeometry();
                    box->button(QMessageBox::No)->click();
                }
        });
        poll.start(10);
        press(Qt::Key_Delete);  // "Confirm Delete", answered No
        QTRY_COMPARE(seen, 1);
        poll.stop();
        QCOMPARE(seenOver, static_cast<QWidget*>(h.frame.get()));
        QMdiSubWindow* sub = subOf(h, h.customers);
        const QPoint centre = sub->mapToGlobal(sub->rect().center());
        // Within a few pixels: the box settles its own size as it shows.
        const QPoint off = seenAt.center() - centre;
        QVERIFY2(std::abs(off.x()) <= 6 && std::abs(off.y()) <= 6,
                 qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(h.stored().size(), size_t(3));
    }

    // What is typed is shown in its picture as the entry is left; a refused entry that is
    // corrected keeps its font; a text wider than its box opens showing its start.
    void entriesShowWhatIsTypedInTheirPicture() {
        OpenFrame h;
        QVERIFY(h.customers);
        ui::Window* form = h.changeHighlighted();
        QVERIFY(form);
        struct Case {
            const char* entry;
            const char* typed;
            const char* shown;
        };
        for (const Case& k : {Case{"?CON:TP1", "4155551234", "(415) 555-1234"},
                              Case{"?CON:RCDATE", "1/15/2027", "01/15/2027"},
                              Case{"?CON:LCL", "2/3/2026", "02/03/2026"}}) {
            auto* e = form->control<QLineEdit>(k.entry);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, k.typed);
            press(Qt::Key_Tab);
            QCOMPARE(e->text(), QString(k.shown));
        }

        auto* lcl = form->control<QLineEdit>("?CON:LCL");
        const QFont before = lcl->font();
        lcl->setFocus();
        lcl->selectAll();
        QTest::keyClicks(lcl, "13/45/2026");
        press(Qt::Key_Tab);
        QVERIFY(lcl->property("vxRefused").toBool());
        QCOMPARE(lcl->font(), before);
        lcl->setFocus();
        lcl->selectAll();
        QTest::keyClicks(lcl, "1/2/2026");
        press(Qt::Key_Tab);
        QVERIFY(!lcl->property("vxRefused").toBool());
        QCOMPARE(lcl->text(), QString("01/02/2026"));
        QCOMPARE(lcl->font(), before);
        QCOMPARE(lcl->font(), form->control<QLineEdit>("?CON:TP1")->font());
    }

    void aLongTextOpensShowingItsStart() {
        RealFrame h;
        {
            auto& c = h.ctx.data->contacts();
            c.rm.open();
            QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, 1);
            c.buffer.setText(data::con::COMPANY, std::string(30, 'W'));
            c.buffer.setText(data::con::USER2, std::string(30, 'W'));
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
            c.rm.close();
        }
        ui::Window* customers = h.customersOnTheSplashThread();
        QVERIFY(customers);
        QTest::keyClick(listOf(customers), Qt::Key_Return);
        ui::Window* form = h.topOf(h.frame->splashThread());
        QVERIFY(form && form != customers);
        for (const char* label : {"?CON:COMPANY", "?CON:USER2"}) {
            auto* e = form->control<QLineEdit>(label);
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) > e->width(), label);
            QCOMPARE(e->cursorPosition(), 0);
        }
    }

    // The accounting-contact form's five tabs fit their strip; the issue form's contact
    // name stands clear of its "General" tab; the customer form's row puts "C/S/Z:" in
    // the left half and "Cat:" in the right.
    void tabStripsAndHalvesFit() {
        RealFrame h;
        h.frame->open();
        ui::WindowBuilder builder;
        ui::Window* tl = builder.build(transfer::updateTLContWindow());
        h.frame->host().show(tl);
        auto* bar = sheetOf(tl)->tabBar();
        QCOMPARE(bar->count(), 5);
        const int last = bar->count() - 1;
        QVERIFY2(bar->tabRect(last).right() < bar->width(),
                 qPrintable(QString("%1 of %2").arg(bar->tabRect(last).right()).arg(bar->width())));

        ui::Window* issue = builder.build(issues::updateIssueWindow());
        h.frame->host().show(issue);
        QTabBar* strip = sheetOf(issue)->tabBar();
        const QRect general(strip->mapTo(issue, strip->tabRect(0).topLeft()),
                            strip->tabRect(0).size());
        auto* name = issue->control<QLabel>("?CON:CONTACT");
        QVERIFY2(!name->geometry().intersects(general.adjusted(-1, -1, 1, 1)),
                 qPrintable(QString("name at %1, tab to %2")
                                .arg(name->geometry().left())
                                .arg(general.right())));

        ui::Window* cust = builder.build(contacts::updCustomerWindow());
        h.frame->host().show(cust);
        const int half = cust->width() / 2;
        for (const char* left : {"?PROMPT:CSZ", "?CON:CITY", "?CON:STATE", "?CON:ZIP"})
            QVERIFY2(cust->control(left)->geometry().right() < half, left);
        for (const char* right : {"?PROMPT:CAT", "?CAT:DESC"})
            QVERIFY2(cust->control(right)->geometry().left() > half, right);
        for (QWidget* w :
             {static_cast<QWidget*>(tl), static_cast<QWidget*>(issue), static_cast<QWidget*>(cust)})
            h.frame->host().close(w);
    }
};
VX_QT_TEST(FrameDesktopTest);

#include "frame_desktop_test.moc"
