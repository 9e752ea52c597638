/*
 * Checks the file managers against real files in a temporary directory: when files are made and
 * opened, how records are numbered and reserved, and what the user is told when something fails. A
 * test opens a file's rm, fills the buffer, calls the fm and then compares the outcome, the
 * messages the sink recorded and the records on disk. Where a file is damaged or altered from
 * outside, the rm is closed first, so that the next use opens the file afresh and meets the
 * change. TwoStations puts a second set of managers over the same directory, and the last test
 * builds its own set on a small disk it can fill.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>
#include <fstream>

#include "data/numbering.h"
#include "data_fixture.h"
#include "support/small_disk.h"

namespace vx::data::testing {
namespace {

using runtime::Answer;

bool exists(const std::string& p) { return QFile::exists(QString::fromStdString(p)); }

// rm.open() only announces the use of a file; the first operation of the fm makes it on disk. The
// file is therefore looked for both before and after the fetch.
TEST_F(DataTest, FilesAreCreatedAtTheirFirstUseNotAtOpen) {
    auto& cat = m_files->cat();
    cat.rm.open();
    EXPECT_FALSE(exists(path("CAT.TPS")));
    EXPECT_EQ(cat.fm.fetch(cat::KeyDesc),
              Outcome::Failed);  // empty file: nothing found, nothing said
    EXPECT_TRUE(exists(path("CAT.TPS")));
    EXPECT_TRUE(m_sink.messages().empty());
    cat.rm.close();
    EXPECT_FALSE(cat.fm.isOpenOnDisk());
    // Using one file does not make the others.
    EXPECT_FALSE(exists(path("CONTACTS.TPS")));
    // TLCont keeps its own name on disk.
    m_files->tlcont().rm.open();
    // Opens, and here creates, the file without reading or writing a record.
    ASSERT_EQ(m_files->tlcont().fm.ensureOpen(), Outcome::Ok);
    EXPECT_TRUE(exists(path("TLCont.tps")));
}

// No rm.open() comes before the insert. The refusal comes before the disk is touched, which the
// last check shows by the file still being absent.
TEST_F(DataTest, UsingAFileNobodyOpenedIsRefused) {
    EXPECT_EQ(m_files->cat().fm.insert(), Outcome::Failed);
    ASSERT_EQ(m_sink.messages().size(), 1u);
    EXPECT_EQ(lastMessage().title, "File Usage Error");
    EXPECT_EQ(lastMessage().text, "Attempt to use file (Cat) before it was opened");
    EXPECT_FALSE(exists(path("CAT.TPS")));
}

TEST_F(DataTest, ATextFileInThePlaceOfADataFileIsFatalAndLeftAsItWas) {
    const std::string text = "PID,CONTACT\n1,Ann Smith\n";
    { std::ofstream(path("CONTACTS.TPS"), std::ios::binary) << text; }
    // The stream in the braces above was a temporary, so the text is flushed and the file closed
    // by now.
    auto& c = m_files->contacts();
    c.rm.open();
    EXPECT_EQ(c.fm.fetch(con::KeyPID), Outcome::Fatal);
    // The fixture's fatal handler only counts, so the test goes on where the program would end.
    EXPECT_EQ(m_fatals, 1);
    EXPECT_EQ(lastMessage().title, "File Access Error");
    EXPECT_EQ(lastMessage().text,
              "File (Contacts) could not be opened.  Error: Not A Data File Of This Layout (90)."
              "  Press OK to end this application");
    std::ifstream in(path("CONTACTS.TPS"), std::ios::binary);
    // Reads the raw bytes up to the end of the file, white space included; the empty braces stand
    // for the end iterator.
    std::string back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, text);
    c.rm.close();
}

TEST_F(DataTest, AReadOnlyFileOpensReadOnlyAfterAccessDenied) {
    auto& cat = m_files->cat();
    cat.rm.open();
    cat.buffer.setText(cat::DESC, "HOT");
    ASSERT_EQ(cat.fm.insert(), Outcome::Ok);
    cat.rm.close();
    // 0444 takes away write permission for everyone, but root writes in spite of it, so this test
    // needs an ordinary user.
    ASSERT_EQ(::chmod(path("CAT.TPS").c_str(), 0444), 0);

    cat.rm.open();
    // Lower case on purpose: the key matches without regard to case, and the fetch then puts the
    // stored spelling, HOT, into the buffer.
    cat.buffer.setText(cat::DESC, "hot");
    EXPECT_EQ(cat.fm.fetch(cat::KeyDesc), Outcome::Ok);
    EXPECT_EQ(cat.buffer.text(cat::DESC), "HOT");
    EXPECT_TRUE(cat.fm.readOnly());
    // The fetch above succeeded all the same: falling back to read-only costs one message and not
    // the operation.
    EXPECT_EQ(titles(), std::vector<std::string>{"Access Denied"});
    EXPECT_EQ(lastMessage().text, "Could not get write access to Cat so trying read-only.");
    cat.buffer.setText(cat::DESC, "Warm");
    // The file stays readable, but a write is refused as Failed and not as Fatal.
    EXPECT_EQ(cat.fm.insert(), Outcome::Failed);
    EXPECT_EQ(lastMessage().title, "Record Insert Error");
    cat.rm.close();
    ::chmod(path("CAT.TPS").c_str(), 0644);
}

TEST_F(DataTest, DamagedKeysAreRebuiltAfterInvalidKey) {
    auto& cat = m_files->cat();
    cat.rm.open();
    cat.buffer.setText(cat::DESC, "HOT");
    ASSERT_EQ(cat.fm.insert(), Outcome::Ok);
    cat.rm.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("CAT.TPS").c_str(), &db), SQLITE_OK);
    // Removes the index behind the key and leaves the records, so there is still everything needed
    // to build it again.
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX KeyDesc", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    cat.rm.open();
    cat.buffer.setText(cat::DESC, "hot");
    // The rebuild happens inside this call: the caller gets its record at once and need not try
    // again.
    EXPECT_EQ(cat.fm.fetch(cat::KeyDesc), Outcome::Ok);
    EXPECT_EQ(titles(), std::vector<std::string>{"Invalid Key"});
    EXPECT_EQ(lastMessage().text, "Cat key file is invalid. Key must be rebuilt.");
    cat.rm.close();
}

TEST_F(DataTest, NumbersAreTheHighestPlusOneAndACancelledOneIsGivenOutAgain) {
    auto& iss = m_files->issue();
    iss.rm.open();
    std::vector<std::int64_t> got;
    for (int i = 0; i < 2; ++i) {
        iss.buffer.clear();
        // Reserving writes a record and the insert then fills that same record, so two rounds
        // leave two records and not four. In the empty file the first number is 1.
        ASSERT_EQ(iss.fm.reserveNumber(), Outcome::Ok);
        got.push_back(iss.buffer.number(iss::NUM));
        ASSERT_EQ(iss.fm.insert(), Outcome::Ok);
    }
    EXPECT_EQ(got, (std::vector<std::int64_t>{1, 2}));

    // The reserved record is in the file at once, so another station cannot take it.
    iss.buffer.clear();
    ASSERT_EQ(iss.fm.reserveNumber(), Outcome::Ok);
    EXPECT_EQ(iss.buffer.number(iss::NUM), 3);
    EXPECT_EQ(iss.fm.file()->recordCount(), 3);
    // Takes the reserved record out again. The highest number is then 2 once more, which is why
    // the next reservation gets 3 a second time.
    iss.fm.cancelReservation();
    EXPECT_EQ(iss.fm.file()->recordCount(), 2);
    iss.buffer.clear();
    ASSERT_EQ(iss.fm.reserveNumber(), Outcome::Ok);
    EXPECT_EQ(iss.buffer.number(iss::NUM), 3);
    iss.rm.close();  // the last user gone, a pending reservation is given back
    iss.rm.open();
    EXPECT_EQ(iss.fm.file()->recordCount(), 2);
    iss.rm.close();
    EXPECT_TRUE(m_sink.messages().empty());
}

// Values another tool wrote into CON:PID: a text sorts above every number in SQLite and
// reads as 0; the numbering passes over them and takes the highest number.
TEST_F(DataTest, TextInTheNumberColumnDoesNotBlockNumbering) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(4, "Four");
    addContact(9, "Nine");
    c.rm.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("CONTACTS.TPS").c_str(), &db), SQLITE_OK);
    // Written by a separate connection while the manager has the file closed, as another tool
    // would do it.
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO Contacts (PID, COMPANY) VALUES ('abc', 'Text'), "
                           "('12abc', 'Digits then text'), (' ', 'Blank')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    c.rm.open();
    // The highest true number is 9, so 10 and then 11 follow. Reading '12abc' as 12 would have
    // given 13.
    for (std::int64_t expected : {10, 11}) {
        c.buffer.clear();
        ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
        EXPECT_EQ(c.buffer.number(con::PID), expected);
        ASSERT_EQ(c.fm.insert(), Outcome::Ok);
    }
    EXPECT_TRUE(m_sink.messages().empty());
    c.rm.close();
}

// A run of adds in one transaction reads the highest number once and goes on from the
// number the add before gave, stepping over one taken behind its back.
TEST_F(DataTest, NumbersAfterTheLastGivenStepOverOnesTakenMeanwhile) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(4, "Four");
    addContact(9, "Nine");
    storage::DataFile* file = c.fm.file();
    {
        // The transaction covers both the reading of the highest number and the adds that build on
        // it.
        storage::Transaction tx(m_files->database(), {file});
        ASSERT_TRUE(tx.active());
        Numbering numbering(c.fm.def(), *file);
        // `last` goes in and out: addAfter() starts from the number after it and writes back the
        // one it gave. Here 9 becomes 10; then 11 is found taken, and 10 becomes 12.
        std::int64_t last = 0;
        ASSERT_TRUE(numbering.highest(last).ok());
        EXPECT_EQ(last, 9);
        c.buffer.clear();
        ASSERT_TRUE(numbering.addAfter(c.buffer, last).ok());
        EXPECT_EQ(last, 10);
        c.buffer.clear();
        c.buffer.setNumber(con::PID, 11);  // another tool's record, numbered without the lock
        // Goes straight to the file and past the numbering, so `last` still says 10 at the next
        // addAfter().
        ASSERT_TRUE(file->add(c.buffer.record()).ok());
        c.buffer.clear();
        ASSERT_TRUE(numbering.addAfter(c.buffer, last).ok());
        EXPECT_EQ(last, 12);
        EXPECT_EQ(c.buffer.number(con::PID), 12);
        ASSERT_TRUE(tx.commit().ok());
    }
    // The contacts are 4, 9, 10, 11 and 12.
    EXPECT_EQ(file->recordCount(), 5);
    c.rm.close();
}

// Several reservations at once (two insert forms open): each is written over or given
// back on its own.
TEST_F(DataTest, SeveralReservationsArePendingAtOnce) {
    auto& c = m_files->contacts();
    c.rm.open();
    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    // Copied whole, with its position, because the buffer is cleared for the second reservation.
    const storage::Record first = c.buffer.record();
    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    const storage::Record second = c.buffer.record();
    // The first reservation is already a record with number 1, so the second gets 2.
    EXPECT_EQ(c.buffer.number(con::PID), 2);
    EXPECT_TRUE(c.fm.reserved(first.position) && c.fm.reserved(second.position));

    // Putting back the whole record restores its position along with its fields. Setting the
    // number alone would not say which reservation the insert belongs to.
    c.buffer.record() = first;
    c.buffer.setText(con::COMPANY, "First");
    ASSERT_EQ(c.fm.insert(), Outcome::Ok);
    EXPECT_EQ(c.buffer.position(), first.position);  // over its reservation, not a new record
    EXPECT_FALSE(c.fm.reserved(first.position));
    // Names its record, because the buffer holds the first one by now.
    EXPECT_EQ(c.fm.cancelReservation(second), Outcome::Ok);
    EXPECT_FALSE(c.fm.reservationPending());
    // Contact 1 was written over its reservation and the record reserved for 2 was removed.
    EXPECT_EQ(c.fm.file()->recordCount(), 1);
    c.rm.close();
}

TEST_F(DataTest, ReservingOnAReadOnlyFileIsRefusedWithoutOfferingARetry) {
    auto& w = m_files->work();
    w.rm.open();
    // Makes the file while the directory's new files are still writable; the chmod below needs it
    // to exist.
    ASSERT_EQ(w.fm.ensureOpen(), Outcome::Ok);
    w.rm.close();
    ::chmod(path("WORK.TPS").c_str(), 0444);
    w.rm.open();
    // No retry can make the file writable: no "Try Again?".
    m_sink.script({Answer::Ok /* Access Denied */, Answer::Ok});
    EXPECT_EQ(w.fm.reserveNumber(), Outcome::Failed);
    // The whole list is compared, so an added question to retry would fail the test.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Access Denied", "Record Insert Error"}));
    EXPECT_EQ(lastMessage().text,
              "An error was experienced during the creation of a record. Error: Access Denied "
              "(5).");
    EXPECT_FALSE(w.fm.reservationPending());
    w.rm.close();
    ::chmod(path("WORK.TPS").c_str(), 0644);
}

