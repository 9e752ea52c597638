// The Find window inside the real frame, on data files of its own: Ctrl+F from the
// Customers browse, results as the user types (phones by their digits, folded words,
// a hidden contact marked), the customer form opened by Enter and its change found at
// once, issues searched when ticked, and the contact shown in the Customers browse.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/real_frame.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/window.h"
#include "support/qt_test_registry.h"

using namespace vx;
using vx::test::RealFrame;

namespace {

// Seeds a small database, drives the Find window over it with key events and compares what its
// list shows as plain strings. FindFrame stores the data first and opens the Customers browse
// after that; typeIn then enters a search and rows reads the result back as text. The expected
// lists fix the order of the rows as well as their content, so a change to the seeded people
// touches the expectations in the tests too.
struct Person {
    std::int64_t pid;
    const char* contact;
    const char* company;
    const char* tp2;
    const char* remarks;
    const char* leadcat;
};
// The texts overlap so that one search can hit several people: 555 and 312 occur in the phones of
// 1 and 3, and roof occurs in the remarks of 2 and the companies of 1 and 4. Only contact 3 has a
// LEADCAT, and its rows are the ones expected to end in Hide.
const Person kPeople[] = {
    {1, "Ann Archer", "Whitfield Roofing", "(312) 555-0187", "", ""},
    {2, "Hans Müller", "Müller GmbH", "", "asked about roof tiles", ""},
    {3, "Cleo Cruz", "Cruz Bakery", "312.555.9911", "", "Hide"},
    {4, "Dan Dorsey", "Dorsey Roofers", "", "", ""},
};

// Sends the key to the native window of the focused widget, so it passes through Qt's shortcut
// handling as a real key press does. A failed QVERIFY2 returns from this function only; the
// calling test runs on.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QVERIFY2(QApplication::focusWidget(), "no control has the focus");
    QTest::keyClick(QApplication::focusWidget()->window()->windowHandle(), Qt::Key(key), mods);
}

struct FindFrame : RealFrame {
    ui::Window* customers = nullptr;

    // A failed check in here returns from the constructor, not from the test, and leaves customers
    // null. That is why each test must verify customers before it does anything else.
    FindFrame() {
        auto& c = ctx.data->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        for (const Person& p : kPeople) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, p.pid);
            c.buffer.setText(data::con::CONTACT, p.contact);
            c.buffer.setText(data::con::COMPANY, p.company);
            c.buffer.setText(data::con::TP2, p.tp2);
            c.buffer.setMemo(data::con::REMARKS, p.remarks);
            c.buffer.setText(data::con::LEADCAT, p.leadcat);
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        c.rm.close();
        auto& i = ctx.data->issue();
        i.rm.open();
        QCOMPARE(i.fm.ensureOpen(), data::Outcome::Ok);
        i.buffer.clear();
        i.buffer.setNumber(data::iss::NUM, 1);
        // CONPID is text and ties the issue to PID 4, so a hit on gutter is listed as contact 4
        // under Issue.
        i.buffer.setText(data::iss::CONPID, "4");
        i.buffer.setText(data::iss::DESC, "leaking gutter over the porch");
        QVERIFY(i.fm.file()->add(i.buffer.record()).ok());
        i.rm.close();
        customers = customersOnTheSplashThread();
        frame->activateWindow();
        // Keys need an active window, so a failed activation is reported through the same null
        // pointer as failed seeding.
        if (!QTest::qWaitForWindowActive(frame.get())) customers = nullptr;
    }

    // The rows of the result list: PID, matched field, marker.
    static QStringList rows(ui::Window* find) {
        QStringList out;
        auto* list = find->control<QTableView>("?RESULTS");
        auto* m = list->model();
        // An empty marker adds nothing, not even a space: PID 1 found by its phone reads "1 Phone
        // 2", the hidden PID 3 reads "3 Phone 2 Hide". The 2 belongs to the field's name.
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + " " + m->index(r, 3).data().toString() +
                       (m->index(r, 5).data().toString().isEmpty()
                            ? QString()
                            : " " + m->index(r, 5).data().toString());
        return out;
    }
    // Clears the entry by Backspace over the selection, then types letter by letter, so the window
    // meets each partial text on the way. The tests read the rows right after this returns, so the
    // search has to finish within the key events.
    static void typeIn(ui::Window* find, const QString& text) {
        auto* entry = find->control<QLineEdit>("?FIND");
        entry->setFocus();
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_Backspace);
        QTest::keyClicks(entry, text);
    }
};

}  // namespace

