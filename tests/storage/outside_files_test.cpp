// Files that another tool wrote or that came to harm: taken by what they hold, upgraded
// when written, and refused with the cause named.
#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/storage/sqlite_database.h"
#include "storage_fixture.h"
#include "support/small_disk.h"

namespace vx::storage::testing {
namespace {

class OutsideFiles : public StorageTest {
protected:
    // Runs SQL on the file through the sqlite3 shell, as a user or a script would.
    bool shell(const std::string& sql) {
        QProcess p;
        p.start("sqlite3", {QString::fromStdString(m_file->path()), QString::fromStdString(sql)});
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    int userVersion() {
        sqlite3* db = nullptr;
        int v = -1;
        sqlite3_open_v2(m_file->path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return v;
    }
};

// Other whitespace, case, quoting and types, no CHECK, no hidden column, a column of its
// own, no version: the same file by meaning.
constexpr const char* kShellTable =
    "CREATE TABLE people (pid integer, Name varchar(10),\n  city TEXT, rcdate INT, cat text, "
    "memo clob, note TEXT);"
    "INSERT INTO people (pid, Name, city, rcdate, cat, memo, note) "
    "VALUES (7, 'Ann', 'Oslo', 738000, 'HOT', 'hi', 'theirs');";

TEST_F(OutsideFiles, AShellWrittenFileIsReadAsItIsAndUpgradedWhenWritten) {
    if (!shell(kShellTable)) GTEST_SKIP() << "no sqlite3 shell";

    // Read only: nothing is added, every record reads as version 0.
    ASSERT_EQ(m_file->open(OpenMode::ReadOnlyShared).code, KeysMustBeRebuilt);
    Record r;
    ASSERT_TRUE(m_file->setOrder(-1).ok());
    ASSERT_TRUE(m_file->next(r).ok());
    EXPECT_EQ(r.integer(0), 7);
    EXPECT_EQ(r.text(1), "Ann");
    EXPECT_EQ(r.version, 0);
    m_file->close();
    EXPECT_EQ(userVersion(), 0);

    // Written: the hidden column and the version are added, the keys built.
    Error e = m_file->open(OpenMode::ReadWriteShared);
    ASSERT_EQ(e.code, KeysMustBeRebuilt) << e.describe();
    ASSERT_TRUE(m_file->rebuildKeys().ok());
    m_file->close();
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    EXPECT_EQ(userVersion(), 3);
    Record at = person(7, "");
    ASSERT_TRUE(m_file->get(0, at, r).ok());
    r.values[1] = std::string("Anne");
    ASSERT_TRUE(m_file->put(r).ok());
    Record added = person(8, "Bob");
    ASSERT_TRUE(m_file->add(added).ok());
    EXPECT_EQ(m_file->recordCount(), 2);
    m_file->close();
    // Their own column is kept.
    QProcess p;
    p.start("sqlite3", {QString::fromStdString(m_file->path()),
                        "SELECT Name, note FROM people WHERE pid = 7;"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(), "Anne|theirs");
}

TEST_F(OutsideFiles, AFileThatDoesNotHoldTheLayoutIsRefusedWithItsReason) {
    struct Case {
        const char* sql;
        int code;
        const char* detail;
    } cases[] = {
        {"CREATE TABLE other (pid INTEGER);", NotADataFile, "no table People"},
        {"CREATE TABLE People (PID INTEGER, NAME TEXT, CITY TEXT, RCDATE INTEGER, CAT TEXT);",
         NotADataFile, "no column MEMO"},
        {"CREATE TABLE People (PID TEXT, NAME TEXT, CITY TEXT, RCDATE INTEGER, CAT TEXT, MEMO "
         "TEXT);",
         NotADataFile, "column PID is of type TEXT"},
        // From a later version of the program: refused, and told so.
        {"CREATE TABLE People (PID INTEGER, NAME TEXT, CITY TEXT, RCDATE INTEGER, CAT TEXT, "
         "MEMO TEXT, _version INTEGER); PRAGMA user_version = 4;",
         NewerVersion, "layout version 4, this program knows up to 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        std::filesystem::remove(m_file->path());
        if (!shell(c.sql)) GTEST_SKIP() << "no sqlite3 shell";
        for (auto mode : {OpenMode::ReadOnlyShared, OpenMode::ReadWriteShared}) {
            Error e = m_file->open(mode);
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.detail, c.detail);
            EXPECT_FALSE(m_file->isOpen());
        }
    }
    EXPECT_EQ(errorText(NewerVersion), "File Written By A Newer Version Of The Program");
}

// A file cut short is named as damaged, not as needing its keys rebuilt.
TEST_F(OutsideFiles, ATruncatedFileIsNamedDamaged) {
    createAndOpen();
    Transaction tx(*m_db, {m_file});
    for (int i = 1; i <= 1000; ++i) {
        Record r = person(i, "Name" + std::to_string(i), "City", 0, "", std::string(90, 'x'));
        ASSERT_TRUE(m_file->add(r).ok());
    }
    ASSERT_TRUE(tx.commit().ok());
    m_file->close();
    const auto size = std::filesystem::file_size(m_file->path());
    std::filesystem::resize_file(m_file->path(), size / 2);
    Error e = m_file->open(OpenMode::ReadWriteShared);
    EXPECT_EQ(e.code, FileDamaged);
    EXPECT_EQ(e.describe(), "File Is Damaged (92): the file is shorter than its header says");
    EXPECT_FALSE(m_file->isOpen());
}

// A full disk keeps the engine's own words in the text the user sees.
TEST_F(OutsideFiles, AFullDiskIsNamedWithTheEnginesText) {
    createAndOpen();
    auto& db = static_cast<sqlite::SqliteDatabase&>(*m_db);
    ASSERT_EQ(db.exec("PRAGMA People.max_page_count = 12"), SQLITE_OK);
    Error e;
    for (int i = 1; i <= 500 && e.ok(); ++i) {
        Record r = person(i, "N", "", 0, "", std::string(100, 'x'));
        e = m_file->add(r);
    }
    EXPECT_EQ(e.code, DiskFull);
    EXPECT_EQ(e.describe(), "Disk Full (94): database or disk is full");
}

// A read that meets another station's exclusive lock answers RecordHeld (43), which the
// data layer shows as "Record not read".
TEST_F(OutsideFiles, AReadThatMeetsALockAnswersRecordHeld) {
    createAndOpen();
    Record r = person(1, "Ann");
    ASSERT_TRUE(m_file->add(r).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    m_db->setLockWait(std::chrono::milliseconds(100));
    Record out;
    EXPECT_EQ(m_file->reget(r.position, out).code, RecordHeld);
    Error e;
    auto v = m_file->view(ViewSpec{}, e);
    if (v) {
        std::vector<Record> page;
        EXPECT_EQ(v->first(10, page).code, RecordHeld);
    } else {
        EXPECT_EQ(e.code, RecordHeld);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(m_file->reget(r.position, out).ok());
}

// A trigger another tool put in the file would run its own SQL on every write: one that
// deletes every other record on an insert, say. The file is refused with the objects
// named, and opens once they are dropped; a view is refused the same way.
constexpr const char* kWipeTrigger =
    "CREATE TRIGGER wipe AFTER INSERT ON People BEGIN "
    "DELETE FROM People WHERE rowid <> new.rowid; END;";

TEST_F(OutsideFiles, TriggersAndViewsAreRefusedByNameAndOpenOnceDropped) {
    createAndOpen();
    for (int i = 1; i <= 3; ++i) {
        Record r = person(i, "N" + std::to_string(i));
        ASSERT_TRUE(m_file->add(r).ok());
    }
    m_file->close();
    if (!shell(std::string(kWipeTrigger) +
               "CREATE VIEW \"every \"\"one\"\"\" AS SELECT * FROM People;"))
        GTEST_SKIP() << "no sqlite3 shell";

    for (auto mode : {OpenMode::ReadOnlyShared, OpenMode::ReadWriteShared}) {
        Error e = m_file->open(mode);
        EXPECT_EQ(e.code, ObjectsNotOurs);
        EXPECT_EQ(
            e.describe(),
            "File Holds Objects This Program Did Not Make (96): trigger wipe, view every \"one\"");
        EXPECT_FALSE(m_file->isOpen());
    }
    ASSERT_TRUE(m_file->dropForeignObjects().ok());
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    Record r = person(4, "N4");
    ASSERT_TRUE(m_file->add(r).ok());
    EXPECT_EQ(m_file->recordCount(), 4);
}

// A trigger added by another program while the file is open does not run either: the
// write that would run it is refused with its name, and nothing is changed. The
// connection also forbids writing the schema behind the engine's back and distrusts what
// a file's schema names.
TEST_F(OutsideFiles, ATriggerAddedWhileTheFileIsOpenDoesNotRun) {
    createAndOpen();
    for (int i = 1; i <= 3; ++i) {
        Record r = person(i, "N" + std::to_string(i));
        ASSERT_TRUE(m_file->add(r).ok());
    }
    if (!shell(kWipeTrigger)) GTEST_SKIP() << "no sqlite3 shell";
    Record r = person(4, "N4");
    Error e = m_file->add(r);
    EXPECT_EQ(e.code, ObjectsNotOurs);
    EXPECT_EQ(e.detail, "trigger wipe");
    EXPECT_EQ(m_file->recordCount(), 3);

    sqlite3* h = static_cast<sqlite::SqliteDatabase&>(*m_db).handle();
    int defensive = 0, trusted = 1;
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
    EXPECT_NE(sqlite3_exec(h, "PRAGMA writable_schema = ON; DELETE FROM People.sqlite_master;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
}

// What lies at a data file's name, or at its journal's, is told for what it is, not as
// a missing file (which the data layer would try to create); a link in place of the
// journal is refused without a byte read from or written to where it points.
TEST_F(OutsideFiles, WhatLiesInPlaceOfAFileIsToldForWhatItIs) {
    namespace fs = std::filesystem;
    const std::string file = m_file->path(), journal = file + "-journal";
    const std::string elsewhere = m_dir.path().toStdString() + "/elsewhere";
    struct Case {
        const char* what;
        std::function<void()> make;
        int code;
        std::string detail;
        std::string leftElsewhere = {};  // what the file a link points to holds after
    } cases[] = {
        {"a folder", [&] { fs::create_directory(file); }, NotAFile, file + " is a folder"},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere, file); }, UnsafeLink,
         file + " is a link to a file that is not there"},
        {"a link as the journal",
         [&] {
             ASSERT_TRUE(m_file->create().ok());
             std::ofstream(elsewhere) << "theirs";
             fs::create_symlink(elsewhere, journal);
         },
         UnsafeLink, journal + " is a link, not a journal", "theirs"},
        {"a folder as the journal",
         [&] {
             ASSERT_TRUE(m_file->create().ok());
             fs::create_directory(journal);
         },
         NotAFile, journal + " is not a file"},
        {"an empty file", [&] { std::ofstream{file}; }, FileEmpty, file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& p : {file, journal, elsewhere}) fs::remove_all(p);
        c.make();
        // An empty file is refused at once, not after the time a lock is waited for.
        m_file->driverString("Recover=10");
        const auto start = std::chrono::steady_clock::now();
        Error e = m_file->open(OpenMode::ReadWriteShared);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(e.code, c.code) << e.describe();
        EXPECT_EQ(e.detail, c.detail);
        EXPECT_FALSE(m_file->isOpen());
        EXPECT_NE(m_file->create().code, NoError);  // nothing is made over it either
        std::string there;
        if (std::ifstream in{elsewhere}; in) std::getline(in, there);
        EXPECT_EQ(there, c.leftElsewhere);
    }
}

// A link put in place of the journal while the file is open: the write is refused as
// unsafe, nothing is written where the link points, and the record is not added.
TEST_F(OutsideFiles, AJournalLinkPutInPlaceWhileTheFileIsOpenIsRefused) {
    createAndOpen();
    Record r = person(1, "Ann");
    ASSERT_TRUE(m_file->add(r).ok());
    const std::string elsewhere = m_dir.path().toStdString() + "/elsewhere";
    std::ofstream(elsewhere) << "theirs";
    std::filesystem::create_symlink(elsewhere, m_file->path() + "-journal");
    Record more = person(2, "Bo");
    Error e = m_file->add(more);
    EXPECT_EQ(e.code, UnsafeLink) << e.describe();
    std::string there;
    std::getline(std::ifstream(elsewhere), there);
    EXPECT_EQ(there, "theirs");
    std::filesystem::remove(m_file->path() + "-journal");
    EXPECT_EQ(m_file->recordCount(), 1);
}

// A disk that fills up inside a transaction: the engine ends the transaction itself, and
// its commit tells the full disk (not an engine error). What was committed before is
// read as it is, then and once there is room again.
TEST_F(OutsideFiles, ATransactionEndedByAFullDiskTellsTheFullDisk) {
    vx::testing::SmallDisk disk;
    VX_NEED_SMALL_DISK(disk);
    auto db = openSqliteDatabase(disk.path());
    DataFile* file = db->file(m_def);
    ASSERT_TRUE(file->create().ok());
    ASSERT_TRUE(file->open(OpenMode::ReadWriteShared).ok());
    for (int i = 1; i <= 50; ++i) {
        Record r = person(i, "N", "", 0, "", std::string(90, 'x'));
        ASSERT_TRUE(file->add(r).ok());
    }
    disk.fill();
    // A small cache, so that the transaction's pages go to the file before its commit,
    // and its journal must be written to make room.
    ASSERT_TRUE(file->driverString("CACHE=16").ok());
    {
        Transaction tx(*db, {file});
        ASSERT_TRUE(tx.active());
        Error e;
        for (int i = 51; i <= 5000 && e.ok(); ++i) {
            Record r = person(i, "N", "", 0, "", std::string(90, 'x'));
            e = file->add(r);
        }
        EXPECT_EQ(e.code, DiskFull) << e.describe();
        Error c = tx.commit();
        EXPECT_EQ(c.code, DiskFull) << c.describe();
    }
    EXPECT_EQ(file->recordCount(), 50);
    disk.free();
    Record r = person(51, "N");
    EXPECT_TRUE(file->add(r).ok());
    Record out;
    EXPECT_TRUE(file->get(0, person(50, ""), out).ok());
    EXPECT_EQ(file->recordCount(), 51);
    file->close();
}

}  // namespace
}  // namespace vx::storage::testing