TEST_F(DataTest, ADuplicateNamesTheFirstKeyItBreaksAndWritesNothing) {
    auto& cat = m_files->cat();
    cat.rm.open();
    cat.buffer.setText(cat::DESC, "Hot Lead");
    ASSERT_EQ(cat.fm.insert(), Outcome::Ok);
    // The key ignores case and trailing spaces, so both spellings meet the stored "Hot Lead".
    for (const char* again : {"HOT LEAD", "hot lead   "}) {
        cat.buffer.clear();
        cat.buffer.setText(cat::DESC, again);
        EXPECT_EQ(cat.fm.insert(), Outcome::Failed) << again;
        EXPECT_EQ(lastMessage().title, "Duplicate Key Error");
        EXPECT_EQ(lastMessage().text,
                  "Adding this record creates a duplicate entry for the key: CAT:KeyDesc");
    }
    // Both refused inserts left no record behind.
    EXPECT_EQ(cat.fm.file()->recordCount(), 1);
    cat.rm.close();
}

TEST_F(DataTest, KeysLeaveOutEmptyValuesAsRegistered) {
    auto& c = m_files->contacts();
    c.rm.open();
    struct Row {
        std::int64_t pid;
        const char* user1;
        std::int64_t rcdate;
    };
    // Pid 1 has neither user nor date, 2 only a date, 3 only a user and 4 both, so that each key
    // below leaves out different rows.
    for (Row r : {Row{1, "", 0}, Row{2, "", 739000}, Row{3, "bob", 0}, Row{4, "Al", 738000}}) {
        c.buffer.clear();
        c.buffer.setNumber(con::PID, r.pid);
        c.buffer.setText(con::USER1, r.user1);
        c.buffer.setDate(con::RCDATE, r.rcdate);
        ASSERT_EQ(c.fm.insert(), Outcome::Ok);
    }
    // Walks the file in the order of one key and collects the numbers; a record the key leaves out
    // does not turn up. EXPECT is used because a GoogleTest ASSERT cannot stand in a function that
    // returns a value.
    auto order = [&](int key) {
        std::vector<std::int64_t> pids;
        EXPECT_EQ(c.fm.setOrder(key), Outcome::Ok);
        while (c.fm.next() == Outcome::Ok) pids.push_back(c.buffer.number(con::PID));
        return pids;
    };
    // Pids 1 and 3 have date 0 and are left out; 738000 comes before 739000.
    EXPECT_EQ(order(con::KeyRCDate), (std::vector<std::int64_t>{4, 2}));
    // Pid 2 has no user but is in the key, while pid 1, with no date either, is not. The blank
    // user sorts first, then Al, then bob.
    EXPECT_EQ(order(con::KeyUSER1), (std::vector<std::int64_t>{2, 4, 3}));
    // No contact name was set in these rows, yet this key holds them all.
    EXPECT_EQ(order(con::KeyCONTACT), (std::vector<std::int64_t>{1, 2, 3, 4}));
    c.rm.close();

    auto& l = m_files->leads();
    l.rm.open();
    for (Row r : {Row{5, "amy", 0}, Row{2, "Zed", 0}, Row{3, "amy", 0}, Row{1, "", 0}}) {
        l.buffer.clear();
        l.buffer.setNumber(lea::PID, r.pid);
        l.buffer.setText(lea::USER1, r.user1);
        ASSERT_EQ(l.fm.insert(), Outcome::Ok);
    }
    std::vector<std::int64_t> pids;
    ASSERT_EQ(l.fm.setOrder(lea::KeyUSER1), Outcome::Ok);
    while (l.fm.next() == Outcome::Ok) pids.push_back(l.buffer.number(lea::PID));
    // Users run downwards without regard to case: Zed, amy, blank. Equal users run upwards by
    // number, so 3 comes before 5 although 5 was inserted first.
    EXPECT_EQ(pids,
              (std::vector<std::int64_t>{2, 3, 5, 1}));  // a number alone keeps a lead in the key
    l.rm.close();
}

