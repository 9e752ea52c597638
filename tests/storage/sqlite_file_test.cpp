#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/storage/sqlite_database.h"
#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::int64_t> pidsInOrder(DataFile* f, int key) {
    std::vector<std::int64_t> out;
    EXPECT_TRUE(f->setOrder(key).ok());
    Record r;
    while (f->next(r).ok()) out.push_back(r.integer(0));
    return out;
}

TEST_F(StorageTest, MissingFileIsNotCreatedByOpen) {
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, FileNotFound);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_file->path())));
    EXPECT_TRUE(m_file->path().ends_with("PEOPLE.TPS"));
}

TEST_P(BothDrivers, CreateNeverReplacesAnExistingFile) {
    createAndOpen();
    Record r = person(1, "Ann");
    ASSERT_TRUE(m_file->add(r).ok());
    m_file->close();
    EXPECT_FALSE(m_file->create().ok());
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    EXPECT_EQ(m_file->recordCount(), 1);
}

TEST_F(StorageTest, TextFileIsNotADataFileAndStaysUntouched) {
    const std::string text = "name,phone\nAnn,5551234\n";
    { std::ofstream(m_file->path(), std::ios::binary) << text; }
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, NotADataFile);
    EXPECT_FALSE(m_file->isOpen());
    EXPECT_FALSE(m_file->create().ok());
    EXPECT_EQ(slurp(m_file->path()), text);
}

TEST_F(StorageTest, ReadOnlyFileDeniesWriteAccessButOpensReadOnly) {
    createAndOpen();
    Record r = person(1, "Ann");
    ASSERT_TRUE(m_file->add(r).ok());
    m_file->close();
    ASSERT_EQ(::chmod(m_file->path().c_str(), 0444), 0);
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, AccessDenied);
    ASSERT_TRUE(m_file->open(OpenMode::ReadOnlyShared).ok());
    EXPECT_EQ(pidsInOrder(m_file, 0), (std::vector<std::int64_t>{1}));
    Record more = person(2, "Bob");
    EXPECT_EQ(m_file->add(more).code, AccessDenied);
    m_file->close();
    ::chmod(m_file->path().c_str(), 0644);
}

