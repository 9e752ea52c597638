/*
 * Checks that the recall reminder reads the contacts file without changing or creating it. The
 * fixture stores six contacts dated around one day and closes the file, and the tests then read
 * the list back from disk through readDueContacts. One test reads while a transaction is open, and
 * the last compares hashes of the file around both the function call and a run of the reminder
 * program. The expected counts rest on the fixture's rows, three of which are due.
 */
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "data/data_fixture.h"
#include "platform/runtime/clock.h"
#include "reminder/due_contacts.h"

namespace vx::reminder {
namespace {

using namespace data;

class Reminder : public data::testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        auto& c = m_files->contacts();
        c.rm.open();
        // Due are rows 4 (-9), 6 (-1) and 1 (0). Row 2 lies a day ahead, row 3 is overdue but in
        // category Hide, and row 5 has no date. Another due row here would change the counts 3 and
        // 4 in the tests.
        const struct {
            std::int64_t pid;
            const char* name;
            const char* cat;
            int days;  // recall date from today; no date when 99
        } rows[] = {{1, "Today", "", 0},      {2, "Future", "", 1},   {3, "Hidden", "Hide", -3},
                    {4, "Oldest", "HOT", -9}, {5, "Undated", "", 99}, {6, "Yesterday", "", -1}};
        for (const auto& r : rows) {
            // One buffer serves all six inserts, so it is cleared to keep a field of the last row
            // out of the next.
            c.buffer.clear();
            c.buffer.setNumber(con::PID, r.pid);
            c.buffer.setText(con::CONTACT, r.name);
            c.buffer.setText(con::LEADCAT, r.cat);
            c.buffer.setText(con::TP1, "555-01" + std::to_string(r.pid));
            c.buffer.setText(con::TP1E, r.pid == 4 ? "12" : "");
            c.buffer.setDate(con::RCDATE, r.days == 99 ? 0 : m_today + r.days);
            ASSERT_EQ(c.fm.insert(), Outcome::Ok);
        }
        c.rm.close();
    }
    QByteArray contactsBytes() const {
        QFile f(QString::fromStdString(path("CONTACTS.TPS")));
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return
        // one.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    // Read once per test, before SetUp runs, so the rows and the queries share one day even if
    // midnight passes in between.
    runtime::DayNumber m_today = runtime::SystemClock().today();
};

TEST_F(Reminder, ListsTheDueAndOverdueEarliestFirstWithTheirPhones) {
    const DueList due = readDueContacts(dir(), m_today);
    ASSERT_TRUE(due.readable) << due.error;
    EXPECT_EQ(due.count, 3);
    std::vector<std::string> names;
    for (const auto& c : due.contacts) names.push_back(c.contact);
    EXPECT_EQ(names, (std::vector<std::string>{"Oldest", "Yesterday", "Today"}));
    // Row 4 alone has an extension, and its phone is 555-01 followed by its pid.
    EXPECT_NE(dueLine(due.contacts[0]).find("Oldest  555-014 x12"), std::string::npos);
    // The count covers every due contact, also past those listed.
    const DueList cut = readDueContacts(dir(), m_today, 1);
    EXPECT_EQ(cut.count, 3);
    EXPECT_EQ(cut.contacts.size(), 1u);
}

TEST_F(Reminder, AMissingContactsFileIsSaidAndNotMade) {
    QTemporaryDir empty;
    const DueList due = readDueContacts(empty.path().toStdString(), m_today);
    EXPECT_FALSE(due.readable);
    EXPECT_FALSE(due.error.empty());
    EXPECT_FALSE(QFile::exists(empty.filePath("CONTACTS.TPS")));
}

TEST_F(Reminder, ReadsWhileAnotherStationIsWriting) {
    auto& c = m_files->contacts();
    c.rm.open();
    ASSERT_EQ(c.fm.ensureOpen(), Outcome::Ok);
    {
        // The inner block ends the transaction before the file is closed below.
        storage::Transaction tx(m_files->database(), {c.fm.file()});
        ASSERT_TRUE(tx.active());
        c.buffer.clear();
        c.buffer.setNumber(con::PID, 7);
        c.buffer.setDate(con::RCDATE, m_today);
        ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        // The other station's contact is not committed yet: the reminder sees the file
        // as it was, and does not wait for the lock.
        const DueList due = readDueContacts(dir(), m_today);
        EXPECT_TRUE(due.readable) << due.error;
        EXPECT_EQ(due.count, 3);
        ASSERT_TRUE(tx.commit().ok());
    }
    c.rm.close();
    // Contact 7 is due today, so after the commit the three become four.
    EXPECT_EQ(readDueContacts(dir(), m_today).count, 4);
}

// A file as a script writes it: without the hidden columns and the schema version, which
// opening it for writing would add.
void stripToAScriptsFile(const std::string& path) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE Contacts DROP COLUMN _version; PRAGMA user_version=0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(Reminder, TheProgramLeavesTheDataFileAsItWas) {
    stripToAScriptsFile(path("CONTACTS.TPS"));
    // Hashed after the stripping, so that change is not counted against the reader.
    const QByteArray before = contactsBytes();
    const DueList due = readDueContacts(dir(), m_today);
    EXPECT_TRUE(due.readable) << due.error;
    EXPECT_EQ(due.count, 3);
    EXPECT_EQ(contactsBytes(), before);

    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir()));
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VX_CLOSE_AFTER_MS", "200");
    p.setProcessEnvironment(env);
    p.start(VX_REMINDER, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(contactsBytes(), before);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("CONTACTS.TPS-journal"))));
}

}  // namespace
}  // namespace vx::reminder
