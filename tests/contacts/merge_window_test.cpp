// The merge window and the undo list driven through their windows: the contacts side by
// side, a value picked by keyboard, another contact kept, OK and Escape, a join refused;
// Find's several contacts merged; a merge listed and put back, and an undo refused.

#include "contacts/merge_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <set>

#include "contacts/contact_find.h"
#include "contacts/contact_find_window.h"
#include "customer_browse_fixture.h"
#include "data/field_ids.h"
#include "data/merge_contacts.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;

namespace {

// Runs the merge window above a caller on its thread, as Find and the duplicate finder do.
struct Caller {
    ui::Response response = 0;
    // Tells a window that has answered from one still open, which `response` alone would not show.
    // The callback writes through `this`, so the Caller must live until the merge window has
    // closed.
    bool returned = false;
    int thread = 0;

    // Gives the merge window, or null when another window is on top or it does not become active
    // within a second. Tests must check the result before using it. Being active matters because
    // the key presses go to whatever control has the focus.
    ui::Window* open(ContactFixture& f, QStringList pids) {
        thread = f.threads.start([this, &f, pids](ui::Call& call) {
            // The caller's own window is opened first, so the merge window has one below it on the
            // same thread to return to.
            auto* base = new QWidget;
            base->setObjectName("Caller");
            call.open(base);
            openMergeWindow(f.env, call, pids, [this](ui::Response r) {
                response = r;
                returned = true;
            });
        });
        ui::Window* w = f.top(thread);
        return w && w->objectName() == "MergeContacts" && QTest::qWaitForWindowActive(w, 1000)
                   ? w
                   : nullptr;
    }
};

// Adds one issue under the contact. The file is opened and closed around the insert, as this
// fixture does not keep it open for the helper.
void addChildren(ContactFixture& f, std::int64_t pid) {
    auto& i = f.files->issue();
    i.rm.open();
    i.buffer.clear();
    QCOMPARE(i.fm.reserveNumber(), data::Outcome::Ok);
    i.buffer.setText(data::iss::CONPID, std::to_string(pid));
    QCOMPARE(i.fm.insert(), data::Outcome::Ok);
    i.rm.close();
}

void setText(ContactFixture& f, std::int64_t pid, int field, const std::string& text) {
    auto& c = f.files->contacts();
    c.rm.open();
    c.buffer.clear();
    c.buffer.setNumber(data::con::PID, pid);
    // Fetching first loads the contact's other columns, so the update changes one field and keeps
    // the rest. The contact must have been added before.
    QCOMPARE(c.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
    c.buffer.setText(field, text);
    QCOMPARE(c.fm.update(data::ChangedText::Plain), data::Outcome::Ok);
    c.rm.close();
}

std::vector<Contact> people() {
    std::vector<Contact> out;
    // Out of number order on purpose, so a test can tell sorting from the order of entry. Each
    // contact has gaps that another fills: 12 has only a name, 21 only a phone, 30 a name and a
    // company.
    for (std::int64_t pid : {30, 12, 21}) {
        Contact c;
        c.pid = pid;
        c.contact = pid == 21 ? "" : "Ann Lee " + std::to_string(pid);
        c.company = pid == 30 ? "Lee Co" : "";
        c.tp1 = pid == 21 ? "555-0134" : "";
        out.push_back(c);
    }
    return out;
}

void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Without this check a missing focus would pass a null widget to keyClick and end the run
    // instead of failing one test.
    QVERIFY2(QApplication::focusWidget(), "no control has the focus");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
}

// The text as the table shows it. In the merge window a row is a contact column's id, column 1 the
// resulting value, and columns from 2 on the contacts.
QString cell(QTableView* t, int row, int column) {
    return t->model()->index(row, column).data().toString();
}

}  // namespace

class MergeWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;

