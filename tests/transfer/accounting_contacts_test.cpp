// The accounting contacts: the transfer into Contacts on the data layer (its field
// mapping, its numbering, and that it changes both files or neither), and the browse and
// form driven through their labels (orders and locators, insert by key, change, delete,
// the transfer button, the form's history list).

#include <QPlainTextEdit>
#include <QTabWidget>
#include <algorithm>

#include "contacts/customer_browse_fixture.h"
#include "data/faulty_database.h"
#include "data/field_ids.h"
#include "platform/runtime/picture.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"
#include "transfer/accounting_contact_browse.h"
#include "transfer/accounting_contact_form_window.h"
#include "transfer/accounting_transfer.h"

using namespace vx;
using namespace vx::contacts::test;
using runtime::Answer;
namespace tlc = data::tlc;
namespace con = data::con;

namespace {

// One accounting contact as the tests write it.
struct Account {
    // The tests fill this struct by position, so the order of the fields matters: pid, contact,
    // company, city, SID, then the two numbers, the days and the comments. Fields left off the end
    // stay blank or 0, so {"124", "Other", "Other Co"} sets just the first three.
    std::string pid, con, com, cit, sid;
    int custnum = 0, vendnum = 0;
    // Both are day numbers, but LCL is stored as a long and RCL as text, so the tests write 739000
    // for one and "739010" for the other.
    std::int64_t lcl = 0;
    std::string rcl, comments;
};

// Adds accounting contacts through the driver; returns their positions.
std::vector<storage::Position> addAccounts(data::DataFiles& files,
                                           const std::vector<Account>& list) {
    // Holds one position per account in the order of `list`, so at[1] belongs to the second
    // account given.
    std::vector<storage::Position> out;
    auto& t = files.tlcont();
    t.rm.open();
    // Without an open file nothing is added and the caller gets an empty list, not a list of
    // zeros.
    if (storage::DataFile* file = t.fm.file()) {
        for (const Account& a : list) {
            // The buffer is shared and reused; clearing it leaves blank the fields this struct
            // does not have, such as STA and ZIP, which some tests need blank.
            t.buffer.clear();
            t.buffer.setText(tlc::PID, a.pid);
            t.buffer.setText(tlc::CON, a.con);
            t.buffer.setText(tlc::COM, a.com);
            t.buffer.setText(tlc::CIT, a.cit);
            t.buffer.setText(tlc::SID, a.sid);
            t.buffer.setShort(tlc::CUSTNUM, a.custnum);
            t.buffer.setShort(tlc::VENDNUM, a.vendnum);
            t.buffer.setLong(tlc::LCL, a.lcl);
            t.buffer.setText(tlc::RCL, a.rcl);
            t.buffer.setMemo(tlc::COMMENTS, a.comments);
            // The record goes to the driver directly, not through the file manager's insert. The
            // position is read from the buffer after the add; a failed add gives 0, which keeps
            // the positions in step with `list`.
            out.push_back(file->add(t.buffer.record()).ok() ? t.buffer.position() : 0);
        }
    }
    // Balances the open above; a user left over here would upset the tests that expect users() to
    // be 0 at the end.
    t.rm.close();
    return out;
}

// Titles come back in the order the messages were shown. Comparing the whole list therefore checks
// how many messages there were as well as which.
std::vector<std::string> titles(const runtime::ScriptedSink& sink) {
    std::vector<std::string> out;
    for (const auto& m : sink.messages()) out.push_back(m.title);
    return out;
}

// A data directory of its own whose files can be made to fail a chosen write.
struct TransferFixture {
    // Members are destroyed in reverse order, so `files` goes first, while the error manager and
    // sink it reports to still exist, and the directory is removed last. Keep this order when
    // adding members.
    QTemporaryDir dir;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors{&sink};
    // Not owned: the database belongs to `files` once the constructor has run, and the pointer is
    // good for as long as `files` lives.
    data::testing::FaultyDatabase* faulty = nullptr;
    std::unique_ptr<data::DataFiles> files;

