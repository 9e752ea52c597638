// The journal's writes are gathered in memory (sqlite_journal_vfs.h): whatever the engine
// reads back of it, and whatever a crash leaves of it, must still be whole.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

namespace fs = std::filesystem;

class JournalTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        createAndOpen();
        Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.active());
        for (int i = 1; i <= kBefore; ++i) ASSERT_TRUE(addOne(i).ok());
        ASSERT_TRUE(tx.commit().ok());
        // A cache of a few pages: the transaction below writes pages into the file
        // before it ends, which the engine does only once their journal is on disk.
        ASSERT_TRUE(m_file->driverString("CACHE=64").ok());
        m_sizeBefore = fs::file_size(m_file->path());
    }

    Error addOne(int i) {
        Record r = person(i, "N" + std::to_string(i * 7919 % 100003), "C" + std::to_string(i % 97),
                          i % 13, "", std::string(100, char('a' + i % 26)));
        return m_file->add(r);
    }

    // Count, and a sum over every number and text, of the file at `path`.
    static std::string contents(const std::string& path) {
        sqlite3* db = nullptr;
        std::string out = "cannot open";
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "SELECT count(*), total(PID + RCDATE + length(NAME) + "
                                   "length(CITY) + length(MEMO)), (SELECT group_concat("
                                   "integrity_check) FROM pragma_integrity_check) FROM People",
                                   -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                out = std::to_string(sqlite3_column_int64(st, 0)) + " / " +
                      std::to_string(sqlite3_column_int64(st, 1)) + " / " +
                      reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    static constexpr int kBefore = 300;
    static constexpr int kAdded = 3000;
    std::uintmax_t m_sizeBefore = 0;
};

TEST_F(JournalTest, ARollbackAfterPagesWentToTheFileRestoresEveryRecord) {
    const std::string before = contents(m_file->path());
    ASSERT_EQ(before.substr(0, 4), "300 ");
    Transaction tx(*m_db, {m_file});
    ASSERT_TRUE(tx.active());
    for (int i = kBefore + 1; i <= kBefore + kAdded; ++i) ASSERT_TRUE(addOne(i).ok());
    ASSERT_GT(fs::file_size(m_file->path()), m_sizeBefore) << "no page reached the file";
    ASSERT_TRUE(tx.rollback().ok());
    EXPECT_EQ(m_file->recordCount(), kBefore);
    m_file->close();
    EXPECT_EQ(contents(m_file->path()), before);
}

TEST_F(JournalTest, ACrashInTheMiddleOfATransactionLeavesAJournalThatUndoesIt) {
    const std::string before = contents(m_file->path());
    Transaction tx(*m_db, {m_file});
    ASSERT_TRUE(tx.active());
    for (int i = kBefore + 1; i <= kBefore + kAdded; ++i) ASSERT_TRUE(addOne(i).ok());
    ASSERT_GT(fs::file_size(m_file->path()), m_sizeBefore) << "no page reached the file";
    // What a crash now leaves on disk: the file and its journal as they are.
    const fs::path crashed = fs::path(m_dir.path().toStdString()) / "crashed";
    fs::create_directory(crashed);
    const fs::path file = crashed / fs::path(m_file->path()).filename();
    fs::copy_file(m_file->path(), file);
    fs::copy_file(m_file->path() + "-journal", file.string() + "-journal");
    ASSERT_TRUE(tx.rollback().ok());
    // The next station to open it rolls the journal back.
    EXPECT_EQ(contents(file.string()), before);
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
}

}  // namespace
}  // namespace vx::storage::testing
