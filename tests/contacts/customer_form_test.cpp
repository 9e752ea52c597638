// The customer form driven through its window: captions by request, the category
// drop-down, the quick buttons and their writes, refused input, the tidied entries, the
// shared history copy, delete without a window, and two Customers browses adding a
// contact each at the same time.

#include "contacts/customer_form.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include "contacts/customer_browse.h"
#include "customer_browse_fixture.h"
#include "platform/runtime/picture.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;
using runtime::Answer;

namespace {

QComboBox* catList(ui::Window* w) { return w->control<QComboBox>("?CAT:DESC"); }

// Gives the text the form's date entries show for a day number, using the picture @d2, so a test
// can compare an entry's text with a computed day.
std::string date2(runtime::DayNumber day) {
    return runtime::Picture::literal("@d2").format(runtime::Value(day));
}

}  // namespace

// Each test drives a real form window over a fresh ContactFixture. The usual path is load() to
// fill the Contacts buffer, open() to run the form on it, clicks and typing on the window, then
// ended() before reading the answer. What was saved is checked through f->stored(), which reads
// the file, and what the user was asked is checked through the messages in f->sink.
class UpdCustomerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    // The thread the last open() started. f->top(m_thread) finds the window now on top of it,
    // which is how a test tells that a form is still open.
    int m_thread = 0;
    // The form's answer, with 0 standing for "not ended yet". That works because the answers
    // checked here, RespCompleted and RespCancelled, both let ended() succeed, so neither is 0.
    ui::Response m_answer = 0;

    // Puts contact `pid` into the Contacts buffer, as the browse does before a change.
    void load(std::int64_t pid) {
        // Fetches by number: the key field is set in a cleared buffer and the fetch fills in the
        // rest. The file is closed again at the end but the buffer keeps the record, and that is
        // what the form opens on. Leaving it open would also upset the tests that expect no users
        // once the form has ended.
        auto& c = f->files->contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        QCOMPARE(c.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        c.rm.close();
    }
    // Calls UpdCustomer on a thread of its own with `request`; returns its window (nullptr
    // when it opened none).
    ui::Window* open(ui::Request request) {
        // Reset before each start, since some tests open a second form. Without this, ended()
        // would see the first form's answer and return at once.
        m_answer = 0;
        // The request goes onto the thread before the call, because the form takes it from there.
        // The answer arrives through the callback, possibly long after open() has returned, so the
        // callback writes to a member and not to a local.
        m_thread = f->threads.start([this, request](ui::Call& c) {
            c.thread().setRequest(request);
            c.call(updCustomer(f->env), [this](ui::Response r) { m_answer = r; });
        });
        return f->top(m_thread);
    }
    // Runs the event loop until the answer arrives, for at most two seconds. It returns at once if
    // the form has already ended, so call it after the click or deletion that ends the form.
    bool ended() {
        return QTest::qWaitFor([&] { return m_answer != 0; }, 2000);
    }
    // Inserts the descriptions in the order given. The drop-down lists them in key order, so a
    // test may pass them unsorted to show that the order comes from the file and not from
    // insertion.
    void addCategories(const std::vector<std::string>& descs) {
        auto& cat = f->files->cat();
        cat.rm.open();
        for (const auto& d : descs) {
            cat.buffer.clear();
            cat.buffer.setText(data::cat::DESC, d);
            QCOMPARE(cat.fm.insert(), data::Outcome::Ok);
        }
        cat.rm.close();
    }
    // Titles of the messages shown since the fixture was made, in order. An empty result therefore
    // means that nothing was asked or reported in the whole test so far, not just since the last
    // click.
    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (const auto& m : f->sink.messages()) t.push_back(m.title);
        return t;
    }
    // Expected dates are counted from the fixture's clock and not from the system date.
    runtime::DayNumber today() const { return f->clock.today(); }
    // Searches all stored contacts instead of asking for one by number, so it can answer for a
    // contact that may not be there.
    bool exists(std::int64_t pid) {
        for (const auto& r : f->stored())
            if (r.integer(data::con::PID) == pid) return true;
        return false;
    }