TEST_P(BothDrivers, KeyOrdersTiesExclusionsAndBothDirections) {
    createAndOpen();
    // Inserted out of order; "ann" and "Ann" tie without case and keep insertion order.
    for (auto r :
         {person(3, "bob", "Oslo", 5), person(1, "ann", "", 0), person(2, "Ann", "Bergen", 0),
          person(4, "", "Oslo", 2), person(5, "Cy", "oslo", 2)}) {
        ASSERT_TRUE(m_file->add(r).ok());
    }
    EXPECT_EQ(pidsInOrder(m_file, 0), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(pidsInOrder(m_file, 1), (std::vector<std::int64_t>{4, 1, 2, 3, 5}));
    // The city/date key excludes records whose key fields are all empty (pid 1) but keeps
    // one with only the city set; "Oslo" and "oslo" tie on the city and order by date.
    EXPECT_EQ(pidsInOrder(m_file, 2), (std::vector<std::int64_t>{2, 4, 5, 3}));
    EXPECT_EQ(pidsInOrder(m_file, 3), (std::vector<std::int64_t>{5, 3, 1, 2, 4}));
    EXPECT_EQ(pidsInOrder(m_file, -1), (std::vector<std::int64_t>{3, 1, 2, 4, 5}));

    // previous() walks back from where next() stopped; the ends answer 33.
    ASSERT_TRUE(m_file->setOrder(0).ok());
    Record r;
    ASSERT_TRUE(m_file->next(r).ok());
    ASSERT_TRUE(m_file->next(r).ok());
    ASSERT_TRUE(m_file->next(r).ok());
    EXPECT_EQ(r.integer(0), 3);
    ASSERT_TRUE(m_file->previous(r).ok());
    EXPECT_EQ(r.integer(0), 2);
    ASSERT_TRUE(m_file->previous(r).ok());
    EXPECT_EQ(m_file->previous(r).code, RecordNotAvailable);

    Record at = person(0, "B");
    ASSERT_TRUE(m_file->setOrderFrom(1, at).ok());
    ASSERT_TRUE(m_file->next(r).ok());
    EXPECT_EQ(r.text(1), "bob");
}

TEST_P(BothDrivers, GetByKeyAndDuplicates) {
    createAndOpen();
    Record a = person(7, "Ann", "", 0, "HOT");
    ASSERT_TRUE(m_file->add(a).ok());
    Record out;
    EXPECT_TRUE(m_file->get(1, person(0, "ANN"), out).ok());
    EXPECT_EQ(out.integer(0), 7);
    EXPECT_EQ(m_file->get(1, person(0, "Zed"), out).code, RecordNotAvailable);

    Record b = person(7, "Bob");
    EXPECT_EQ(m_file->add(b).code, CreatesDuplicateKey);
    Record c = person(8, "Cy", "", 0, "hot");  // unique key compares without case
    bool dup = false;
    ASSERT_TRUE(m_file->wouldDuplicate(4, c, dup).ok());
    EXPECT_TRUE(dup);
    EXPECT_EQ(m_file->add(c).code, CreatesDuplicateKey);
    // Empty values are not in a key that excludes them, so they never collide.
    Record e1 = person(0, "E"), e2 = person(0, "F");
    EXPECT_TRUE(m_file->add(e1).ok());
    EXPECT_TRUE(m_file->add(e2).ok());
    ASSERT_TRUE(m_file->wouldDuplicate(0, e2, dup).ok());
    EXPECT_FALSE(dup);
    // A record never duplicates itself.
    ASSERT_TRUE(m_file->wouldDuplicate(0, a, dup).ok());
    EXPECT_FALSE(dup);
}

TEST_P(BothDrivers, TooLongTextIsRefusedNotStored) {
    createAndOpen();
    Record r = person(1, "Elevenchars");
    EXPECT_EQ(m_file->add(r).code, FieldTooLong);
    Record ok = person(2, "Zoë Ångström");  // 12 characters
    EXPECT_EQ(m_file->add(ok).code, FieldTooLong);
    Record fits = person(3, "Åsa Øvrebø");  // 10 characters in more than 10 bytes
    EXPECT_TRUE(m_file->add(fits).ok());
    EXPECT_EQ(m_file->recordCount(), 1);
}

TEST_P(BothDrivers, TextThatIsNotUtf8IsRefusedOnAddAndRewrite) {
    createAndOpen();
    // A Windows-1252 byte, a cut sequence, an overlong form, a surrogate.
    for (const char* bad : {"Iksi\xF1ski", "Zo\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
        Record r = person(1, bad);
        EXPECT_EQ(m_file->add(r).code, TextNotUtf8) << bad;
    }
    Record r = person(1, "Iksiński");
    ASSERT_TRUE(m_file->add(r).ok());
    r.values[1] = std::string("Iksi\xF1ski");
    EXPECT_EQ(m_file->put(r).code, TextNotUtf8);
    Record out;
    ASSERT_TRUE(m_file->get(0, person(1, ""), out).ok());
    EXPECT_EQ(out.text(1), "Iksiński");
}

TEST_P(BothDrivers, ChangeDetectionBetweenStations) {
    createAndOpen();
    Record mine = person(1, "Ann", "Oslo");
    ASSERT_TRUE(m_file->add(mine).ok());

    auto other = station();
    DataFile* theirs = other->file(m_def);
    ASSERT_TRUE(theirs->open(OpenMode::ReadWriteShared).ok());
    Record t;
    ASSERT_TRUE(theirs->reget(mine.position, t).ok());
    t.values[2] = std::string("Rome");
    ASSERT_TRUE(theirs->put(t).ok());

    mine.values[2] = std::string("Paris");
    EXPECT_EQ(m_file->put(mine).code, RecordChanged);
    Record now;
    ASSERT_TRUE(m_file->reget(mine.position, now).ok());
    EXPECT_EQ(now.text(2), "Rome");
    // Once re-read, the rewrite goes through.
    now.values[2] = std::string("Paris");
    EXPECT_TRUE(m_file->put(now).ok());
    ASSERT_TRUE(m_file->remove(now).ok());
    EXPECT_EQ(m_file->put(now).code, RecordNotAvailable);
}

// A record read on with next() and written back: another station's change in between
// must still be found, whether or not this station changed anything.
TEST_P(BothDrivers, ChangeDetectionWhenReadingOnAndWritingBack) {
    createAndOpen();
    for (int pid : {1, 2, 3}) {
        Record r = person(pid, "P" + std::to_string(pid), "Oslo");
        ASSERT_TRUE(m_file->add(r).ok());
    }
    auto other = station();
    DataFile* theirs = other->file(m_def);
    ASSERT_TRUE(theirs->open(OpenMode::ReadWriteShared).ok());
    auto theyRewrite = [&](Position at) {
        Record t;
        ASSERT_TRUE(theirs->reget(at, t).ok());
        t.values[2] = std::string("Rome");
        ASSERT_TRUE(theirs->put(t).ok());
    };

    ASSERT_TRUE(m_file->setOrder(-1).ok());
    Record r;
    ASSERT_TRUE(m_file->next(r).ok());  // 1: changed here only
    r.values[2] = std::string("Paris");
    EXPECT_TRUE(m_file->put(r).ok());
    ASSERT_TRUE(m_file->next(r).ok());  // 2: changed there, then here
    theyRewrite(r.position);
    r.values[2] = std::string("Paris");
    EXPECT_EQ(m_file->put(r).code, RecordChanged);
    ASSERT_TRUE(m_file->next(r).ok());  // 3: changed there, written back unchanged here
    theyRewrite(r.position);
    EXPECT_EQ(m_file->put(r).code, RecordChanged);

    std::vector<std::string> cities;
    for (Position at : {1, 2, 3}) {
        Record now;
        ASSERT_TRUE(m_file->reget(at, now).ok());
        cities.push_back(now.text(2));
    }
    EXPECT_EQ(cities, (std::vector<std::string>{"Paris", "Rome", "Rome"}));
}

// Past the cursor's read-ahead (50 records a read): next() and previous() keep their
// place across its reads and turn round anywhere, and a pass that writes back every
// record it reads on stores every change, also at the first and last record of a read
// (the records handed out are read into again by later reads).
TEST_P(BothDrivers, ReadingOnAndBackAcrossTheReadAhead) {
    createAndOpen();
    constexpr int kRecords = 120;
    for (int pid = 1; pid <= kRecords; ++pid) {
        Record r = person(pid, "P", "Oslo");
        ASSERT_TRUE(m_file->add(r).ok());
    }
    ASSERT_TRUE(m_file->setOrder(0).ok());
    Record r;
    auto walk = [&](int steps, bool forward) {
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE((forward ? m_file->next(r) : m_file->previous(r)).ok()) << i;
    };
    walk(60, true);
    EXPECT_EQ(r.integer(0), 60);
    walk(15, false);  // back across the end of the first read
    EXPECT_EQ(r.integer(0), 45);
    walk(10, true);
    EXPECT_EQ(r.integer(0), 55);
    walk(kRecords - 55, true);
    EXPECT_EQ(r.integer(0), kRecords);
    EXPECT_EQ(m_file->next(r).code, RecordNotAvailable);
    EXPECT_EQ(r.integer(0), kRecords);  // a failed read leaves the record as it was
    EXPECT_EQ(m_file->next(r).code, RecordNotAvailable);
    ASSERT_TRUE(m_file->previous(r).ok());
    EXPECT_EQ(r.integer(0), kRecords - 1);

    // Outside a transaction next() hands its records over; in one it keeps a copy to
    // compare the rewrite with.
    for (const char* pass : {"out", "in"}) {
        std::optional<Transaction> tx;
        if (pass[0] == 'i') {
            tx.emplace(*m_db, std::vector<DataFile*>{m_file}, std::chrono::seconds(30));
            ASSERT_TRUE(tx->beginError().ok());
        }
        ASSERT_TRUE(m_file->setOrder(-1).ok());
        int written = 0;
        while (m_file->next(r).ok()) {
            r.values[2] = std::string(pass) + " " + std::to_string(r.integer(0));
            ASSERT_TRUE(m_file->put(r).ok()) << pass << " " << r.integer(0);
            ++written;
        }
        if (tx) {
            ASSERT_TRUE(tx->commit().ok());
        }
        EXPECT_EQ(written, kRecords);
        for (Position at = 1; at <= kRecords; ++at) {
            Record now;
            ASSERT_TRUE(m_file->reget(at, now).ok());
            EXPECT_EQ(now.text(2), std::string(pass) + " " + std::to_string(now.integer(0)));
        }
    }
}

TEST_F(StorageTest, ARecordAddedWhereADeletedOneStoodIsNotTakenForIt) {
    createAndOpen();
    Record old = person(1, "Ann");
    ASSERT_TRUE(m_file->add(old).ok());
    Record held = old;  // another window still holds the record as read
    ASSERT_TRUE(m_file->remove(old).ok());
    Record fresh = person(2, "Bob");
    ASSERT_TRUE(m_file->add(fresh).ok());
    ASSERT_EQ(fresh.position, held.position);  // the position is given out again
    held.values[1] = std::string("Overwrite");
    EXPECT_EQ(m_file->put(held).code, RecordChanged);
    Record back;
    ASSERT_TRUE(m_file->reget(fresh.position, back).ok());
    EXPECT_EQ(back.text(1), "Bob");
}

TEST_P(BothDrivers, ReadWithoutMemosKeepsTheStoredMemo) {
    createAndOpen();
    Record r = person(1, "Ann", "", 0, "", "a long note");
    ASSERT_TRUE(m_file->add(r).ok());
    Error e;
    ViewSpec viewSpec;
    viewSpec.key = 0;
    viewSpec.withMemos = false;
    auto v = m_file->view(viewSpec, e);
    ASSERT_TRUE(e.ok());
    std::vector<Record> page;
    ASSERT_TRUE(v->first(10, page).ok());
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].text(5), "");
    page[0].values[1] = std::string("Anne");
    ASSERT_TRUE(m_file->put(page[0]).ok());
    Record back;
    ASSERT_TRUE(m_file->reget(r.position, back).ok());
    EXPECT_EQ(back.text(1), "Anne");
    EXPECT_EQ(back.text(5), "a long note");
}