// A second station in the same process: its own connection, buffers and managers.
class TwoStations : public DataTest {
protected:
    // The base class goes first, since it checks that the directory both stations share is there.
    void SetUp() override {
        DataTest::SetUp();
        m_other = std::make_unique<DataFiles>(storage::openSqliteDatabase(dir()), m_otherErrors);
    }
    runtime::ScriptedSink m_otherSink;
    runtime::ErrorManager m_otherErrors{&m_otherSink};
    // Declared last and so destroyed first, while the error manager and the sink it reports to
    // still exist.
    std::unique_ptr<DataFiles> m_other;
};

TEST_F(TwoStations, TheSecondToSaveIsToldAndSeesTheFirstOnesVersion) {
    m_files->contacts().rm.open();
    addContact(7, "Acme");
    auto& mine = m_files->contacts();
    auto& theirs = m_other->contacts();
    theirs.rm.open();
    // Both stations read contact 7 in the same version, so whichever saves second holds an old
    // one.
    for (auto* s : {&mine, &theirs}) {
        s->buffer.clear();
        s->buffer.setNumber(con::PID, 7);
        ASSERT_EQ(s->fm.fetch(con::KeyPID), Outcome::Ok);
    }
    theirs.buffer.setText(con::COMPANY, "Theirs Ltd");
    ASSERT_EQ(theirs.fm.update(ChangedText::Plain), Outcome::Ok);

    mine.buffer.setText(con::COMPANY, "Mine Inc");
    // The refused save also loads the other station's record into the buffer, so "Mine Inc" is
    // gone from it and the text tells the user how to recall it.
    EXPECT_EQ(mine.fm.update(ChangedText::FromRecallForm), Outcome::Changed);
    EXPECT_EQ(lastMessage().title, "Record Was Not Updated");
    EXPECT_EQ(lastMessage().text,
              "This record was changed by another station. Those changes will now be displayed. "
              "Use the Ditto "
              "Button or Ctrl+' to recall your changes.");
    EXPECT_EQ(mine.buffer.text(con::COMPANY), "Theirs Ltd");

    // This station saves again without a fetch: its own save left it holding the current version.
    // The other one holds "Theirs Ltd", which this save makes old.
    theirs.buffer.setText(con::COMPANY, "Again");
    ASSERT_EQ(theirs.fm.update(ChangedText::Plain), Outcome::Ok);
    mine.buffer.setText(con::COMPANY, "Mine Inc");
    EXPECT_EQ(mine.fm.update(ChangedText::Plain), Outcome::Changed);
    // The plain text leaves out the hint about recalling changes.
    EXPECT_EQ(lastMessage().text, "This record was changed by another station.");
    EXPECT_EQ(mine.buffer.text(con::COMPANY), "Again");
    // Now holding the current version, the save goes through.
    mine.buffer.setText(con::COMPANY, "Mine Inc");
    EXPECT_EQ(mine.fm.update(ChangedText::Plain), Outcome::Ok);
    mine.rm.close();
    theirs.rm.close();
}