    TransferFixture() {
        auto db = std::make_unique<data::testing::FaultyDatabase>(
            storage::openSqliteDatabase(dir.path().toStdString()));
        // The pointer has to be taken before the next statement, which moves `db` away and leaves
        // it null.
        faulty = db.get();
        files = std::make_unique<data::DataFiles>(std::move(db), errors);
        // Fatal errors do nothing here; the tests judge by the outcome returned, the messages in
        // the sink and what the files hold.
        errors.setFatalHandler([] {});
    }
    // Goes through the file manager's insert, unlike addAccounts, and opens and closes the file
    // around it so that the user count ends where it began.
    void addContact(std::int64_t pid, const std::string& company) {
        auto& c = files->contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        c.buffer.setText(con::COMPANY, company);
        QCOMPARE(c.fm.insert(), data::Outcome::Ok);
        c.rm.close();
    }
};

// Builds long field values: "abcdefghij" four times is 40 characters, "0123456789" 700 times is
// 7000.
std::string repeat(const std::string& piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

}  // namespace

// Tests the transfer with no window at all. Every test that needs files makes its own
// TransferFixture, calls transferTLCont with a position from addAccounts, and then reads both
// files back to see what moved; the mapping tests need just two record buffers.
class TLContTransferTest : public QObject {
    Q_OBJECT

private slots:
    // One accounting-contact field in, the contact field it becomes out.
    void mapping_data() {
        // Field ids travel as int, which is why the rows below cast them: Qt Test requires the
        // type streamed into a row to match its column.
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // Forty characters is more than any of the contact fields it is sent to keeps; the
        // expected value is then its first 30, or its first 20 for the city.
        const QString forty = QString::fromStdString(repeat("abcdefghij", 4));
        const QString thirty = forty.left(30);
        QTest::newRow("PID digits") << int(tlc::PID) << "123" << int(con::PID) << "123";
        QTest::newRow("RCL day number")
            << int(tlc::RCL) << "739010" << int(con::RCDATE) << "739010";
        QTest::newRow("RCL blank") << int(tlc::RCL) << "" << int(con::RCDATE) << "0";
        QTest::newRow("RCL not a number")
            << int(tlc::RCL) << "next week" << int(con::RCDATE) << "0";
        // The text is a number here, but not one that is a valid day, so the result is 0 just as
        // for text that is no number.
        QTest::newRow("RCL past the last day")
            << int(tlc::RCL) << "99999999" << int(con::RCDATE) << "0";
        QTest::newRow("SID") << int(tlc::SID) << "S-77" << int(con::SID) << "S-77";
        QTest::newRow("CON cut to 30") << int(tlc::CON) << forty << int(con::CONTACT) << thirty;
        QTest::newRow("COM cut to 30") << int(tlc::COM) << forty << int(con::COMPANY) << thirty;
        QTest::newRow("AD1 cut to 30") << int(tlc::AD1) << forty << int(con::AD1) << thirty;
        QTest::newRow("AD2 cut to 30") << int(tlc::AD2) << forty << int(con::AD2) << thirty;
        QTest::newRow("CIT cut to 20")
            << int(tlc::CIT) << forty << int(con::CITY) << forty.left(20);
        QTest::newRow("STA") << int(tlc::STA) << "OR" << int(con::STATE) << "OR";
        QTest::newRow("ZIP") << int(tlc::ZIP) << "97201-1234" << int(con::ZIP) << "97201-1234";
        QTest::newRow("TL1") << int(tlc::TL1) << "503-555-0101" << int(con::TP1) << "503-555-0101";
        QTest::newRow("PH1EXT") << int(tlc::PH1EXT) << "123456" << int(con::TP1E) << "123456";
        // Twenty digits go in and the first 15 come out, ending in the second "4".
        QTest::newRow("TL2 cut to 15")
            << int(tlc::TL2) << "01234567890123456789" << int(con::TP2) << "012345678901234";
        QTest::newRow("PH2EXT") << int(tlc::PH2EXT) << "77" << int(con::TP2E) << "77";
        QTest::newRow("FAX") << int(tlc::FAX) << "503-555-0199" << int(con::FAX) << "503-555-0199";
        QTest::newRow("EMAIL cut to 30") << int(tlc::EMAIL) << forty << int(con::EMAIL) << thirty;
        QTest::newRow("US1 cut to 30") << int(tlc::US1) << forty << int(con::USER1) << thirty;
        QTest::newRow("US2 cut to 30") << int(tlc::US2) << forty << int(con::USER2) << thirty;
        QTest::newRow("US3 cut to 30") << int(tlc::US3) << forty << int(con::USER3) << thirty;
        QTest::newRow("US4 cut to 30") << int(tlc::US4) << forty << int(con::USER4) << thirty;
        // This row sends 20 characters and expects all 20, where its neighbours send 40 and expect
        // a cut.
        QTest::newRow("US5 whole")
            << int(tlc::US5) << forty.left(20) << int(con::USER5) << forty.left(20);
        QTest::newRow("US6 cut to 30") << int(tlc::US6) << forty << int(con::USER6) << thirty;
        // For the rows that expect an empty text, mapping() first puts "x" in the target field, so
        // a transfer that merely left the field alone would fail.
        QTest::newRow("FNAME not carried") << int(tlc::FNAME) << "Ann" << int(con::CONTACT) << "";
        QTest::newRow("LCL not carried") << int(tlc::LCL) << "739000" << int(con::LCL) << "0";
        QTest::newRow("FAX has no extension") << int(tlc::FAX) << "503" << int(con::FAXE) << "";
    }
    void mapping() {
        QFETCH(int, from);
        QFETCH(QString, value);
        QFETCH(int, to);
        QFETCH(QString, expected);
        const data::FileDef& tdef = data::fileDef(data::FileId::TLCont);
        const data::FileDef& cdef = data::fileDef(data::FileId::Contacts);
        data::RecordBuffer account(tdef), contact(cdef);
        // Checked so that the comparison below is known to start from a value the account field
        // accepted.
        QVERIFY(account.setText(from, value.toStdString()));
        // What the shared buffer held before (another contact) is not carried over.
        contact.setText(con::LEADCAT, "HOT");
        contact.setText(to, "x");
        contact.setMemo(con::MEMO, "someone else's memo");
        // The contact buffer is dirty on purpose at this point: the target field, the lead
        // category and the memo all hold something, and the last two are not filled from the
        // account, so they must come out blank.
        transfer::fillContactFromTLCont(contact, account);
        QCOMPARE(QString::fromStdString(contact.text(to)), expected);
        QCOMPARE(contact.text(con::LEADCAT), std::string());
        QCOMPARE(contact.memo(con::MEMO), std::string());
    }