private slots:
    // Contact 5 has the category HOT, which tests can add to the category file, and contact 6 has
    // Gone, which none of them adds. As 6 is the highest number, the next one reserved is 7, and
    // the insert tests rely on that.
    void init() {
        f = std::make_unique<ContactFixture>();
        f->add({{5, "S5", "Ann Lee", "Acme", "HOT"}, {6, "S6", "Bob Roe", "Brix", "Gone"}});
    }
    // Dropping the fixture also ends tests that return with their form still open, such as
    // daysBeyondThreeDigitsIsRefusedAndNothingWritten, so the next test starts with new files and
    // an empty message list.
    void cleanup() { f.reset(); }

    void captionsByRequest_data() {
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("caption");
        QTest::newRow("insert") << int(ui::ReqInsert) << "Adding a Customer Record";
        QTest::newRow("change") << int(ui::ReqChange) << "Changing a Customer Record";
        QTest::newRow("view") << int(ui::ReqView) << "View Record";
    }
    void captionsByRequest() {
        QFETCH(int, request);
        QFETCH(QString, caption);
        auto& c = f->files->contacts();
        // An insert starts from a reserved record and the other requests from a fetched one,
        // because the form expects its caller to have filled the buffer either way.
        if (request == ui::ReqInsert) {
            // The browse has reserved the number: the record is in the file.
            c.rm.open();
            c.buffer.clear();
            QCOMPARE(c.fm.reserveNumber(), data::Outcome::Ok);
        } else {
            load(5);
        }
        ui::Window* form = open(ui::Request(request));
        // Closed only after the form has opened the file for itself, so the file has a user
        // throughout. From here on the form's own use is what the count at the end must see
        // released.
        if (request == ui::ReqInsert) c.rm.close();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        // The form has taken the request and cleared it on the thread, so a later call on the same
        // thread can't pick up a stale one.
        QCOMPARE(f->threads.thread(m_thread)->request(), ui::Request(0));
        QVERIFY(form->control<QPlainTextEdit>("?CON:REMARKS"));
        QCOMPARE(f->errors.procedure(), std::string("UpdCustomer"));
        // Shows that the category file is in use while the form is up, which gives the zero count
        // at the end its meaning.
        QVERIFY(f->files->cat().fm.users() > 0);
        if (request == ui::ReqInsert) {
            // The number is one above the highest contact in the file, 6 + 1 = 7.
            QCOMPARE(entry(form, "?CON:PID")->text(), QString("7"));
            QVERIFY(exists(7));
            // Cancelled without typing: nothing asked, and the number goes back.
            QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
            QVERIFY(ended());
            // Back to the two contacts from init(): the reserved record 7 has been removed.
            QCOMPARE(f->stored().size(), size_t(2));
        } else if (request == ui::ReqView) {
            QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Ann Lee"));
            QVERIFY(entry(form, "?CON:CONTACT")->isReadOnly());
            QVERIFY(!catList(form)->isEnabled());
            // Set ReCall Date writes even here.
            retype(entry(form, "?RCLDAYS"), "2");
            QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);
            // Read from the file before OK is pressed, so the date can only have come from the
            // button.
            QCOMPARE(f->stored(5).integer(data::con::RCDATE), std::int64_t(today() + 2));
            c.buffer.clear();  // OK copies the screen back into the buffer
            QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
            QVERIFY(ended());
            // OK on a viewed record answers Cancelled, since it saves nothing. A caller that takes
            // Completed to mean "the record was saved" is not misled.
            QCOMPARE(m_answer, ui::RespCancelled);
            QCOMPARE(c.buffer.text(data::con::CONTACT), std::string("Ann Lee"));
        } else {
            QCOMPARE(entry(form, "?CON:COMPANY")->text(), QString("Acme"));
            QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
            QVERIFY(ended());
            // OK on a change answers Completed even when nothing was typed.
            QCOMPARE(m_answer, ui::RespCompleted);
        }
        QVERIFY(f->sink.messages().empty());
        // Both files are closed again and the procedure name cleared.
        QCOMPARE(c.fm.users(), 0);
        QCOMPARE(f->files->cat().fm.users(), 0);
        QCOMPARE(f->errors.procedure(), std::string());
    }

    // The index is the place in key order: Aardvark 0, Cold 1, HOT 2, Warm 3. Contact 5 has HOT
    // and so starts at 2, and one step down gives Warm. Contact 6 has Gone, which is not listed,
    // so it starts at -1 and one step down lands on entry 0, Aardvark.
    void categoryList_data() {
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<bool>("pick");  // choose the next entry down
        QTest::addColumn<QString>("saved");
        QTest::newRow("match highlighted, untouched") << 5 << 2 << false << "HOT";
        QTest::newRow("no match, kept when untouched") << 6 << -1 << false << "Gone";
        QTest::newRow("picking copies the description") << 5 << 2 << true << "Warm";
        QTest::newRow("picking with no match") << 6 << -1 << true << "Aardvark";
    }
    void categoryList() {
        QFETCH(int, pid);
        QFETCH(int, highlighted);
        QFETCH(bool, pick);
        QFETCH(QString, saved);
        addCategories({"Warm", "HOT", "Cold", "Aardvark"});  // listed in key order
        load(pid);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QComboBox* list = catList(form);
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        QCOMPARE(items, (QStringList{"Aardvark", "Cold", "HOT", "Warm"}));
        // An index of -1 is a combo box with nothing selected. The form must not fall back to the
        // first entry, or OK would replace Gone with a category nobody chose.
        QCOMPARE(list->currentIndex(), highlighted);
        if (pick) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);  // a user's choice, as from the popup
            QCOMPARE(list->currentText(), saved);
        }
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(m_answer, ui::RespCompleted);
        // For the untouched rows this is the value the contact had before. The drop-down writes to
        // the contact only when the user picks something.
        QCOMPARE(QString::fromStdString(f->stored(pid).text(data::con::LEADCAT)), saved);
    }

    // A long category file is read around the contact's category, not whole: the entry
    // is highlighted among a few pages, the arrow keys read on past either end, and
    // typed letters go to the first description that starts with them wherever it lies.
    void longCategoryListIsReadWhereItIsUsed() {
        std::vector<std::string> descs;
        // The four-digit numbers make text order and number order agree, so the entry next to
        // A1120 is A1119 or A1121. The arrow key checks below depend on this.
        for (int i = 0; i < 150; ++i) descs.push_back("A" + std::to_string(1000 + i));
        for (int i = 0; i < 100; ++i) descs.push_back("z" + std::to_string(1000 + i));
        addCategories(descs);
        addCategories({"HOT"});  // the 151st in key order, between the two runs
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QComboBox* list = catList(form);
        QCOMPARE(list->currentText(), QString("HOT"));
        // Fewer entries than the file holds proves that the list was not read whole. The limit is
        // loose on purpose, so the test does not fix the page size.
        QVERIFY(list->count() < 200);  // of 251
        list->setFocus();

        // Goes to the first entry read so far, not the first in the file. The check that it isn't
        // A1000 makes sure there is something before it, as otherwise the Up key would have
        // nothing to read.
        list->setCurrentIndex(0);
        const QString first = list->currentText();
        QVERIFY(first.startsWith('A') && first != "A1000");
        QTest::keyClick(list, Qt::Key_Up);  // reads the page before
        // mid(1) drops the letter and leaves the number. If the first entry read was A1120, Up
        // must land on A1119, which shows that the page before joins on without a gap or a
        // repeated entry.
        QCOMPARE(list->currentText(), "A" + QString::number(first.mid(1).toInt() - 1));

        // The same check at the other end. The last entry read must fall short of z1099, and Down
        // must then give the number right after it, for example z1031 after z1030.
        list->setCurrentIndex(list->count() - 1);
        const QString last = list->currentText();
        QVERIFY(last.startsWith('z') && last != "z1099");
        QTest::keyClick(list, Qt::Key_Down);  // reads the page after
        QCOMPARE(list->currentText(), "z" + QString::number(last.mid(1).toInt() + 1));

        // The letters add up to one search text. The entries that start with a101 are A1010 to
        // A1019, and the first of them is taken. It lies far above the z entries the list is
        // standing on, so the search has to go to the file.
        QTest::keyClicks(list, "a101");  // case ignored, well before what was read
        QCOMPARE(list->currentText(), QString("A1010"));
        QTest::keyClicks(list, "q");  // nothing starts "a101q": the entry stays
        QCOMPARE(list->currentText(), QString("A1010"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(5).text(data::con::LEADCAT), std::string("A1010"));
    }

    // The number of days is added to today and may be zero or negative, so the button can also set
    // a date in the past.
    void setRecallDateWritesAtOnce_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("offset");
        QTest::newRow("0: today") << "0" << 0;
        QTest::newRow("7: a week on") << "7" << 7;
        QTest::newRow("-2: two days ago") << "-2" << -2;
    }
    void setRecallDateWritesAtOnce() {
        QFETCH(QString, days);
        QFETCH(int, offset);
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        // A time is typed first to show that the button sets the date and leaves the recall time
        // beside it alone.
        retype(entry(form, "?CON:RCLTIME"), "9:30AM");
        retype(entry(form, "?RCLDAYS"), days);
        QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);
        const runtime::DayNumber expected = today() + offset;
        QCOMPARE(entry(form, "?CON:RCDATE")->text().toStdString(), date2(expected));
        QCOMPARE(entry(form, "?CON:RCLTIME")->text(), QString("9:30AM"));  // untouched
        // Read back before OK, because the button is meant to write the record itself. The check
        // on the entry above covers only the screen.
        const storage::Record stored = f->stored(5);
        QCOMPARE(stored.integer(data::con::RCDATE), std::int64_t(expected));
        QVERIFY(f->sink.messages().empty());
        // OK afterwards writes over the record without a conflict with itself.
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(m_answer, ui::RespCompleted);
        // The button has changed the record in the file since the form was opened. The form must
        // count that write as its own, or OK would report the record as changed by another
        // station.
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(f->stored(5).integer(data::con::RCDATE), std::int64_t(expected));
        // 0 is an empty time, so this shows that the typed 9:30AM was saved too.
        QVERIFY(f->stored(5).integer(data::con::RCLTIME) != 0);
    }

    void setRecallDateOnANewContact_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("OK completes the reserved record") << true;
        QTest::newRow("Exit and No gives the number back") << false;
    }
    // On an insert the button fills in the reserved record, so contact 7 holds real data before
    // the user has decided to keep it. Both ways out are tried: OK keeps the record, and No at the
    // save question must still remove it.
    void setRecallDateOnANewContact() {
        QFETCH(bool, save);
        auto& c = f->files->contacts();
        c.rm.open();
        c.buffer.clear();
        QCOMPARE(c.fm.reserveNumber(), data::Outcome::Ok);
        ui::Window* form = open(ui::ReqInsert);
        c.rm.close();
        QVERIFY(form);
        retype(entry(form, "?CON:CONTACT"), "Cy New");
        retype(entry(form, "?RCLDAYS"), "1");
        QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);
        QCOMPARE(f->stored(7).integer(data::con::RCDATE), std::int64_t(today() + 1));
        // The name was typed but not yet saved by OK. The button writes the whole contact as it
        // stands on the screen, not just the date.
        QCOMPARE(f->stored(7).text(data::con::CONTACT), std::string("Cy New"));
        if (save) {
            QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        } else {
            // The answer is scripted before the click, because the question comes up while the
            // click is being handled.
            f->sink.script({Answer::No});
            QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        }
        QVERIFY(ended());
        QCOMPARE(m_answer, save ? ui::RespCompleted : ui::RespCancelled);
        QCOMPARE(titles(),
                 save ? std::vector<std::string>{} : std::vector<std::string>{"Save Record"});
        QCOMPARE(exists(7), save);
        // Two contacts from init(), plus number 7 if it was kept.
        QCOMPARE(f->stored().size(), save ? size_t(3) : size_t(2));
    }

    // A form taken down whole (its window deleted while shown, as at the end of a run)
    // with an entry it edited still focused: the entry loses the focus as the window goes
    // and must not be taken then from a window half taken apart. Nothing is written and
    // an insert's reserved number goes back.
    void aFormTornDownWithAnEditedEntryFocusedWritesNothing_data() {
        QTest::addColumn<int>("request");
        QTest::newRow("insert") << int(ui::ReqInsert);
        QTest::newRow("change") << int(ui::ReqChange);
    }
    void aFormTornDownWithAnEditedEntryFocusedWritesNothing() {
        QFETCH(int, request);
        auto& c = f->files->contacts();
        if (request == ui::ReqInsert) {
            c.rm.open();
            c.buffer.clear();
            QCOMPARE(c.fm.reserveNumber(), data::Outcome::Ok);
        } else {
            load(5);
        }
        // A QPointer, because the test deletes the window itself and this pointer turns null when
        // that happens, where a plain one would be left dangling.
        QPointer<ui::Window> form = open(ui::Request(request));
        if (request == ui::ReqInsert) c.rm.close();
        // The window must be active first, since Qt gives a widget the application's focus only in
        // the active window. Without that the entry would have no focus to lose and the test would
        // prove nothing.
        QVERIFY(form && QTest::qWaitForWindowActive(form, 1000));
        QLineEdit* name = entry(form, "?CON:CONTACT");
        name->setFocus();
        name->selectAll();
        // Typed key by key and not left afterwards, so the new text is still only in the entry
        // when the window goes.
        QTest::keyClicks(name, "Typed");
        QTRY_COMPARE(QApplication::focusWidget(), name);

        delete form.data();
        // The caller must get its answer even when the window was deleted and not closed by a
        // button. Otherwise it would wait forever for a form that is gone.
        QVERIFY(ended());
        QCOMPARE(m_answer, ui::RespCancelled);
        // Covers both rows: the insert's contact 7 is gone again, and the change has added
        // nothing.
        QCOMPARE(f->stored().size(), size_t(2));
        QCOMPARE(f->stored(5).text(data::con::CONTACT), std::string("Ann Lee"));
        QCOMPARE(c.fm.users(), 0);
        QVERIFY(f->sink.messages().empty());
    }

    void daysBeyondThreeDigitsIsRefusedAndNothingWritten() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        retype(entry(form, "?RCLDAYS"), "1000");
        QVERIFY(entry(form, "?RCLDAYS")->property("vxRefused").toBool());
        QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);
        // The button does not act while the days entry is refused: the stored date is still 0,
        // which is no date, and the date entry stays blank.
        QCOMPARE(f->stored(5).integer(data::con::RCDATE), std::int64_t(0));
        QCOMPARE(entry(form, "?CON:RCDATE")->text(), QString());
        // -999 is the lowest value with three digits. It is accepted, the refused mark goes away,
        // and the button works again, so a refusal lasts only until the entry is mended.
        retype(entry(form, "?RCLDAYS"), "-999");
        QVERIFY(!entry(form, "?RCLDAYS")->property("vxRefused").toBool());
        QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);
        QCOMPARE(f->stored(5).integer(data::con::RCDATE), std::int64_t(today() - 999));
    }

    // On an existing contact, what the button wrote is final. The name and the date were on the
    // screen when it was pressed and stay in the file, while the company typed afterwards is
    // dropped by No, leaving Acme. An insert differs: there, No removes the whole record.
    void editsBeforeSetRecallDateStayAfterExitAndNo() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        retype(entry(form, "?CON:CONTACT"), "Ann Marsh");
        retype(entry(form, "?RCLDAYS"), "3");
        QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);
        retype(entry(form, "?CON:COMPANY"), "After");  // made after the button: lost
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(titles(), std::vector<std::string>{"Save Record"});
        QCOMPARE(m_answer, ui::RespCancelled);
        const storage::Record stored = f->stored(5);
        QCOMPARE(stored.text(data::con::CONTACT), std::string("Ann Marsh"));
        QCOMPARE(stored.text(data::con::COMPANY), std::string("Acme"));
        QCOMPARE(stored.integer(data::con::RCDATE), std::int64_t(today() + 3));
    }

    // Set LCL looks like Set ReCall Date but changes only the form. The file must still hold no
    // date and the old S5 after the click, and OK then saves the new date and the typed S5b
    // together.
    void setLclWritesNothingUntilOk() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        retype(entry(form, "?CON:SID"), "S5b");
        QTest::mouseClick(button(form, "?BUTTON5"), Qt::LeftButton);
        QCOMPARE(entry(form, "?CON:LCL")->text().toStdString(), date2(today()));
        QCOMPARE(entry(form, "?CON:SID")->text(), QString("S5b"));  // redrawn from the record
        QCOMPARE(f->stored(5).integer(data::con::LCL), std::int64_t(0));
        QCOMPARE(f->stored(5).text(data::con::SID), std::string("S5"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(5).integer(data::con::LCL), std::int64_t(today()));
        QCOMPARE(f->stored(5).text(data::con::SID), std::string("S5b"));
    }

    // Each row is refused for its own reason: wrong characters, a well-formed date that is not in
    // the calendar (February 31), or a number too long for its field.
    void badInputIsRefusedAtTheEntryAndNothingStored_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters in a date") << "?CON:LCL"
                                           << "1x/02/2024";
        QTest::newRow("no such date") << "?CON:LCL"
                                      << "02/31/2024";
        QTest::newRow("letters in the number") << "?CON:PID"
                                               << "5a";
        QTest::newRow("number too big for the field") << "?CON:PID"
                                                      << "123456789";
        QTest::newRow("phone with letters") << "?CON:TP1"
                                            << "555-CALL-NOW";
        QTest::newRow("no such time") << "?CON:RCLTIME"
                                      << "25:99PM";
    }
    void badInputIsRefusedAtTheEntryAndNothingStored() {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QLineEdit* e = form->control<QLineEdit>(label);
        retype(e, typed);
        QVERIFY(e->property("vxRefused").toBool());
        QVERIFY(!e->toolTip().isEmpty());
        QCOMPARE(e->text(), typed);  // left for the user to mend
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        // Lets pending events run, so that a form which was going to close after OK would have
        // done so before the next check.
        QTest::qWait(20);
        QCOMPARE(f->top(m_thread), form);  // OK stops at the entry
        QCOMPARE(form->focusWidget(), e);
        // One message for the whole attempt, the typing and the OK click together.
        QCOMPARE(titles(), std::vector<std::string>{"Entry Refused"});
        // Cancel must still work while an entry is refused, or the user could not leave the form
        // without mending it first.
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(ended());
        const storage::Record stored = f->stored(5);
        // The PID rows matter most here: had a refused number reached the record, the contact
        // would be stored under another number or as an extra one.
        QCOMPARE(stored.integer(data::con::PID), std::int64_t(5));
        QCOMPARE(stored.integer(data::con::LCL), std::int64_t(0));
        QCOMPARE(stored.text(data::con::TP1), std::string());
        QCOMPARE(stored.integer(data::con::RCLTIME), std::int64_t(0));
        QCOMPARE(f->stored().size(), size_t(2));
    }

    void tidyEntriesDropStrayBlanks() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        // Blanks at either end are dropped and each run of blanks inside becomes one. This happens
        // as the entry is left, so the very next line already sees the tidy text.
        retype(entry(form, "?CON:CONTACT"), "  Ann   Lee ");
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Ann Lee"));
        retype(entry(form, "?CON:CITY"), " New   York");
        retype(entry(form, "?CON:COMPANY"), "A  B");  // not tidied
        // The Notes tab shows the field as it now is.
        QCOMPARE(form->control<QLabel>("?CON:CONTACT:2")->text(), QString("Ann Lee"));
        // Enter in an entry leaves it (tidied) and presses OK.
        QLineEdit* ad1 = entry(form, "?CON:AD1");
        ad1->setFocus();
        // Typed directly, so that Return is what leaves the entry. The text must be tidied and
        // taken before OK saves, or the file would get the blanks or miss the address.
        QTest::keyClicks(ad1, " 1  Main St ");
        QTest::keyClick(ad1, Qt::Key_Return);
        QVERIFY(ended());
        QCOMPARE(m_answer, ui::RespCompleted);
        QCOMPARE(f->stored(5).text(data::con::CONTACT), std::string("Ann Lee"));
        QCOMPARE(f->stored(5).text(data::con::AD1), std::string("1 Main St"));
        QCOMPARE(f->stored(5).text(data::con::CITY), std::string("New York"));
        QCOMPARE(f->stored(5).text(data::con::COMPANY), std::string("A  B"));
    }

    // A contact as another tool writes it: blanks the tidied entries would drop, a phone
    // stored formatted. Nothing the user leaves alone is written back changed, and a form
    // nobody typed in asks nothing.
    void untouchedValuesStayAsStored_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("company");  // typed into Company first, if not empty
        QTest::newRow("OK without typing") << true << "";
        QTest::newRow("Exit without typing") << false << "";
        QTest::newRow("OK after editing Company only") << true << "Acme Two";
    }
    void untouchedValuesStayAsStored() {
        QFETCH(bool, ok);
        QFETCH(QString, company);
        // The stored name, SID and user carry blanks at the front, and the phone carries its
        // punctuation. These are the values a form would alter if it wrote its screen text back.
        f->add({{8, " S8", "  Ann   Lee", "Acme", "HOT", "  Al  Bo", "", "(555) 123-4567"}});
        load(8);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        // The screen leaves out the blanks at the front while the record keeps them. Screen and
        // record therefore differ from the start, and the form must not take that difference for
        // an edit.
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Ann   Lee"));
        if (!company.isEmpty()) retype(entry(form, "?CON:COMPANY"), company);
        QTest::mouseClick(button(form, ok ? "?OK" : "?CANCEL"), Qt::LeftButton);
        QVERIFY(ended());
        // No save question on Exit, although the screen text is not the same as the stored text.
        QCOMPARE(titles(), std::vector<std::string>{});
        QCOMPARE(m_answer, ok ? ui::RespCompleted : ui::RespCancelled);
        const storage::Record r = f->stored(8);
        QCOMPARE(r.text(data::con::SID), std::string(" S8"));
        QCOMPARE(r.text(data::con::CONTACT), std::string("  Ann   Lee"));
        QCOMPARE(r.text(data::con::TP1), std::string("(555) 123-4567"));
        QCOMPARE(r.text(data::con::USER1), std::string("  Al  Bo"));
        QCOMPARE(r.text(data::con::COMPANY),
                 company.isEmpty() ? std::string("Acme") : company.toStdString());
    }

    // A phone its picture cannot read back (as an accounting transfer brings it) blocks
    // nothing while it is left alone: not marked, the buttons act, OK saves it as it is.
    // Edited, it is checked (badInputIsRefusedAtTheEntryAndNothingStored).
    void anUnreadableStoredPhoneBlocksNothing_data() {
        QTest::addColumn<QString>("phone");
        QTest::newRow("seven digits") << "555-1234";
        QTest::newRow("an extension") << "5551234567 x12";
    }
    void anUnreadableStoredPhoneBlocksNothing() {
        QFETCH(QString, phone);
        bool called = false;
        // Stands in for the issue browse, which the Tasks/Issues button calls by this name. The
        // flag is enough to show that the button got past the phone.
        f->procedures["BrwIssue"] = [&](ui::Call&) { called = true; };
        f->add({{8, "S8", "Cy Ng", "Ngco", "", "", "", phone.toStdString()}});
        load(8);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QVERIFY(!entry(form, "?CON:TP1")->property("vxRefused").toBool());
        retype(entry(form, "?RCLDAYS"), "2");
        QTest::mouseClick(button(form, "?BUTTON3"), Qt::LeftButton);  // Set ReCall Date
        QCOMPARE(f->stored(8).integer(data::con::RCDATE), std::int64_t(today() + 2));
        QTest::mouseClick(button(form, "?BUTTON5"), Qt::LeftButton);  // Set LCL
        QCOMPARE(entry(form, "?CON:LCL")->text().toStdString(), date2(today()));
        QTest::mouseClick(button(form, "?BUTTON4"), Qt::LeftButton);  // Tasks/Issues
        QVERIFY(called);
        // Checked again after three buttons, each of which could have made the form check all its
        // entries and mark the phone.
        QVERIFY(!entry(form, "?CON:TP1")->property("vxRefused").toBool());
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(m_answer, ui::RespCompleted);
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(QString::fromStdString(f->stored(8).text(data::con::TP1)), phone);
        QCOMPARE(f->stored(8).integer(data::con::LCL), std::int64_t(today()));
    }

    void historyKeyBringsBackTheLastSavedContact() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        retype(entry(form, "?CON:EMAIL"), "ann@acme.example");
        form->control<QPlainTextEdit>("?CON:REMARKS")->setPlainText("Call after lunch\nTwice");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(5).text(data::con::REMARKS), std::string("Call after lunch\nTwice"));

        // Another customer form, on another contact, shares the copy.
        load(6);
        form = open(ui::ReqChange);
        QLineEdit* contact = entry(form, "?CON:CONTACT");
        QCOMPARE(contact->text(), QString("Bob Roe"));
        // Ctrl+' brings back one field at a time, the one with the focus. It takes the value from
        // the contact last saved with OK, here contact 5, although this form is on contact 6.
        QTest::keyClick(contact, Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(contact->text(), QString("Ann Lee"));
        QCOMPARE(form->control<QLabel>("?CON:CONTACT:2")->text(), QString("Ann Lee"));
        QTest::keyClick(entry(form, "?CON:EMAIL"), Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(entry(form, "?CON:EMAIL")->text(), QString("ann@acme.example"));
        auto* remarks = form->control<QPlainTextEdit>("?CON:REMARKS");
        QTest::keyClick(remarks, Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(remarks->toPlainText(), QString("Call after lunch\nTwice"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(6).text(data::con::CONTACT), std::string("Ann Lee"));
        // The company was not recalled and stays Brix, so the key did not copy the rest of contact
        // 5 over contact 6.
        QCOMPARE(f->stored(6).text(data::con::COMPANY), std::string("Brix"));
    }

    void tasksAndIssuesCallsTheIssueBrowseWithTheEditedContact() {
        std::string seen;
        bool called = false;
        // The stub checks both directions of the call. It reads the shared Contacts buffer, so the
        // form must have put the typed name there first, and then clears it, so the form must put
        // its own contact back afterwards.
        f->procedures["BrwIssue"] = [&](ui::Call&) {
            called = true;
            seen = f->files->contacts().buffer.text(data::con::CONTACT);
            f->files->contacts().buffer.clear();  // what a callee may leave behind
        };
        load(5);
        ui::Window* form = open(ui::ReqChange);
        retype(entry(form, "?CON:CONTACT"), "Ann Q");
        QTest::mouseClick(button(form, "?BUTTON4"), Qt::LeftButton);
        QVERIFY(called);
        QCOMPARE(seen, std::string("Ann Q"));
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Ann Q"));
        // The number is back after the stub emptied the buffer. If it were lost, the OK below
        // could not save to contact 5.
        QCOMPARE(entry(form, "?CON:PID")->text(), QString("5"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(5).text(data::con::CONTACT), std::string("Ann Q"));

        // Without an issue browse the button does nothing harmful.
        f->procedures.clear();
        load(6);
        form = open(ui::ReqChange);
        QTest::mouseClick(button(form, "?BUTTON4"), Qt::LeftButton);
        QCOMPARE(f->top(m_thread), form);
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Bob Roe"));
    }

    // Insert in a second Customers browse while the first one's insert form is open:
    // both forms open, each with a number of its own, and each saves or gives back its
    // own record only.
    void twoBrowsesInsertAtOnce() {
        // The browses call their form by this name, so the real one is registered before Insert is
        // clicked.
        f->procedures["UpdCustomer"] = updCustomer(f->env);
        int first = 0, second = 0;
        ui::Window* a = f->start(brwCust(f->env), &first);
        ui::Window* b = f->start(brwCust(f->env), &second);
        QVERIFY(a && b);
        QTest::mouseClick(button(a, "?INSERT:2"), Qt::LeftButton);
        // The top window is the browse itself when no form has opened, so a window alone proves
        // nothing. It must also differ from the browse.
        ui::Window* formA = f->top(first);
        QVERIFY(formA && formA != a);
        QTest::mouseClick(button(b, "?INSERT:2"), Qt::LeftButton);
        ui::Window* formB = f->top(second);
        QVERIFY2(formB && formB != b, "the second Insert opened no form");
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(entry(formA, "?CON:PID")->text(), QString("7"));
        // The first form's number 7 is already in the file as a reserved record, so the second
        // reservation moves on to 8.
        QCOMPARE(entry(formB, "?CON:PID")->text(), QString("8"));

        retype(entry(formA, "?CON:CONTACT"), "First Form");
        retype(entry(formB, "?CON:CONTACT"), "Second Form");
        // The second form is saved while the first is still open and edited. If the two shared one
        // record or one reservation, this save or the cancel after it would hit the wrong contact.
        QTest::mouseClick(button(formB, "?OK"), Qt::LeftButton);
        // These forms were started by the browses and not by open(), so m_answer is not set. The
        // browse being on top again is the sign that the form has ended.
        QVERIFY(QTest::qWaitFor([&] { return f->top(second) == b; }, 2000));
        f->sink.script({Answer::No});  // "Save Record": No
        QTest::mouseClick(button(formA, "?CANCEL"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->top(first) == a; }, 2000));
        QCOMPARE(titles(), std::vector<std::string>{"Save Record"});
        QVERIFY(!exists(7));
        QCOMPARE(f->stored(8).text(data::con::CONTACT), std::string("Second Form"));
        // Contacts 5 and 6 plus the saved 8.
        QCOMPARE(f->stored().size(), size_t(3));
        QVERIFY(!f->files->contacts().fm.reservationPending());
    }

    void deleteWithoutTheWindow_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("withIssue");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("No leaves it") << int(Answer::No) << false << false;
        QTest::newRow("Yes deletes it") << int(Answer::Yes) << false << true;
        QTest::newRow("an issue refuses it") << int(Answer::Yes) << true << false;
    }
    void deleteWithoutTheWindow() {
        QFETCH(int, answer);
        QFETCH(bool, withIssue);
        QFETCH(bool, deleted);
        // Adds an issue that points to contact 5. CONPID is a text field, so the number is given
        // as "5".
        if (withIssue) {
            auto& iss = f->files->issue();
            iss.rm.open();
            iss.buffer.clear();
            QCOMPARE(iss.fm.reserveNumber(), data::Outcome::Ok);
            iss.buffer.setText(data::iss::CONPID, "5");
            QCOMPARE(iss.fm.insert(), data::Outcome::Ok);
            iss.rm.close();
        }
        load(5);
        // Scripted before open(), because the question is asked during the call itself and there
        // is no window to click later.
        f->sink.script({Answer(answer)});
        QCOMPARE(open(ui::ReqDelete), nullptr);  // no window
        QVERIFY(ended());
        QCOMPARE(m_answer, deleted ? ui::RespCompleted : ui::RespCancelled);
        // The user is asked first, and the related issues are checked only after a Yes. The
        // refusal is therefore the second message, and the check below reads its text at index 1.
        std::vector<std::string> expected{"Confirm Delete"};
        if (withIssue) expected.push_back("Referential Integrity Delete Error");
        QCOMPARE(titles(), expected);
        if (withIssue)
            QVERIFY(QString::fromStdString(f->sink.messages()[1].text).contains("Issue"));
        QCOMPARE(f->stored().size(), deleted ? size_t(1) : size_t(2));
        QCOMPARE(exists(5), !deleted);
        // The files are released in each case, including the ones where the delete was declined or
        // refused.
        QCOMPARE(f->files->contacts().fm.users(), 0);
        QCOMPARE(f->files->cat().fm.users(), 0);
    }
};
VX_QT_TEST(UpdCustomerTest);

#include "customer_form_test.moc"