class FrameFindTest : public QObject {
    Q_OBJECT
private slots:
    void findAsTypedAndOpenByEnter() {
        FindFrame h;
        QVERIFY(h.customers);
        // Ctrl+F in the Customers browse opens the Find window, the entry focused.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == h.frame.get());
        press(Qt::Key_F, Qt::ControlModifier);
        ui::Window* find = h.waitFor("Find");
        QVERIFY(find);
        QTRY_COMPARE(QApplication::focusWidget(), find->control<QLineEdit>("?FIND"));
        auto* status = find->control<QLabel>("?STATUS");

        struct Case {
            QString typed;
            QStringList rows;
        } cases[] = {
            {"r", {}},  // one character is not searched yet
            {"(312) 555-0187", {"1 Phone 2"}},
            {"5550187", {"1 Phone 2"}},
            {"555", {"1 Phone 2", "3 Phone 2 Hide"}},  // the hidden contact, marked
            {"muller", {"2 Contact"}},
            {"roof", {"2 Remarks", "4 Company", "1 Company"}},  // a whole word first
            {"hans roof", {"2 Contact"}},
            {"gutter", {}},  // issues only when ticked
        };
        for (const auto& c : cases) {
            h.typeIn(find, c.typed);
            QCOMPARE(h.rows(find), c.rows);
        }
        QCOMPARE(status->text(), QString("Nothing found"));
        // Ticking the box has to search again by itself: gutter is still in the entry from the
        // last case and nothing is retyped.
        find->control<QCheckBox>("?ISSUESWORK")->setChecked(true);
        QCOMPARE(h.rows(find), QStringList{"4 Issue"});

        h.typeIn(find, "bakery");
        QCOMPARE(h.rows(find), QStringList{"3 Company Hide"});
        // Down in the entry moves the list's highlight; Enter opens the highlighted
        // contact's form, as a change.
        h.typeIn(find, "312");
        QCOMPARE(h.rows(find), (QStringList{"1 Phone 2", "3 Phone 2 Hide"}));
        QTest::keyClick(find->control<QLineEdit>("?FIND"), Qt::Key_Down);
        QCOMPARE(find->control<QTableView>("?RESULTS")->currentIndex().row(), 1);
        QCOMPARE(QApplication::focusWidget(), find->control<QLineEdit>("?FIND"));
        // Finds the thread that has Find on top. The form opens on that same thread, so topOf(t)
        // gives the form while it is open and Find again once it closes; 0 stands for not found.
        const int t = [&] {
            for (int id : h.frame->threads().threadIds())
                if (h.topOf(id) == find) return id;
            return 0;
        }();
        QVERIFY(t);
        QTest::keyClick(find->control<QLineEdit>("?FIND"), Qt::Key_Return);
        ui::Window* form = nullptr;
        QTRY_VERIFY((form = h.topOf(t)) && form->objectName() == "UpdCustomer");
        QCOMPARE(form->control<QLineEdit>("?CON:PID")->text(), QString("3"));
        auto* company = form->control<QLineEdit>("?CON:COMPANY");
        company->setFocus();
        company->selectAll();
        QTest::keyClicks(company, "Zephyr Loaves");
        form->control<QPushButton>("?OK")->click();
        QTRY_COMPARE(h.topOf(t), find);
        // Searched again as the form closes; the form's write kept the index in step: the
        // new name is found, the old one not.
        QCOMPARE(h.rows(find), (QStringList{"1 Phone 2", "3 Phone 2 Hide"}));
        h.typeIn(find, "bakery");
        QCOMPARE(h.rows(find), QStringList{});
        QCOMPARE(status->text(), QString("Nothing found"));
        h.typeIn(find, "zephyr");
        QCOMPARE(h.rows(find), QStringList{"3 Company Hide"});
    }

    // Another station's write is found again at once, the highlighted contact kept.
    void followsWhatAnotherStationWrites() {
        FindFrame h;
        QVERIFY(h.customers);
        h.frame->menuItem("?BROWSEFIND")->trigger();
        ui::Window* find = h.waitFor("Find");
        QVERIFY(find);
        h.typeIn(find, "roof");
        QCOMPARE(h.rows(find), (QStringList{"2 Remarks", "4 Company", "1 Company"}));
        auto* list = find->control<QTableView>("?RESULTS");
        list->selectRow(2);

        runtime::ScriptedSink otherSink;
        runtime::ErrorManager otherErrors{&otherSink};
        // A second DataFiles on the same directory, with its own buffers and error manager, plays
        // the other station, so the write does not pass through the frame's own data objects.
        data::DataFiles other(storage::openSqliteDatabase(h.dir.path().toStdString()), otherErrors);
        auto& o = other.contacts();
        o.rm.open();
        o.buffer.setNumber(data::con::PID, 4);
        QCOMPARE(o.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        o.buffer.setText(data::con::COMPANY, "Dorsey Gutters");
        QCOMPARE(o.fm.update(data::ChangedText::Plain), data::Outcome::Ok);
        o.rm.close();

        // Without roof in its new company, contact 4 drops out and contact 1 moves up from row 2
        // to row 1. The check retries because nothing is typed or clicked in Find to start a
        // search; the highlight must follow the contact, not the row number.
        QTRY_COMPARE(h.rows(find), (QStringList{"2 Remarks", "1 Company"}));
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QString("1"));
    }

    void showInTheCustomersBrowse() {
        FindFrame h;
        QVERIFY(h.customers);
        h.frame->menuItem("?BROWSEFIND")->trigger();
        ui::Window* find = h.waitFor("Find");
        QVERIFY(find);
        h.typeIn(find, "dorsey");
        // Contact 4 matches by both name and company, yet is listed once, under Contact.
        QCOMPARE(h.rows(find), QStringList{"4 Contact"});
        find->control<QPushButton>("?SHOW")->click();
        ui::Window* shown = nullptr;
        QTRY_VERIFY((shown = h.window("Customers", h.customers)) != nullptr);
        auto* list = shown->control<QTableView>("?BROWSE:1")->findChild<ui::BrowseList*>();
        QTRY_VERIFY(list->currentRecord() != nullptr);
        QCOMPARE(list->currentRecord()->integer(data::con::PID), std::int64_t(4));
    }
};
VX_QT_TEST(FrameFindTest);

#include "frame_find_test.moc"