private slots:
    // Qt Test calls this before each test function and cleanup after it, so each one starts with
    // files and windows of its own.
    void init() { f = std::make_unique<ContactFixture>(); }
    void cleanup() { f.reset(); }

    void everyFieldSideBySideAndTheKeyboardPicks() {
        f->add(people());
        for (std::int64_t pid : {12, 21, 30}) addChildren(*f, pid);
        setText(*f, 12, data::con::REMARKS, "Met at the fair");
        setText(*f, 30, data::con::REMARKS, "Prefers mail");
        Caller c;
        // The numbers come unsorted and one has a blank before it. The window has to read them as
        // 12, 21 and 30.
        ui::Window* w = c.open(*f, {"30", " 12", "21"});
        QVERIFY(w);
        auto* t = w->control<QTableView>("?FIELDS");
        // One row for each contact column, in layout order, which is what lets the checks below
        // use a field id as the row.
        QCOMPARE(t->model()->rowCount(), data::contactsDef().columnCount());
        // In number order, the lowest kept.
        QCOMPARE(t->model()->headerData(2, Qt::Horizontal).toString(), QString("12 (kept)"));
        QCOMPARE(t->model()->headerData(3, Qt::Horizontal).toString(), QString("21"));
        QCOMPARE(t->model()->headerData(4, Qt::Horizontal).toString(), QString("30"));
        QCOMPARE(cell(t, data::con::CONTACT, 1), QString("Ann Lee 12"));
        QCOMPARE(cell(t, data::con::COMPANY, 1), QString("Lee Co"));  // 12 has none
        QCOMPARE(cell(t, data::con::TP1, 1), QString("555-0134"));
        // The join has two lines and the cell shows just the first, with the mark in front and
        // dots for the rest. The full text is checked in the stored contact at the end.
        QCOMPARE(cell(t, data::con::REMARKS, 1), QString("[joined] Met at the fair ..."));

        // Space takes the highlighted contact's value: 30's name instead.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t));
        // Column 4 is contact 30, the third in number order.
        t->setCurrentIndex(t->model()->index(data::con::CONTACT, 4));
        press(Qt::Key_Space);
        QCOMPARE(cell(t, data::con::CONTACT, 1), QString("Ann Lee 30"));
        // Alt+K keeps the contact of the highlighted column: the values proposed from it.
        t->setCurrentIndex(t->model()->index(data::con::TP1, 3));
        press(Qt::Key_K, Qt::AltModifier);
        QTRY_COMPARE(t->model()->headerData(3, Qt::Horizontal).toString(), QString("21 (kept)"));
        // Keeping another contact proposes all values afresh, so the name picked from 30 a moment
        // ago is dropped. Contact 21 has no name, and the first other one in number order is 12's.
        QCOMPARE(cell(t, data::con::CONTACT, 1), QString("Ann Lee 12"));

        // Enter is OK: one contact, 21, with everything of the others.
        t->setFocus();
        press(Qt::Key_Return);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        const auto left = f->stored();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left[0].integer(data::con::PID), std::int64_t(21));
        QCOMPARE(left[0].text(data::con::CONTACT), std::string("Ann Lee 12"));
        QCOMPARE(left[0].text(data::con::COMPANY), std::string("Lee Co"));
        // The remarks are joined in number order, 12 before 30, although 21 is the kept contact
        // and has none.
        QCOMPARE(left[0].text(data::con::REMARKS), std::string("Met at the fair\nPrefers mail"));
        // Each of the three contacts had one issue; contact 21's was in place already and the
        // other two moved.
        for (const auto& issue : f->storedIn(f->files->issue()))
            QCOMPARE(issue.text(data::iss::CONPID), std::string("21"));
    }

    void escapeIsCancelAndWritesNothing() {
        f->add(people());
        Caller c;
        ui::Window* w = c.open(*f, {"12", "30"});
        QVERIFY(w);
        press(Qt::Key_Escape);
        QTRY_VERIFY(c.returned);
        // The callback runs on a cancel too, so a caller gets its answer either way and has to
        // look at the response.
        QCOMPARE(c.response, ui::RespCancelled);
        QCOMPARE(f->stored().size(), size_t(3));
    }

    // Another station's change since the window read the contacts: nothing is written,
    // the window shows the contacts as they are now, and OK then merges those.
    void aChangeElsewhereIsNotOverwritten() {
        f->add(people());
        Caller c;
        ui::Window* w = c.open(*f, {"12", "21"});
        QVERIFY(w);
        auto* t = w->control<QTableView>("?FIELDS");
        // The user's own pick (the kept contact's empty phone) outlives the reading again.
        t->setCurrentIndex(t->model()->index(data::con::TP1, 2));
        // The button takes the value of the highlighted cell, as Space does. The phone proposed
        // was 21's 555-0134; now it is 12's empty one.
        QTest::mouseClick(w->control<QPushButton>("?USE"), Qt::LeftButton);
        QCOMPARE(cell(t, data::con::TP1, 1), QString());
        QProcess station;
        station.start(VX_STATION_TOOL, {"set", f->dir.path(), "21", "CON:CITY", "Ely"});
        QVERIFY(station.waitForFinished(30000));
        QCOMPARE(station.readAllStandardOutput().trimmed(), QByteArray("saved"));
        // Leaves only what OK reports in the sink, so the count of one below is exact.
        f->sink.clear();
        QTest::mouseClick(w->control<QPushButton>("?OK"), Qt::LeftButton);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Record Was Not Updated"));
        // The refusal does not close the window, so the user can look at the new values and press
        // OK again.
        QVERIFY(!c.returned);
        QCOMPARE(f->stored().size(), size_t(3));
        // Contact 12 has no city, so the one just saved for 21 is proposed. It can be here only if
        // the window has read the contacts again.
        QCOMPARE(cell(t, data::con::CITY, 1), QString("Ely"));
        QCOMPARE(cell(t, data::con::TP1, 1), QString());
        QTest::mouseClick(w->control<QPushButton>("?OK"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        // Three contacts less the merged 21 leaves two; 30 was not part of this merge.
        QCOMPARE(f->stored().size(), size_t(2));
        QCOMPARE(f->stored(12).text(data::con::CITY), std::string("Ely"));
        QCOMPARE(f->stored(12).text(data::con::TP1), std::string());
    }

    void aJoinThatDoesNotFitIsRefusedAndNothingWritten() {
        f->add(people());
        const int size = data::contactsDef().field(data::con::REMARKS).maxSize;
        // The 12 characters of "Prefers mail" do not fit in the 5 left, though either text fits
        // alone.
        setText(*f, 12, data::con::REMARKS, std::string(size_t(size) - 5, 'a'));
        setText(*f, 30, data::con::REMARKS, "Prefers mail");
        Caller c;
        ui::Window* w = c.open(*f, {"12", "30"});
        QVERIFY(w);
        // The join is tried as soon as the window opens, so the status names the field before OK
        // is pressed.
        QVERIFY(w->control<QLabel>("?STATUS")->text().contains("REMARKS"));
        f->sink.clear();
        QTest::mouseClick(w->control<QPushButton>("?OK"), Qt::LeftButton);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Merge Not Possible"));
        QVERIFY(!c.returned);
        QCOMPARE(f->stored().size(), size_t(3));
        // Picking one of them instead merges.
        auto* t = w->control<QTableView>("?FIELDS");
        // With two contacts shown, column 2 is 12 and column 3 is 30.
        t->setCurrentIndex(t->model()->index(data::con::REMARKS, 3));
        QTest::mouseClick(w->control<QPushButton>("?USE"), Qt::LeftButton);
        QTest::mouseClick(w->control<QPushButton>("?OK"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(f->stored().size(), size_t(2));
        QCOMPARE(f->stored(12).text(data::con::REMARKS), std::string("Prefers mail"));
    }

    void findMergesTheContactsSelected() {
        f->add(people());
        int thread = 0;
        ui::Window* find = f->start(findContact(f->env), &thread);
        QVERIFY(find);
        // Finds 12 and 30 by their names; 21 has none. The results are waited for below, as the
        // search need not be finished when the last key is sent.
        QTest::keyClicks(find->control<QLineEdit>("?FIND"), "Ann");
        auto* list = find->control<QTableView>("?RESULTS");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        auto* merge = find->control<QPushButton>("?MERGE");
        // Typing leaves at most one contact selected, and a merge needs two.
        QVERIFY(!merge->isEnabled());
        // Ctrl and a click adds the second to the first.
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
        QTRY_VERIFY(merge->isEnabled());
        QTest::mouseClick(merge, Qt::LeftButton);
        ui::Window* w = f->top(thread);
        QVERIFY(w && w->objectName() == "MergeContacts");
        // The two columns in front and one for each contact selected.
        QCOMPARE(w->control<QTableView>("?FIELDS")->model()->columnCount(), 4);
        QTest::mouseClick(w->control<QPushButton>("?OK"), Qt::LeftButton);
        QTRY_COMPARE(f->top(thread), find);
        // Contact 21, which was not found, and the kept one of the two merged.
        QCOMPARE(f->stored().size(), size_t(2));
        QTRY_COMPARE(list->model()->rowCount(), 1);  // searched again
    }

    void aMergeIsListedAndPutBackAndARefusalSaysWhy() {
        f->add(people());
        addChildren(*f, 30);
        std::int64_t first = 0;
        {
            // The first merge is made on the data directly, keeping 12 and taking in 30. The
            // window makes the second, of 12 and 21, so the list has two merges of the same kept
            // contact.
            data::ContactMerge m(*f->files, f->clock);
            std::vector<storage::Record> read;
            QCOMPARE(m.read({12, 30}, read), data::Outcome::Ok);
            storage::Record kept;
            std::string refused;
            QVERIFY(data::mergedValues(read, data::proposeMerge(read, 0), kept, refused));
            QCOMPARE(m.merge(read, kept, &first), data::Outcome::Ok);
        }
        QCOMPARE(first, std::int64_t(1));
        Caller c;
        ui::Window* w0 = c.open(*f, {"12", "21"});
        QVERIFY(w0);
        QTest::mouseClick(w0->control<QPushButton>("?OK"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(f->stored().size(), size_t(1));

        ui::Window* w = f->start(undoMerge(f->env));
        QVERIFY(w);
        auto* t = w->control<QTableView>("?MERGES");
        QCOMPARE(t->model()->rowCount(), 2);
        QCOMPARE(cell(t, 0, 0), QString("2"));  // newest first
        // Column 6 lists the contacts merged away: 21 by the newer merge and 30 by the older.
        QCOMPARE(cell(t, 0, 6), QString("21"));
        QCOMPARE(cell(t, 1, 6), QString("30"));
        // The older one first: contact 12 changed since, by the newer merge.
        t->selectRow(1);
        f->sink.clear();
        // Answers the question asked before an undo. The question is in the sink as well, so the
        // result is taken from the back.
        f->sink.script({runtime::Answer::Yes});
        QTest::mouseClick(w->control<QPushButton>("?UNDO"), Qt::LeftButton);
        QCOMPARE(f->sink.messages().back().title, std::string("Merge Not Undone"));
        QVERIFY(QString::fromStdString(f->sink.messages().back().text).contains("changed since"));
        QCOMPARE(f->stored().size(), size_t(1));
        // The newest, then the older one.
        for (int row : {0, 1}) {
            t->selectRow(row);
            f->sink.clear();
            f->sink.script({runtime::Answer::Yes});
            QTest::mouseClick(w->control<QPushButton>("?UNDO"), Qt::LeftButton);
            QCOMPARE(f->sink.messages().back().title, std::string("Merge Undone"));
            // An undone merge stays in its row with column 7 filled in, so row 1 is still the
            // older merge on the second pass.
            QVERIFY(!cell(t, row, 7).isEmpty());
        }
        QCOMPARE(f->stored().size(), size_t(3));
        QCOMPARE(f->stored(30).text(data::con::COMPANY), std::string("Lee Co"));
        // The issue was under 12 while the merge was in force and is back under its own contact.
        for (const auto& issue : f->storedIn(f->files->issue()))
            QCOMPARE(issue.text(data::iss::CONPID), std::string("30"));
    }

    void eachWindowsLettersAreItsOwn() {
        for (const ui::WindowDefinition& def :
             {mergeContactsWindow(), undoMergeWindow(), findContactWindow()}) {
            // Built from its definition alone, with no thread started and no contacts read: the
            // texts are all this test needs.
            ui::Window* w = f->builder.build(def);
            std::multiset<QChar> letters;
            // Only buttons and labels are looked at. Any other control leaves `text` empty, so no
            // "&" is found and it adds nothing.
            for (QWidget* c : w->findChildren<QWidget*>()) {
                QString text;
                if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
                if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
                const qsizetype at = text.indexOf('&');
                // The letter after the first "&" is the one used with Alt. It is put in lower case
                // because "&Keep" and "un&kept" would answer to the same key; an "&" at the end of
                // a text has no letter and is passed over.
                if (at >= 0 && at + 1 < text.size()) letters.insert(text[at + 1].toLower());
            }
            // The multiset keeps repeats, so a letter used by two controls counts 2 and fails with
            // the window's name and the letter.
            for (QChar l : letters)
                QVERIFY2(letters.count(l) == 1, qPrintable(def.name + ": " + l));
            delete w;
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc makes for it has to be
// included after it.
VX_QT_TEST(MergeWindowTest);
#include "merge_window_test.moc"
