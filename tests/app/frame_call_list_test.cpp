// The call list inside the real frame, on data files of its own, driven by keys through
// the active window: opened from Browse > "Call List" at the list's first contact and
// from the Customers browse's "Recall Date" tab at the highlighted contact; its buttons,
// the customer form on its thread and back, what the file holds afterwards, and another
// station's change answered "Record Was Not Updated" in a real message box.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/real_frame.h"
#include "data/field_ids.h"
#include "platform/runtime/picture.h"
#include "platform/storage/database.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/message_box_sink.h"
#include "platform/ui/text_viewer.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "support/qt_test_registry.h"

using namespace vx;
using vx::test::RealFrame;

namespace {

constexpr runtime::DayNumber kToday = 739000;  // RealFrame's clock

struct Due {
    std::int64_t pid;
    const char* contact;
    runtime::DayNumber rcdate;
};
// Due in this order: 1, 2, 3, 5; 4 is not due yet.
const Due kContacts[] = {{1, "Ann Archer", kToday - 3},
                         {2, "Ben Boyd", kToday - 2},
                         {3, "Cleo Cruz", kToday - 1},
                         {4, "Dan Dorsey", kToday + 4},
                         {5, "Eve Ellis", kToday}};

QString dated(const std::string& note) {
    static const runtime::Picture d2 = runtime::Picture::literal("@d2");
    return QString::fromStdString(d2.format(runtime::Value(std::int64_t(kToday))) + " " + note);
}

// A key as the keyboard sends it: to the active window, through its shortcuts, to the
// control that has the focus.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QVERIFY2(QApplication::focusWidget(), "no control has the focus");
    QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), Qt::Key(key), mods);
}
void alt(int key) { press(key, Qt::AltModifier); }
void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

QString shown(ui::Window* w, const char* label) {
    if (auto* l = w->control<QLabel>(label)) return l->text();
    if (auto* t = w->control<ui::TextViewer>(label)) return t->toPlainText();
    return "?";
}

// The frame open and active with the Customers browse on the splash thread.
struct CallFrame : RealFrame {
    ui::Window* customers = nullptr;
    int browseThread = 0;

    CallFrame() {
        auto& c = ctx.data->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        for (const Due& d : kContacts) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, d.pid);
            c.buffer.setText(data::con::CONTACT, d.contact);
            c.buffer.setText(data::con::COMPANY, std::string(d.contact) + " Supply");
            c.buffer.setDate(data::con::RCDATE, d.rcdate);
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        c.rm.close();
        customers = customersOnTheSplashThread();
        browseThread = frame->splashThread();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get())) customers = nullptr;
    }
    storage::Record record(std::int64_t pid) {
        for (storage::Record& r : stored())
            if (r.integer(data::con::PID) == pid) return r;
        return {};
    }
    // The thread whose top window is the call list, 0 when none is.
    int callListThread() const {
        for (int id : frame->threads().threadIds())
            if (ui::Window* w = topOf(id); w && w->objectName() == "CallList") return id;
        return 0;
    }
};

// Answers every real message box with OK from inside its own event loop, as a user
// would, after running `whileShown` (what happens while the box waits); records titles.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(std::function<void()> whileShown = {})
        : m_whileShown(std::move(whileShown)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible() || box == m_last) continue;
                m_last = box;
                titles.push_back(box->windowTitle());
                texts.push_back(box->text());
                if (m_whileShown) m_whileShown();
                if (QAbstractButton* b = box->button(QMessageBox::Ok)) b->click();
            }
        });
        m_timer.start(10);
    }
    QStringList titles;
    QStringList texts;

private:
    std::function<void()> m_whileShown;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

}  // namespace

class FrameCallListTest : public QObject {
    Q_OBJECT
private slots:
    // Browse > "Call List": the list's first due contact; Called, a note with Enter,
    // Recall in 3 days, Next, Open and Escape from the form, all by keys.
    void fromTheMenuByKeys() {
        CallFrame h;
        QVERIFY(h.customers);
        h.frame->menuItem("?BROWSECALLLIST")->trigger();
        int t = 0;
        QTRY_VERIFY((t = h.callListThread()) != 0);
        QVERIFY(t != h.browseThread);
        ui::Window* calls = h.topOf(t);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == h.frame.get());
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Ann Archer"));
        QCOMPARE(shown(calls, "?CON:COMPANY"), QString("Ann Archer Supply"));
        QCOMPARE(shown(calls, "?CON:RCDATE"), QString("04/21/2024"));
        QTRY_COMPARE(shown(calls, "?PLACE"), QString("1 of 4"));  // Dan is not due yet