    void commentsArriveCutToTheRemarksSize() {
        data::RecordBuffer account(data::fileDef(data::FileId::TLCont));
        data::RecordBuffer contact(data::fileDef(data::FileId::Contacts));
        const std::string comments = repeat("0123456789", 700);
        QVERIFY(account.setMemo(tlc::COMMENTS, comments));
        // The account's memo holds all 7000 characters, which shows that the cut to 5000 checked
        // below does not happen on the way in.
        QCOMPARE(account.memo(tlc::COMMENTS).size(), size_t(7000));
        transfer::fillContactFromTLCont(contact, account);
        QCOMPARE(contact.memo(con::REMARKS), comments.substr(0, 5000));
    }

    void theAccountingContactBecomesOneContact() {
        TransferFixture f;
        // Contact 5 is read back ahead of 123, so below contacts[0] is the older one and
        // contacts[1] the transferred one.
        f.addContact(5, "Older Co");
        const auto at =
            addAccounts(*f.files, {{"123", "Dana Whitfield", "Whitfield Roofing", "Portland", "W1"},
                                   {"124", "Other", "Other Co"}});
        // A position of 0 would mean that the add failed, and the transfer would then find no
        // record for a reason this test is not about.
        QVERIFY(at[0] && at[1]);
        // A fixed day is passed in, so the stamp can be compared exactly whatever day the test
        // runs on.
        const runtime::DayNumber day = runtime::dayFromDate(2026, 3, 9);
        const transfer::TransferOutcome done = transfer::transferTLCont(*f.files, at[0], day);
        QCOMPARE(done.result, transfer::TransferResult::Moved);
        QCOMPARE(done.pid, std::int64_t(123));
        QVERIFY(f.sink.messages().empty());
        const auto accounts = storedRecords(f.files->tlcont());
        // The moved account is gone from its own file and the other one, 124, is untouched.
        QCOMPARE(accounts.size(), size_t(1));
        QCOMPARE(accounts[0].text(tlc::PID), std::string("124"));
        const auto contacts = storedRecords(f.files->contacts());
        QCOMPARE(contacts.size(), size_t(2));
        QCOMPARE(contacts[1].integer(con::PID), std::int64_t(123));
        QCOMPARE(contacts[1].text(con::CONTACT), std::string("Dana Whitfield"));
        QCOMPARE(contacts[1].text(con::COMPANY), std::string("Whitfield Roofing"));
        QCOMPARE(contacts[1].text(con::CITY), std::string("Portland"));
        QCOMPARE(contacts[1].text(con::SID), std::string("W1"));
        QCOMPARE(contacts[1].text(con::LEADCAT), std::string());
        // Stamped as come in on the day of the transfer; the contact entered here is not.
        QCOMPARE(contacts[1].integer(con::IMPDATE), std::int64_t(day));
        QCOMPARE(contacts[0].integer(con::IMPDATE), std::int64_t(0));
        // Every file is closed again.
        QCOMPARE(f.files->tlcont().fm.users(), 0);
        QCOMPARE(f.files->contacts().fm.users(), 0);
    }

    // A TLC:PID that gives no usable contact number takes the next free one.
    void numbering_data() {
        QTest::addColumn<QString>("pid");
        // With `existing` set, Contacts already holds 3 and 9, so the next free number is 10;
        // without it the file is empty and numbering starts at 1.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("digits are the number") << "42" << true << qint64(42);
        QTest::newRow("blank, empty Contacts") << "" << false << qint64(1);
        QTest::newRow("blank") << "" << true << qint64(10);
        QTest::newRow("zero") << "0" << true << qint64(10);
        QTest::newRow("letters") << "A-17" << true << qint64(10);
        // Leading digits are not enough: "17b" is not read as 17 but numbered afresh.
        QTest::newRow("digits then letters") << "17b" << true << qint64(10);
        // Eight digits are refused as a whole rather than cut to seven.
        QTest::newRow("more than seven digits") << "12345678" << true << qint64(10);
        QTest::newRow("negative") << "-5" << true << qint64(10);
    }
    void numbering() {
        QFETCH(QString, pid);
        QFETCH(bool, existing);
        QFETCH(qint64, expected);
        TransferFixture f;
        if (existing) {
            f.addContact(3, "Three");
            f.addContact(9, "Nine");
        }
        const auto at = addAccounts(*f.files, {{pid.toStdString(), "New One"}});
        const auto done = transfer::transferTLCont(*f.files, at[0]);
        QCOMPARE(done.result, transfer::TransferResult::Moved);
        QCOMPARE(done.pid, std::int64_t(expected));
        QVERIFY(f.sink.messages().empty());
        const auto contacts = storedRecords(f.files->contacts());
        // Two contacts were there before if `existing` is set, plus the new one.
        QCOMPARE(contacts.size(), size_t(existing ? 3 : 1));
        // The new contact is the last one read back because its number, 42 or 10, is above the 3
        // and 9 already there.
        QCOMPARE(contacts.back().integer(con::PID), std::int64_t(expected));
        QCOMPARE(contacts.back().text(con::CONTACT), std::string("New One"));
        QVERIFY(storedRecords(f.files->tlcont()).empty());
    }