// Contacts with a trigger another tool added, which deleted every other contact on an
// insert: the user is asked, outside any transaction, whether to remove it. No leaves
// the file untouched and refused; Yes removes it and the insert keeps every contact.
TEST_F(DataTest, ATriggerInAFileIsRemovedOnlyOnTheUsersWord) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(1, "One");
    addContact(2, "Two");
    c.rm.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("CONTACTS.TPS").c_str(), &db), SQLITE_OK);
    // If the trigger ran, an insert of a third contact would leave that contact alone in the file,
    // a count of 1.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER wipe AFTER INSERT ON Contacts BEGIN "
                           "DELETE FROM Contacts WHERE rowid <> new.rowid; END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Counts through its own connection, so only committed records show. Finalizing ends the read,
    // which would otherwise keep a lock on the file during the inserts.
    auto count = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM Contacts", -1, &st, nullptr);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    };
    // Only ever turns from false to true, so one message shown inside a transaction is enough to
    // be noticed at the end.
    bool askedInTransaction = false;
    m_sink.setWhileShown([&](const runtime::Message&) {
        askedInTransaction |= m_files->database().inTransaction();
    });

    m_sink.script({Answer::No});
    c.rm.open();
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 3);
    // Refusing the removal makes the file unusable for this program, so the insert is Fatal and
    // not just Failed.
    EXPECT_EQ(c.fm.insert(), Outcome::Fatal);
    c.rm.close();
    ASSERT_EQ(titles(),
              (std::vector<std::string>{"Objects Not Made By This Program", "File Access Error"}));
    EXPECT_EQ(m_sink.messages()[0].text,
              "The Contacts file holds objects that this program did not make: trigger wipe.  "
              "They would run their own code whenever the program writes to the file.  Remove "
              "them from the file?");
    EXPECT_EQ(m_sink.messages()[0].kind, runtime::MessageKind::Question);
    EXPECT_NE(lastMessage().text.find("File Holds Objects This Program Did Not Make (96): "
                                      "trigger wipe"),
              std::string::npos)
        << lastMessage().text;
    // Neither the insert nor the trigger ran: contacts 1 and 2 are still there.
    EXPECT_EQ(count(), 2);

    m_sink.clear();
    m_sink.script({Answer::Yes});
    // The file was closed after the refusal, so this use opens it anew and the question comes
    // again.
    c.rm.open();
    addContact(3, "Three");
    c.rm.close();
    EXPECT_EQ(titles(), std::vector<std::string>{"Objects Not Made By This Program"});
    EXPECT_FALSE(askedInTransaction);
    // Contacts 1, 2 and 3: the trigger was gone before the insert was written.
    EXPECT_EQ(count(), 3);
    sqlite3_close(db);
}