// A view read without versions gives the same records, values and positions, in every
// kind of read, only with version 0, which no rewrite takes for the stored one.
TEST_P(BothDrivers, ReadWithoutVersionsGivesTheSameRecords) {
    createAndOpen();
    for (int pid = 1; pid <= 6; ++pid) {
        Record r = person(pid, "P" + std::to_string(pid), pid % 2 ? "Oslo" : "Rome", pid, "", "m");
        ASSERT_TRUE(m_file->add(r).ok());
    }
    Error e;
    ViewSpec with;
    with.key = 0;
    with.withMemos = false;
    ViewSpec without = with;
    without.withVersion = false;
    auto a = m_file->view(with, e);
    auto b = m_file->view(without, e);
    ASSERT_TRUE(a && b && e.ok());
    std::vector<Record> pa, pb;
    ASSERT_TRUE(a->first(4, pa).ok());
    ASSERT_TRUE(b->first(4, pb).ok());
    std::vector<Record> after;
    ASSERT_TRUE(b->after(pb[1], 2, after).ok());
    ASSERT_EQ(pa.size(), 4u);
    ASSERT_EQ(pb.size(), 4u);
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pb[i].position, pa[i].position);
        EXPECT_EQ(pb[i].values, pa[i].values);
        EXPECT_EQ(pb[i].version, 0);
        EXPECT_GT(pa[i].version, 0);
    }
    EXPECT_EQ(after[0].values, pa[2].values);
    pb[0].values[2] = std::string("Paris");
    EXPECT_EQ(m_file->put(pb[0]).code, RecordChanged);
}