    // A number is given past every waiting accounting contact's too (read as the
    // transfer reads it: "0012" is 12), so that each of them can still be moved.
    void aNewNumberTakesNoWaitingAccountingContactsNumber() {
        TransferFixture f;
        f.addContact(3, "Three");
        f.addContact(9, "Nine");
        const auto at = addAccounts(
            *f.files, {{"", "Blank Pid"}, {"10", "Ten"}, {"0012", "Twelve"}, {"x", "Letters"}});
        // Contacts go up to 9, and the waiting accounts hold 10 and 12, so the blank one gets 13.
        // The free 11 is not used: the number goes past the highest one, it does not fill gaps.
        QCOMPARE(transfer::transferTLCont(*f.files, at[0]).pid, std::int64_t(13));
        // The two accounts whose numbers were stepped over can now take them, 10 and 12.
        for (auto [position, pid] : {std::pair{at[1], 10}, std::pair{at[2], 12}}) {
            const auto done = transfer::transferTLCont(*f.files, position);
            QCOMPARE(done.result, transfer::TransferResult::Moved);
            QCOMPARE(done.pid, std::int64_t(pid));
        }
        // "x" gives no number. By now the contacts are 3, 9, 10, 12 and 13, so it gets 14.
        QCOMPARE(transfer::transferTLCont(*f.files, at[3]).pid, std::int64_t(14));
        QVERIFY(f.sink.messages().empty());
        QVERIFY(storedRecords(f.files->tlcont()).empty());
    }

    // Nor one that the issues or work records of a contact that is gone carry: the new
    // contact would take over their history.
    void aNewNumberTakesNoNumberAGoneContactsChildrenCarry() {
        TransferFixture f;
        f.addContact(3, "Three");
        f.addContact(9, "Nine");
        // Both buffers are the shared ones of their files, so each is cleared before it is filled.
        auto& w = f.files->work();
        auto& i = f.files->issue();
        w.rm.open();
        w.buffer.clear();
        w.buffer.setNumber(data::wrk::NUM, 1);
        w.buffer.setNumber(data::wrk::PID, 10);
        QCOMPARE(w.fm.insert(), data::Outcome::Ok);
        i.buffer.clear();
        i.buffer.setNumber(data::iss::NUM, 1);
        // The issue file keeps the contact's number as text while the work file keeps it as a
        // number, so the numbering has to take account of both forms.
        i.buffer.setText(data::iss::CONPID, "11");
        QCOMPARE(i.fm.insert(), data::Outcome::Ok);
        w.rm.close();
        const auto at = addAccounts(*f.files, {{"", "Blank Pid"}});
        const auto done = transfer::transferTLCont(*f.files, at[0]);
        QCOMPARE(done.result, transfer::TransferResult::Moved);
        // Contact 9 would make the next number 10, but the work record carries 10 and the issue
        // carries 11, which leaves 12.
        QCOMPARE(done.pid, std::int64_t(12));
        QVERIFY(f.sink.messages().empty());
    }

    void aNumberInUseMovesNothing() {
        TransferFixture f;
        f.addContact(123, "Already Here");
        const auto at = addAccounts(*f.files, {{"123", "Dana", "Whitfield Roofing"}});
        // Starts out true so that the check below also fails if no message is shown and the
        // callback never runs.
        bool lockedWhileShown = true;
        f.sink.setWhileShown([&](const runtime::Message&) {
            lockedWhileShown = f.files->database().inTransaction();
        });
        const auto done = transfer::transferTLCont(*f.files, at[0]);
        // The callback refers to a local variable that is destroyed before the fixture and its
        // sink, so it is taken out as soon as the transfer is over.
        f.sink.setWhileShown({});
        QCOMPARE(done.result, transfer::TransferResult::Failed);
        QCOMPARE(titles(f.sink), std::vector<std::string>{"Duplicate Key Error"});
        QVERIFY(!lockedWhileShown);  // shown after the transaction ended
        QCOMPARE(
            f.sink.messages()[0].text,
            std::string("Adding this record creates a duplicate entry for the key: con:KeyPID"));
        // The contact that had the number keeps its own company, and the accounting contact is
        // still waiting in its file.
        const auto contacts = storedRecords(f.files->contacts());
        QCOMPARE(contacts.size(), size_t(1));
        QCOMPARE(contacts[0].text(con::COMPANY), std::string("Already Here"));
        QCOMPARE(storedRecords(f.files->tlcont()).size(), size_t(1));
    }