        alt(Qt::Key_C);
        QTRY_COMPARE(h.record(1).integer(data::con::LCL), std::int64_t(kToday));
        QTRY_COMPARE(shown(calls, "?CON:LCL"), QString("04/24/2024"));

        alt(Qt::Key_O);  // "N&ote:" puts the focus in the note
        QCOMPARE(QApplication::focusWidget(), calls->control<QLineEdit>("?NOTE"));
        type("no answer");
        press(Qt::Key_Return);
        QTRY_COMPARE(shown(calls, "?CON:REMARKS"), dated("no answer"));
        QCOMPARE(QString::fromStdString(h.record(1).text(data::con::REMARKS)), dated("no answer"));

        auto* days = calls->control<QLineEdit>("?DAYS");
        days->setFocus();
        days->selectAll();
        type("3");
        alt(Qt::Key_R);
        QTRY_COMPARE(h.record(1).integer(data::con::RCDATE), std::int64_t(kToday + 3));
        QTRY_COMPARE(shown(calls, "?CON:RCDATE"), QString("04/27/2024"));
        QCOMPARE(shown(calls, "?PLACE"), QString("3 in the list"));  // Ann is due no more

        alt(Qt::Key_N);
        QTRY_COMPARE(shown(calls, "?CON:CONTACT"), QString("Ben Boyd"));
        QCOMPARE(shown(calls, "?PLACE"), QString("1 of 3"));
        QTest::mouseClick(calls->control<QPushButton>("?NEXT"), Qt::LeftButton);
        QTRY_COMPARE(shown(calls, "?PLACE"), QString("2 of 3"));
        QTest::mouseClick(calls->control<QPushButton>("?PREVIOUS"), Qt::LeftButton);
        QTRY_COMPARE(shown(calls, "?PLACE"), QString("1 of 3"));
        alt(Qt::Key_P);
        ui::Window* form = nullptr;
        QTRY_VERIFY((form = h.topOf(t)) && form->objectName() == "UpdCustomer");
        QCOMPARE(form->control<QLineEdit>("?CON:PID")->text(), QString("2"));
        QVERIFY(!calls->isEnabled());  // the caller takes no input while its form is open
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == h.frame.get());
        press(Qt::Key_Escape);
        QTRY_COMPARE(h.topOf(t), calls);
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Ben Boyd"));
        QTRY_VERIFY(calls->isEnabled());

        // What the file holds: contact 1 called, noted and recalled; nobody else touched.
        const storage::Record first = h.record(1);
        QCOMPARE(first.integer(data::con::LCL), std::int64_t(kToday));
        QCOMPARE(first.integer(data::con::RCDATE), std::int64_t(kToday + 3));
        for (std::int64_t pid : {2, 3, 4, 5}) {
            const storage::Record r = h.record(pid);
            QCOMPARE(r.integer(data::con::LCL), std::int64_t(0));
            QCOMPARE(r.text(data::con::REMARKS), std::string());
            QCOMPARE(r.integer(data::con::RCDATE), std::int64_t(kContacts[pid - 1].rcdate));
        }
    }

    // The "Recall Date" tab's "Call &List" starts at the highlighted contact. Another
    // station changes the next contact while it is shown, and "Called" is pressed before
    // the list has seen it: "Called" answers "Record Was Not Updated" in a real message box, asked
    // with no lock held, shows their version and writes nothing of ours; the browse is back when
    // the call list closes.
    void fromTheRecallTabWithAnotherStationsChange() {
        CallFrame h;
        QVERIFY(h.customers);
        ui::MessageBoxSink boxes(h.frame.get());
        h.ctx.errors.setSink(&boxes);
        auto* sheet = h.customers->control<QTabWidget>("?CURRENTTAB");
        for (int i = 0; i < sheet->count(); ++i)
            if (sheet->tabText(i) == "Recall Date") sheet->setCurrentIndex(i);
        QCOMPARE(sheet->tabText(sheet->currentIndex()), QString("Recall Date"));
        auto* list = h.customers->control<QTableView>("?BROWSE:1")->findChild<ui::BrowseList*>();
        int row = -1;
        for (int i = 0; i < int(list->model().rows().size()); ++i)
            if (list->model().rows()[size_t(i)].integer(data::con::PID) == 3) row = i;
        QVERIFY(row >= 0);
        list->setCurrentRow(row);
        h.customers->control<QTableView>("?BROWSE:1")->setFocus();
        alt(Qt::Key_L);
        ui::Window* calls = nullptr;
        QTRY_VERIFY((calls = h.topOf(h.browseThread)) && calls->objectName() == "CallList");
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Cleo Cruz"));
        QTRY_COMPARE(shown(calls, "?PLACE"), QString("3 of 4"));
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == h.frame.get());
        alt(Qt::Key_N);
        QTRY_COMPARE(shown(calls, "?CON:CONTACT"), QString("Eve Ellis"));
        QCOMPARE(shown(calls, "?PLACE"), QString("4 of 4"));

        runtime::ScriptedSink otherSink;
        runtime::ErrorManager otherErrors{&otherSink};
        data::DataFiles other(storage::openSqliteDatabase(h.dir.path().toStdString()), otherErrors);
        auto& o = other.contacts();
        o.rm.open();
        o.buffer.setNumber(data::con::PID, 5);
        QCOMPARE(o.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        o.buffer.setText(data::con::COMPANY, "Theirs");
        QCOMPARE(o.fm.update(data::ChangedText::Plain), data::Outcome::Ok);

        // While the box waits, the other station can still write: no lock is held.
        data::Outcome whileAsked = data::Outcome::Fatal;
        BoxAnswerer answerer([&] {
            o.buffer.setText(data::con::USER1, "Rep9");
            whileAsked = o.fm.update(data::ChangedText::Plain);
        });
        // Pressed before the call list's next look at the file: once it looks, it shows
        // their version and "Called" writes on top of it.
        QPushButton* called = calls->control<QPushButton>("?CALLED");
        QVERIFY(called);
        called->click();
        QTRY_COMPARE(answerer.titles, QStringList{"Record Was Not Updated"});
        QCOMPARE(answerer.texts, QStringList{"This record was changed by another station."});
        QCOMPARE(whileAsked, data::Outcome::Ok);
        o.rm.close();
        QTRY_COMPARE(shown(calls, "?CON:COMPANY"), QString("Theirs"));
        const storage::Record eve = h.record(5);
        QCOMPARE(eve.integer(data::con::LCL), std::int64_t(0));
        QCOMPARE(eve.text(data::con::COMPANY), std::string("Theirs"));
        QCOMPARE(eve.text(data::con::USER1), std::string("Rep9"));
        QCOMPARE(h.record(3).integer(data::con::LCL), std::int64_t(0));
        // Another station brings Dan's recall forward, before everyone's: counted again.
        QCOMPARE(shown(calls, "?PLACE"), QString("4 of 4"));
        o.rm.open();
        o.buffer.setNumber(data::con::PID, 4);
        QCOMPARE(o.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        o.buffer.setDate(data::con::RCDATE, kToday - 5);
        QCOMPARE(o.fm.update(data::ChangedText::Plain), data::Outcome::Ok);
        o.rm.close();
        QTRY_COMPARE(shown(calls, "?PLACE"), QString("5 of 5"));

        // The keys go to the call list again once the box has gone (the offscreen platform
        // leaves no window active after a box: the window manager's part, done here).
        h.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.frame.get()));
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == h.frame.get());
        QCOMPARE(h.frame->host().subWindowOf(QApplication::focusWidget()),
                 h.frame->host().subWindowOf(calls));
        calls->control<QAbstractButton>("?CLOSE")->setFocus();
        press(Qt::Key_Space);
        QTRY_COMPARE(h.topOf(h.browseThread), h.customers);
    }
};
VX_QT_TEST(FrameCallListTest);

#include "frame_call_list_test.moc"
