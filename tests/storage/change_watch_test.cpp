// The driver's look at whether another station committed to a file.
#include <sqlite3.h>

#include <chrono>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

TEST_P(BothDrivers, AnotherStationsCommitIsToldOnceAndOwnWritesNever) {
    EXPECT_FALSE(m_file->changedElsewhere());  // not open
    createAndOpen();
    EXPECT_FALSE(m_file->changedElsewhere());
    Record mine = person(1, "Ann");
    ASSERT_TRUE(m_file->add(mine).ok());
    mine.values[1] = std::string("Anne");
    ASSERT_TRUE(m_file->put(mine).ok());
    EXPECT_FALSE(m_file->changedElsewhere());

    auto other = station();
    DataFile* theirs = other->file(m_def);
    ASSERT_TRUE(theirs->open(OpenMode::ReadWriteShared).ok());
    Record r = person(2, "Bob");
    ASSERT_TRUE(theirs->add(r).ok());
    EXPECT_TRUE(told(m_file));
    EXPECT_FALSE(m_file->changedElsewhere());
    // Their delete counts; a read of theirs does not.
    ASSERT_TRUE(theirs->remove(r).ok());
    Record read;
    ASSERT_TRUE(theirs->reget(mine.position, read).ok());
    EXPECT_TRUE(told(m_file));
    EXPECT_FALSE(m_file->changedElsewhere());

    // Closed and opened again: nothing told of what came before the opening, and the
    // first look tells of what came after it.
    m_file->close();
    ASSERT_TRUE(theirs->add(r).ok());
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    ASSERT_TRUE(theirs->remove(r).ok());
    EXPECT_TRUE(told(m_file));
    EXPECT_FALSE(m_file->changedElsewhere());
}

TEST_F(StorageTest, TheLookNeverWaitsForACommitUnderWay) {
    createAndOpen();
    m_db->setLockWait(std::chrono::seconds(30));
    EXPECT_FALSE(m_file->changedElsewhere());
    // Another program in the middle of its commit, holding the file exclusively.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "BEGIN EXCLUSIVE; INSERT INTO People (PID, NAME, CITY, RCDATE, CAT, "
                           "MEMO) VALUES (7, 'Cy', '', 0, '', '')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_file->changedElsewhere());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    // Seen at the next look, and the file is read as usual afterwards.
    EXPECT_TRUE(m_file->changedElsewhere());
    EXPECT_EQ(m_file->recordCount(), 1);
}

TEST_P(BothDrivers, NoLookInsideThisStationsTransaction) {
    createAndOpen();
    EXPECT_FALSE(m_file->changedElsewhere());
    auto other = station();
    DataFile* theirs = other->file(m_def);
    ASSERT_TRUE(theirs->open(OpenMode::ReadWriteShared).ok());
    Record r = person(2, "Bob");
    ASSERT_TRUE(theirs->add(r).ok());
    {
        Transaction t(*m_db, {m_file});
        ASSERT_TRUE(t.beginError().ok());
        EXPECT_FALSE(m_file->changedElsewhere());
        ASSERT_TRUE(t.commit().ok());
    }
    // Whatever the transaction read, the change is still told after it.
    EXPECT_TRUE(told(m_file));
}

}  // namespace
}  // namespace vx::storage::testing