    // The contact is added, then deleting the accounting contact fails: the add is undone.
    void aFailedDeleteLeavesBothFilesAsTheyWere() {
        TransferFixture f;
        f.addContact(9, "Nine");
        const auto at = addAccounts(*f.files, {{"123", "Dana"}, {"", "Blank Pid"}});
        // The first remove on TLCont fails. Later ones work again, which the second half of this
        // test depends on.
        f.faulty->faulty("TLCont").failRemoveAt = 1;
        const auto done = transfer::transferTLCont(*f.files, at[0]);
        QCOMPARE(done.result, transfer::TransferResult::Failed);
        // The delete was tried once and not repeated after it failed.
        QCOMPARE(f.faulty->faulty("TLCont").removes, 1);
        QCOMPARE(titles(f.sink), std::vector<std::string>{"Record was not deleted"});
        QVERIFY(QString::fromStdString(f.sink.messages()[0].text).contains("TLCont.tps"));
        // Contact 123 had been added before the delete failed; finding just contact 9 shows that
        // the add was rolled back.
        const auto contacts = storedRecords(f.files->contacts());
        QCOMPARE(contacts.size(), size_t(1));
        QCOMPARE(contacts[0].integer(con::PID), std::int64_t(9));
        QCOMPARE(storedRecords(f.files->tlcont()).size(), size_t(2));
        QVERIFY(!f.files->database().inTransaction());
        // The buffer does not claim a record that was rolled back.
        QCOMPARE(f.files->contacts().buffer.position(), storage::Position(0));

        // Nothing is left half-done: the next transfer goes through, numbered past the
        // accounting contact still waiting with 123.
        f.sink.clear();
        // Contacts go up to 9 again, but account 123 is still waiting, so the blank one gets 124.
        // This also shows that a failed transfer does not block the next.
        QCOMPARE(transfer::transferTLCont(*f.files, at[1]).pid, std::int64_t(124));
        QVERIFY(f.sink.messages().empty());
        QCOMPARE(storedRecords(f.files->contacts()).size(), size_t(2));
        QCOMPARE(storedRecords(f.files->tlcont()).size(), size_t(1));
    }

    void noRecordMovesNothing() {
        TransferFixture f;
        const auto at = addAccounts(*f.files, {{"1", "One"}});
        QCOMPARE(transfer::transferTLCont(*f.files, 0).result, transfer::TransferResult::NoRecord);
        // A position other than 0 can also have no record: the file holds one account, and this
        // lies 100 past it. Both cases return NoRecord without a message.
        QCOMPARE(transfer::transferTLCont(*f.files, at[0] + 100).result,
                 transfer::TransferResult::NoRecord);
        QVERIFY(f.sink.messages().empty());
        QVERIFY(storedRecords(f.files->contacts()).empty());
        QCOMPARE(storedRecords(f.files->tlcont()).size(), size_t(1));
    }
};
// Registration runs during static initialisation, before main() walks the list. Within this file
// it follows the order of the macros, so this class comes ahead of the window tests.
VX_QT_TEST(TLContTransferTest);

// Drives the browse and the form as a user would, by control label, key and click, then checks
// both the list on screen and the records stored. Each test gets a new ContactFixture from init().
// openBrowse() comes first, because it sets the thread that top() and backTo() look at.
class TLContWindowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    int m_thread = 0;