// A missing file that cannot be made for want of room: the user is told the disk is
// full, naming the file, and the program goes on; once there is room the next operation
// makes it.
TEST(FileManagerOnAFullDisk, AFileThatCannotBeMadeIsToldAndTheProgramGoesOn) {
    // Declared first and so destroyed last, after the managers have let go of their files on it.
    vx::testing::SmallDisk disk;
    VX_NEED_SMALL_DISK(disk);
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    int fatals = 0;
    errors.setFatalHandler([&] { ++fatals; });
    DataFiles files(storage::openSqliteDatabase(disk.path()), errors);
    auto& cat = files.cat();
    cat.rm.open();
    // Filled after rm.open() but before the first operation, so the room runs out just when the
    // file is to be made.
    disk.fill();
    cat.buffer.setText(cat::DESC, "HOT");
    EXPECT_EQ(cat.fm.insert(), Outcome::Failed);
    // A full disk can be put right, so it does not end the program as an unreadable file does.
    EXPECT_EQ(fatals, 0);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].title, "Disk Full");
    EXPECT_EQ(sink.messages()[0].text,
              "There is no room left on the disk for the Cat file.  Error: Disk Full (94): " +
                  disk.path() + "/CAT.TPS.  Make room and try again.");
    disk.free();
    sink.clear();
    // The same insert is tried again without reopening anything; the failed attempt did not leave
    // the manager unusable.
    EXPECT_EQ(cat.fm.insert(), Outcome::Ok);
    EXPECT_TRUE(sink.messages().empty());
    cat.rm.close();
}

}  // namespace
}  // namespace vx::data::testing
