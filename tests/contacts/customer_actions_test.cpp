/*
 * Checks the actions on stored contacts against real SQLite files: marking a contact hot by phone,
 * setting its recall and last-call dates, and purging old recall dates in batches. The fixture
 * puts a fault-injecting wrapper between the data layer and SQLite, so a test can make commits
 * fail at will. Its helpers and the actions under test work on the same Contacts buffer, so a load
 * overwrites what an earlier call left there and the order of calls within a test matters. The
 * full-disk test does without the fixture and runs on a small disk it can fill.
 */
#include "contacts/customer_actions.h"

#include <QProcess>

#include "data/data_fixture.h"
#include "data/faulty_database.h"
#include "platform/storage/sqlite_database.h"
#include "platform/storage/sqlite_file.h"
#include "support/small_disk.h"

namespace vx::contacts {
namespace {

using namespace data;
using data::testing::DataTest;

constexpr runtime::DayNumber kToday = 739000;

class CustomerActions : public DataTest {
protected:
    std::unique_ptr<DataFiles> makeFiles() override {
        auto db =
            std::make_unique<data::testing::FaultyDatabase>(storage::openSqliteDatabase(dir()));
        // Taken before the move below: the DataFiles then owns the database, and this pointer is
        // good only as long as that object lives.
        m_faulty = db.get();
        return std::make_unique<DataFiles>(std::move(db), m_errors);
    }
    void SetUp() override {
        DataTest::SetUp();
        m_files->contacts().rm.open();
    }
    void TearDown() override { m_files->contacts().rm.close(); }