    ui::Window* openBrowse() { return f->start(transfer::brwTLCust(f->env), &m_thread); }
    ui::Window* top() { return f->top(m_thread); }
    // Waits until `w` is the top window again, as it is after a form closes, since closing may
    // take a turn of the event loop. Gives false after two seconds.
    bool backTo(ui::Window* w) {
        return QTest::qWaitFor([&] { return top() == w; }, 2000);
    }
    // Reads the rows the browse has loaded, not the file, so a record that has gone can still be
    // listed until the browse reads again.
    static std::vector<std::string> pids(ui::Window* w) {
        std::vector<std::string> out;
        for (const auto& r : browseOf(w)->model().rows()) out.push_back(r.text(tlc::PID));
        return out;
    }
    // With no current row this gives a text that matches no PID, so a comparison fails with a
    // readable value.
    static std::string highlighted(ui::Window* w) {
        const storage::Record* r = browseOf(w)->currentRecord();
        return r ? r->text(tlc::PID) : std::string("<none>");
    }
    static void showTab(ui::Window* w, int tab) {
        w->control<QTabWidget>("?CURRENTTAB")->setCurrentIndex(tab);
    }
    // Finds the row by its PID among those loaded and makes it current. False means that the PID
    // is not listed or that the browse did not settle on it.
    static bool highlight(ui::Window* w, const std::string& pid) {
        const auto p = pids(w);
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i] == pid) {
                browseOf(w)->setCurrentRow(int(i));
                return highlighted(w) == pid;
            }
        return false;
    }
    // Four accounting contacts; each order lists them differently.
    void addFixture() {
        // The values are chosen so that PID, customer number, vendor number, SID, contact, company
        // and city all sort differently; mixed case ("beta co", "Alpha Inc") shows that the text
        // orders ignore case.
        const auto at = addAccounts(*f->files, {
                                                   {"P3", "carol", "Zeta Co", "Salem", "K2", 3, 0},
                                                   {"P1", "Bob", "Alpha Inc", "Eugene", "T4", 0, 7},
                                                   {"P4", "dave", "Mid LLC", "Bend", "D1", 1, 3},
                                                   {"P2", "Anna", "beta co", "astoria", "M3", 2, 0},
                                               });
        QCOMPARE(at.size(), size_t(4));
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees records or
    // windows left by another.
    void init() { f = std::make_unique<ContactFixture>(); }
    void cleanup() { f.reset(); }

    // Each tab's order (first row highlighted), then a typed locator character.
    void ordersAndLocators_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("located");
        QTest::newRow("PID") << 0 << "PID" << QStringList{"P1", "P2", "P3", "P4"} << "p"
                             << "P1";
        // Customer numbers; 0 is not in the key.
        QTest::newRow("SID") << 1 << "SID" << QStringList{"P4", "P2", "P3"} << "2"
                             << "P2";
        // The captions do not name the orders. This tab goes by vendor number, P4 with 3 and P1
        // with 7, and leaves out the zeros. Typing "5" matches nothing and lands on the next one
        // up, 7.
        QTest::newRow("Contact") << 2 << "Contact" << QStringList{"P4", "P1"} << "5"
                                 << "P1";
        // Ordered by SID: D1, K2, M3, T4. A typed "l" lands on the first at or after it, M3, which
        // is P2.
        QTest::newRow("Company") << 3 << "Company" << QStringList{"P4", "P3", "P2", "P1"} << "l"
                                 << "P2";
        // Ordered by contact name without regard to case: Anna, Bob, carol, dave. "C" finds carol.
        QTest::newRow("City") << 4 << "City" << QStringList{"P2", "P1", "P3", "P4"} << "C"
                              << "P3";
        // Ordered by company: Alpha Inc, beta co, Mid LLC, Zeta Co. "m" finds Mid LLC.
        QTest::newRow("State") << 5 << "State" << QStringList{"P1", "P2", "P4", "P3"} << "m"
                               << "P4";
        // Ordered by city: astoria, Bend, Eugene, Salem. "E" finds Eugene.
        QTest::newRow("Zip") << 6 << "Zip" << QStringList{"P2", "P4", "P1", "P3"} << "E"
                             << "P1";
    }
    void ordersAndLocators() {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QStringList, order);
        QFETCH(QString, typed);
        QFETCH(QString, located);
        // STA and ZIP (the last two tabs) are blank here: those orders are checked below.
        addFixture();
        ui::Window* w = openBrowse();
        QVERIFY(w);
        QCOMPARE(w->control<QTabWidget>("?CURRENTTAB")->tabText(tab), caption);
        showTab(w, tab);
        std::vector<std::string> expected;
        for (const QString& p : order) expected.push_back(p.toStdString());
        QCOMPARE(pids(w), expected);
        QCOMPARE(highlighted(w), expected.front());
        // The key goes to the list itself, with no entry field to click first.
        QTest::keyClicks(listOf(w), typed);
        QCOMPARE(QString::fromStdString(highlighted(w)), located);
        QVERIFY(f->sink.messages().empty());
    }

    void theBrowseWindow() {
        auto at = addAccounts(*f->files, {{"P1", "Ann", "Co", "", "", 0, 0, 739000, "739010"}});
        ui::Window* w = openBrowse();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Tallyon Contact file"));
        auto* sheet = w->control<QTabWidget>("?CURRENTTAB");
        QCOMPARE(sheet->count(), 9);
        QCOMPARE(sheet->tabText(7), QString("LastCall"));
        QCOMPARE(sheet->tabText(8), QString("Recall"));
        QVERIFY(button(w, "?SELECT:2")->isHidden());
        QVERIFY(button(w, "?INSERT:3")->isHidden());
        // Enabled because there is a row to act on; theInsertKeyStillInserts checks that both are
        // off in an empty list.
        QVERIFY(button(w, "?CHANGE:3")->isEnabled());
        QVERIFY(button(w, "?DELETE:3")->isEnabled());
        QCOMPARE(w->defaultButton(), button(w, "?CLOSE"));
        // LCL (a long) and RCL (a text) both shown as dates.
        auto& model = browseOf(w)->model();
        // The expected text is made with the same picture, so the test does not spell out a date
        // format.
        const auto d1 = runtime::Picture::literal("@d1");
        QCOMPARE(model.data(model.index(0, 7)).toString().trimmed().toStdString(),
                 d1.format(runtime::Value(std::int64_t(739000))));
        QCOMPARE(model.data(model.index(0, 8)).toString().trimmed().toStdString(),
                 d1.format(runtime::Value(std::int64_t(739010))));
        // STA and ZIP orders: "LastCall" and "Recall".
        auto& t = f->files->tlcont();
        t.rm.open();
        // The two records sort one way by state (CA, WA) and the other way by zip (10, 30), so the
        // two tabs cannot be mixed up unnoticed. They are added while the browse is open and
        // appear when a tab is chosen.
        for (auto [pid, sta, zip] : {std::tuple{"Q1", "WA", "10"}, std::tuple{"Q2", "CA", "30"}}) {
            t.buffer.clear();
            t.buffer.setText(tlc::PID, pid);
            t.buffer.setText(tlc::STA, sta);
            t.buffer.setText(tlc::ZIP, zip);
            QVERIFY(t.fm.file()->add(t.buffer.record()).ok());
        }
        t.rm.close();
        showTab(w, 7);
        // P1 comes first in both orders because its state and zip are blank.
        QCOMPARE(pids(w), (std::vector<std::string>{"P1", "Q2", "Q1"}));
        showTab(w, 8);
        QCOMPARE(pids(w), (std::vector<std::string>{"P1", "Q1", "Q2"}));
        QTest::keyClicks(listOf(w), "3");
        QCOMPARE(highlighted(w), std::string("Q2"));
        // Exit closes the window with both files.
        QVERIFY(f->files->contacts().fm.users() > 0);
        QTest::mouseClick(button(w, "?CLOSE"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return f->files->tlcont().fm.users() == 0 && f->files->contacts().fm.users() == 0;
            },
            2000));
    }

    void changeAndDeleteThroughTheForm() {
        addAccounts(*f->files,
                    {{"P1", "Ann Lee", "Lee Co", "", "", 5, 0, 739000}, {"P2", "Bo", "Bo Co"}});
        ui::Window* w = openBrowse();
        QVERIFY(w);
        QVERIFY(highlight(w, "P1"));
        QTest::mouseClick(button(w, "?CHANGE:3"), Qt::LeftButton);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        QCOMPARE(form->windowTitle(), QString("Changing a TLCont Record"));
        // Focus arrives through the event loop, so the comparison is retried rather than made
        // once.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(entry(form, "?TLC:CUSTNUM")));
        QCOMPARE(entry(form, "?TLC:CUSTNUM")->text().trimmed(), QString("5"));
        QCOMPARE(entry(form, "?TLC:CON")->text().trimmed(), QString("Ann Lee"));
        // A number here (grouped as @n shows it), not a date.
        QCOMPARE(entry(form, "?TLC:LCL")->text().trimmed(), QString("739,000"));
        retype(entry(form, "?TLC:CON"), "Ann Lee-Park");
        retype(entry(form, "?TLC:CUSTNUM"), "8");
        form->control<QPlainTextEdit>("?TLC:COMMENTS")->setPlainText("met at the fair");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        // Read back from the file rather than from the browse, to show that OK really saved.
        auto stored = f->storedIn(f->files->tlcont());
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored[0].text(tlc::CON), std::string("Ann Lee-Park"));
        QCOMPARE(stored[0].integer(tlc::CUSTNUM), std::int64_t(8));
        QCOMPARE(stored[0].text(tlc::COMMENTS), std::string("met at the fair"));
        // The browse stays on the changed record after the form closes.
        QCOMPARE(highlighted(w), std::string("P1"));

        // Ctrl+' in a "General" entry brings back the last saved value.
        QTest::mouseClick(button(w, "?CHANGE:3"), Qt::LeftButton);
        form = top();
        retype(entry(form, "?TLC:CON"), "Someone Else");
        // The form was saved once above, so there is a history value to bring back over "Someone
        // Else".
        QTest::keyClick(entry(form, "?TLC:CON"), Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(entry(form, "?TLC:CON")->text().trimmed(), QString("Ann Lee-Park"));
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QVERIFY(f->sink.messages().empty());

        // The answer is set before the click because the question is asked during it. With No both
        // records stay; with Yes, P1 goes.
        f->sink.script({Answer::No});
        QTest::mouseClick(button(w, "?DELETE:3"), Qt::LeftButton);
        QCOMPARE(f->storedIn(f->files->tlcont()).size(), size_t(2));
        f->sink.script({Answer::Yes});
        QTest::mouseClick(button(w, "?DELETE:3"), Qt::LeftButton);
        // The sink was not cleared in between, so both questions are counted here.
        QCOMPARE(titles(f->sink), (std::vector<std::string>{"Confirm Delete", "Confirm Delete"}));
        stored = f->storedIn(f->files->tlcont());
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].text(tlc::PID), std::string("P2"));
        QCOMPARE(pids(w), std::vector<std::string>{"P2"});
    }

    // The Insert button is hidden; the Insert key adds a record through the form.
    void theInsertKeyStillInserts() {
        ui::Window* w = openBrowse();
        QVERIFY(w);
        QVERIFY(pids(w).empty());
        QVERIFY(!button(w, "?CHANGE:3")->isEnabled());
        QVERIFY(!button(w, "?DELETE:3")->isEnabled());
        QTest::keyClick(listOf(w), Qt::Key_Insert);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        QCOMPARE(form->windowTitle(), QString("Adding a TLCont Record"));
        QVERIFY(entry(form, "?TLC:PID")->text().trimmed().isEmpty());
        retype(entry(form, "?TLC:PID"), "77");
        retype(entry(form, "?TLC:COM"), "Harbor Supply");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        const auto stored = f->storedIn(f->files->tlcont());
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].text(tlc::COM), std::string("Harbor Supply"));
        QCOMPARE(pids(w), std::vector<std::string>{"77"});
        QVERIFY(f->sink.messages().empty());
    }

    void theTransferButton() {
        // Contact 123 is taken beforehand, so the account with the same PID cannot be moved at the
        // end of this test.
        f->add({{123, "", "", "Taken"}});
        addAccounts(*f->files,
                    {{"P1", "Ann Lee", "Lee Co"}, {"123", "Dup", "Dup Co"}, {"55", "Cy", "Cy Co"}});
        ui::Window* w = openBrowse();
        QVERIFY(w);
        // PIDs are text and sort as text, which is why the lists below run "123", "55", "P1".
        QVERIFY(highlight(w, "55"));
        QTest::mouseClick(button(w, "?BUTTON6"), Qt::LeftButton);
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(f->stored(55).text(con::CONTACT), std::string("Cy"));
        QCOMPARE(f->storedIn(f->files->tlcont()).size(), size_t(2));
        // The moved row stays listed until the list is read again ...
        QCOMPARE(pids(w), (std::vector<std::string>{"123", "55", "P1"}));
        // ... and moving it once more adds nothing: its record has gone.
        QTest::mouseClick(button(w, "?BUTTON6"), Qt::LeftButton);
        // Still the two contacts 123 and 55. The second click finds no record behind the stale
        // row, and the list, read again, drops it.
        QCOMPARE(f->stored().size(), size_t(2));
        QCOMPARE(pids(w), (std::vector<std::string>{"123", "P1"}));

        // A number in use: the user is told, nothing moves.
        QVERIFY(highlight(w, "123"));
        QTest::mouseClick(button(w, "?BUTTON6"), Qt::LeftButton);
        QCOMPARE(titles(f->sink), std::vector<std::string>{"Duplicate Key Error"});
        QCOMPARE(f->stored(123).text(con::COMPANY), std::string("Taken"));
        QCOMPARE(f->storedIn(f->files->tlcont()).size(), size_t(2));
    }

    void gallery() {
        addAccounts(
            *f->files,
            {{"1001", "Dana Whitfield", "Whitfield Roofing", "Portland", "WR-1", 101, 0, 738990,
              "739020"},
             {"1002", "Luis Ortega", "Ortega Landscaping", "Salem", "OL-4", 102, 0, 738995},
             {"1003", "Mei Chen", "Chen Dental Group", "Eugene", "CD-2", 0, 17, 739001, "739030"}});
        ui::Window* w = openBrowse();
        QVERIFY(w);
        // Checks that an image was written and can be loaded, not what it looks like.
        QString file = ui::writeGalleryImage(w, QStringLiteral(VX_GALLERY_DIR), "BrwTLCust");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
        QTest::mouseClick(button(w, "?CHANGE:3"), Qt::LeftButton);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        file = ui::writeGalleryImage(form, QStringLiteral(VX_GALLERY_DIR), "UpdateTLCont");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
    }

    // Ctrl+' brings back the entries of record fields 1 to 32, the four "General" tabs,
    // in window order; the comments on their own tab are not among them.
    void theFormsHistoryIsTheGeneralTabsEntries() {
        // Compares the form's definition with its history list directly; no window is opened.
        const ui::WindowDefinition d = transfer::updateTLContWindow();
        const std::vector<QString> history = transfer::updateTLContHistory();
        QCOMPARE(history.size(), size_t(32));
        QCOMPARE(history.front(), QStringLiteral("?TLC:CUSTNUM"));
        QCOMPARE(history.back(), QStringLiteral("?TLC:CCT"));
        std::vector<QString> generalEntries;
        // An entry counts as "General" by its direct parent: whatever is not on ?TAB:5. A new
        // entry on one of the other tabs therefore has to be added to the history too.
        for (const ui::ControlDef& c : d.controls)
            if (c.kind == ui::ControlKind::Entry && c.parent != QStringLiteral("?TAB:5"))
                generalEntries.push_back(c.label);
        // Compares the order as well as the labels, so the history must follow the order of the
        // controls in the definition.
        QCOMPARE(history, generalEntries);
        QVERIFY(std::find(history.begin(), history.end(), QStringLiteral("?TLC:COMMENTS")) ==
                history.end());
    }
};
VX_QT_TEST(TLContWindowsTest);

#include "accounting_contacts_test.moc"