TEST_F(StorageTest, MissingKeysAreReportedAndRebuilt) {
    createAndOpen();
    Record r = person(1, "Ann");
    ASSERT_TRUE(m_file->add(r).ok());
    m_file->close();
    {
        auto other = station();
        // Damage the keys from outside, as a crashed tool might.
        QProcess p;
        p.start("sqlite3", {QString::fromStdString(m_file->path()), "DROP INDEX KeyName;"});
        if (!p.waitForFinished() || p.exitCode() != 0)
            GTEST_SKIP() << "sqlite3 shell not available";
    }
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, KeysMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildKeys().ok());
    m_file->close();
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    EXPECT_EQ(pidsInOrder(m_file, 1), (std::vector<std::int64_t>{1}));
}

TEST_F(StorageTest, TheShellReadsTheFileWithoutHelp) {
    createAndOpen();
    Record r = person(12345, "Ann", "Oslo", 738000, "HOT", "note");
    ASSERT_TRUE(m_file->add(r).ok());
    m_file->close();
    QProcess p;
    p.start("sqlite3",
            {QString::fromStdString(m_file->path()),
             "SELECT PID, NAME, RCDATE, CAT FROM People WHERE NAME = 'ann' ORDER BY NAME;"});
    if (!p.waitForFinished() || p.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "no sqlite3 shell";
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(), "12345|Ann|738000|HOT");
}