    // Clears the buffer first, so no field of the contact handled before slips into the new
    // record. A failed ASSERT leaves only this helper, not the test that called it.
    void add(std::int64_t pid, const std::string& phone, const std::string& cat = "",
             runtime::DayNumber rc = 0) {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        c.buffer.setText(con::TP1, phone);
        c.buffer.setText(con::LEADCAT, cat);
        c.buffer.setDate(con::RCDATE, rc);
        ASSERT_EQ(c.fm.insert(), Outcome::Ok);
    }
    // The result refers to the shared buffer, not to a copy: the next add, load, category or
    // recall changes what it shows.
    RecordBuffer& load(std::int64_t pid) {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        EXPECT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
        return c.buffer;
    }
    std::string category(std::int64_t pid) { return load(pid).text(con::LEADCAT); }
    runtime::DayNumber recall(std::int64_t pid) { return load(pid).date(con::RCDATE); }
    data::testing::FaultyDatabase* m_faulty = nullptr;
};

TEST_F(CustomerActions, HotListTakesTheFirstContactOfAPhoneInKeyOrder) {
    add(1, "5551112222", "Warm");
    add(2, "5553334444", "Warm");
    add(3, "5551112222", "Cold");  // shares contact 1's phone
    EXPECT_TRUE(setHotCategory(*m_files, "5551112222", true));
    EXPECT_EQ(category(1), "HOT");
    EXPECT_EQ(category(3), "Cold");
    // Taking the phone off the list empties the category; the earlier "Warm" is not brought back.
    EXPECT_TRUE(setHotCategory(*m_files, "5551112222", false));
    EXPECT_EQ(category(1), "");
    EXPECT_EQ(category(2), "Warm");
    EXPECT_TRUE(m_sink.messages().empty());
}

// Contact 1 is stored with an empty phone, so it is the one a lookup of "" could hit. Besides the
// file, the buffer must keep its values, since a form may be showing them.
TEST_F(CustomerActions, NoPhoneOrNoMatchWritesNothing) {
    add(1, "", "Warm");
    add(2, "5553334444", "Warm");
    auto& b = load(2);
    const auto before = b.snapshot();
    for (const char* phone : {"", "9999999999"}) {
        EXPECT_FALSE(setHotCategory(*m_files, phone, true)) << phone;
        EXPECT_TRUE(b.sameValues(before));
    }
    EXPECT_EQ(category(1), "Warm");
    EXPECT_EQ(category(2), "Warm");
}

// The cut-off is today less the days, and only dates strictly before it go. With 30 days it is
// 738970: 738969 is cleared and 738970 stays. With -2 it is 739002, so even today's date is
// cleared.
TEST_F(CustomerActions, PurgeClearsRecallDatesBeforeTheCutOff) {
    struct Case {
        int days;
        std::vector<runtime::DayNumber> kept;  // recall dates of contacts 1..5 afterwards
    };
    // Recall dates: 31 days ago, 30 days ago, yesterday, today, none.
    const std::vector<runtime::DayNumber> dates{kToday - 31, kToday - 30, kToday - 1, kToday, 0};
    for (const Case& c : {Case{30, {0, kToday - 30, kToday - 1, kToday, 0}},
                          Case{0, {0, 0, 0, kToday, 0}}, Case{-2, {0, 0, 0, 0, 0}}}) {
        // Each case adds contacts 1 to 5 again, so the file of the case before is closed and
        // deleted first.
        m_files->contacts().fm.file()->close();
        std::remove(path("CONTACTS.TPS").c_str());
        for (size_t i = 0; i < dates.size(); ++i) add(std::int64_t(i + 1), "", "", dates[i]);
        RecallPurge purge(*m_files, kToday, c.days);
        EXPECT_EQ(purge.cutoff(), kToday - c.days);
        // Small batches: the pass must carry on across them.
        while (purge.step(2)) {
        }
        std::vector<runtime::DayNumber> after;
        for (int pid = 1; pid <= 5; ++pid) after.push_back(recall(pid));
        EXPECT_EQ(after, c.kept) << "Days " << c.days;
    }
}

TEST_F(CustomerActions, SetRecallDateWritesAtOnceButNeverTheNumber) {
    add(7, "5551112222");
    auto& b = load(7);
    b.setText(con::COMPANY, "Edited before the button");
    b.setNumber(con::PID, 8);  // a number change waits for the form's save
    setRecallDate(*m_files, kToday, 7);
    EXPECT_EQ(b.date(con::RCDATE), kToday + 7);
    // The buffer keeps the form's pending number 8, while the write went to the stored contact 7,
    // which the load below still finds under its old number.
    EXPECT_EQ(b.number(con::PID), 8);
    // What the file holds now, even if the form is cancelled:
    auto& stored = load(7);
    EXPECT_EQ(stored.date(con::RCDATE), kToday + 7);
    EXPECT_EQ(stored.text(con::COMPANY), "Edited before the button");

    // Each round works on the contact that the recall or load before it left in the buffer. Zero
    // gives today and -2 gives 738998, so neither is taken as "no date".
    for (int days : {0, -2}) {
        setRecallDate(*m_files, kToday, days);
        EXPECT_EQ(recall(7), kToday + days);
    }
    setLastCall(*m_files, kToday);
    EXPECT_EQ(m_files->contacts().buffer.date(con::LCL), kToday);
}

// Another program keeps a read of Contacts open for longer than a commit waits: each
// batch it blocks is undone and comes again, so no old recall date is left behind.
TEST_F(CustomerActions, APurgeBatchWhoseCommitFailsComesAgain) {
    auto& c = m_files->contacts();
    {
        storage::Transaction tx(m_files->database(), {c.fm.file()});
        for (int pid = 1; pid <= 3000; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setDate(con::RCDATE, kToday - 100);
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    QProcess reader;
    reader.start(VX_STATION_TOOL, {"read", QString::fromStdString(dir()), "4500"});
    // The purge may start only once the other process reports that its read is open; otherwise it
    // could finish before anything blocked it.
    ASSERT_TRUE(reader.waitForReadyRead(10000));
    ASSERT_EQ(reader.readLine().trimmed(), "reading");

    RecallPurge purge(*m_files, kToday, 30);
    purge.run();
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_FALSE(purge.failed());
    // A batch that was undone and repeated counts once, so the total equals the number of
    // contacts.
    EXPECT_EQ(purge.cleared(), 3000);
    EXPECT_TRUE(m_sink.messages().empty());
    storage::Error e;
    auto left = c.fm.file()->view(storage::ViewSpec{}, e);
    ASSERT_TRUE(left);
    std::vector<storage::Record> page;
    // Asks for more than the 3000 stored, so a surplus record would show in the size check.
    left->first(4000, page);
    int dated = 0;
    for (const auto& r : page) dated += r.integer(con::RCDATE) != 0;
    EXPECT_EQ(page.size(), 3000u);
    EXPECT_EQ(dated, 0);
}

// Every commit fails: the purge stops after its attempts, says so, and keeps the count
// true.
TEST_F(CustomerActions, APurgeThatCannotCommitStopsWithAMessage) {
    add(1, "", "", kToday - 100);
    // Set after the insert, which has to succeed, and well above the attempts the purge makes.
    m_faulty->failCommits = 1000;
    RecallPurge purge(*m_files, kToday, 30);
    int steps = 0;
    while (purge.step(10)) ++steps;
    m_faulty->failCommits = 0;
    // The step that gives up returns false and is not counted: with three attempts, two steps
    // would return true.
    EXPECT_EQ(steps, data::kBatchAttempts - 1);
    EXPECT_TRUE(purge.failed());
    EXPECT_EQ(purge.cleared(), 0);
    EXPECT_EQ(titles(), std::vector<std::string>{"Record was not updated"});
    EXPECT_EQ(recall(1), kToday - 100);
}

// The Contacts file's page cache on the station's connection.
std::int64_t contactsCache(DataFiles& files) {
    // Unwraps the fault wrapper to reach the SQLite connection. If either cast fails the result is
    // 0, which the test rejects before it compares anything.
    auto* faulty = dynamic_cast<data::testing::FaultyFile*>(files.contacts().fm.file());
    auto* real = dynamic_cast<storage::sqlite::SqliteFile*>(faulty ? faulty->real() : nullptr);
    if (!real) return 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(real->database().handle(), "PRAGMA \"Contacts\".cache_size", -1, &st,
                       nullptr);
    const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

// The purge works with a large page cache and gives the file its own back when it is
// done, and when it is dropped half-way (the browse's window closed).
TEST_F(CustomerActions, APurgeGivesTheFileItsPageCacheBack) {
    for (int pid = 1; pid <= 3; ++pid) add(pid, "", "", kToday - 100);
    const std::int64_t before = contactsCache(*m_files);
    ASSERT_NE(before, 0);
    {
        RecallPurge purge(*m_files, kToday, 30);
        // Three contacts in batches of one: after this step two are left, so the purge is still
        // under way when the cache is read.
        ASSERT_TRUE(purge.step(1));
        // SQLite reads a negative cache_size as kibibytes and a positive one as pages, hence the
        // minus sign.
        EXPECT_EQ(contactsCache(*m_files), -std::int64_t(kPurgeCacheKb));
        while (purge.step(1)) {
        }
        EXPECT_EQ(purge.cleared(), 3);
        // Checked while the purge object still exists: finishing the work restores the cache, not
        // just the destructor.
        EXPECT_EQ(contactsCache(*m_files), before);
    }
    add(4, "", "", kToday - 100);
    add(5, "", "", kToday - 100);
    {
        RecallPurge purge(*m_files, kToday, 30);
        // One of the two new contacts is still dated here, so the purge is dropped unfinished at
        // the end of the block and its destructor has to restore the cache.
        ASSERT_TRUE(purge.step(1));
        EXPECT_EQ(contactsCache(*m_files), -std::int64_t(kPurgeCacheKb));
    }
    EXPECT_EQ(contactsCache(*m_files), before);
}

// A purge on a full disk stops and says the disk is full; the recall dates stay as they
// were, and once there is room again the purge clears them.
TEST(RecallPurgeOnAFullDisk, SaysTheDiskIsFull) {
    vx::testing::SmallDisk disk(512);
    VX_NEED_SMALL_DISK(disk);
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    int fatals = 0;
    errors.setFatalHandler([&] { ++fatals; });
    // Declared after the disk, the sink and the error manager, so it is destroyed before them.
    DataFiles files(storage::openSqliteDatabase(disk.path()), errors);
    auto& c = files.contacts();
    c.rm.open();
    {
        storage::Transaction tx(files.database(), {c.fm.file()});
        for (int pid = 1; pid <= 600; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setDate(con::RCDATE, kToday - 100);
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    // Filled only now, because the contacts above need room to be committed.
    disk.fill();
    {
        RecallPurge purge(files, kToday, 30);
        purge.run();
        EXPECT_TRUE(purge.failed());
    }
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].title, "Record was not updated");
    EXPECT_NE(sink.messages()[0].text.find("Disk Full (94)"), std::string::npos)
        << sink.messages()[0].text;
    EXPECT_NE(sink.messages()[0].text.find("Contacts"), std::string::npos);
    EXPECT_EQ(fatals, 0);
    disk.free();
    sink.clear();
    RecallPurge again(files, kToday, 30);
    again.run();
    EXPECT_FALSE(again.failed());
    // All 600 are cleared by this run, which shows that the failed one left no date cleared.
    EXPECT_EQ(again.cleared(), 600);
    for (const auto& m : sink.messages()) ADD_FAILURE() << m.title << ": " << m.text;
    c.rm.close();
}

}  // namespace
}  // namespace vx::contacts