INSTANTIATE_TEST_SUITE_P(Drivers, BothDrivers, ::testing::Values(Driver::Sqlite, Driver::Postgres),
                         driverName);

}  // namespace
}  // namespace vx::storage::testing

namespace vx::storage::testing {
namespace {

// The file's page cache on the station's connection, as SQLite reports it.
std::int64_t cacheSize(Database& db, const std::string& schema) {
    sqlite3* h = dynamic_cast<sqlite::SqliteDatabase&>(db).handle();
    sqlite3_stmt* st = nullptr;
    const std::string sql = "PRAGMA \"" + schema + "\".cache_size";
    EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

// Bulk work takes a larger page cache for the file and gives back the one it had, also
// when set twice; nonsense is refused and leaves the cache alone.
TEST_F(StorageTest, ACacheForBulkWorkIsSetAndGivenBack) {
    EXPECT_EQ(m_file->driverString("CACHE=65536").code, FileNotOpen);
    createAndOpen();
    const std::int64_t before = cacheSize(*m_db, m_def.label);
    EXPECT_TRUE(m_file->driverString("CACHE=65536").ok());
    EXPECT_EQ(cacheSize(*m_db, m_def.label), -65536);
    EXPECT_TRUE(m_file->driverString("cache=131072").ok());
    EXPECT_EQ(cacheSize(*m_db, m_def.label), -131072);
    for (const char* bad : {"CACHE=", "CACHE=-5", "CACHE=12MB", "CACHE=0"})
        EXPECT_EQ(m_file->driverString(bad).code, FunctionNotSupported) << bad;
    EXPECT_EQ(cacheSize(*m_db, m_def.label), -131072);
    EXPECT_TRUE(m_file->driverString("CACHE=OFF").ok());
    EXPECT_EQ(cacheSize(*m_db, m_def.label), before);
    EXPECT_TRUE(m_file->driverString("CACHE=OFF").ok());  // nothing to give back
    EXPECT_EQ(cacheSize(*m_db, m_def.label), before);
}

}  // namespace
}  // namespace vx::storage::testing
