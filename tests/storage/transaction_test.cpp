#include <chrono>
#include <thread>

#include "platform/storage/pg_database.h"
#include "platform/storage/sqlite_database.h"
#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

TableDef petsDef() {
    TableDef t;
    t.label = "Pets";
    t.fileName = "PETS";
    t.columns = {{"OWNER", ColumnType::Integer, 0, false}, {"NAME", ColumnType::Text, 10, false}};
    t.keys = {{"pet:KeyOwner", {{0, false}}, false, false}};
    return t;
}

class TransactionTest : public BothDrivers {
protected:
    void SetUp() override {
        BothDrivers::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        createAndOpen();
        m_pets = m_db->file(m_petsDef);
        ASSERT_TRUE(m_pets->create().ok());
        ASSERT_TRUE(m_pets->open(OpenMode::ReadWriteShared).ok());
    }
    TableDef m_petsDef = petsDef();
    DataFile* m_pets = nullptr;
};

TEST_P(TransactionTest, RollbackUndoesEveryFile) {
    Record owner = person(1, "Ann");
    ASSERT_TRUE(m_file->add(owner).ok());
    {
        Transaction tx(*m_db, {m_file, m_pets});
        ASSERT_TRUE(tx.beginError().ok());
        owner.values[0] = std::int64_t(2);
        ASSERT_TRUE(m_file->put(owner).ok());
        Record pet;
        pet.values = {std::int64_t(2), std::string("Rex")};
        ASSERT_TRUE(m_pets->add(pet).ok());
        // Scope ends without commit.
    }
    Record back;
    ASSERT_TRUE(m_file->reget(owner.position, back).ok());
    EXPECT_EQ(back.integer(0), 1);
    EXPECT_EQ(m_pets->recordCount(), 0);
}

TEST_P(TransactionTest, CommitIsSeenByAnotherStation) {
    {
        Transaction tx(*m_db, {m_file, m_pets});
        Record owner = person(1, "Ann");
        ASSERT_TRUE(m_file->add(owner).ok());
        Record pet;
        pet.values = {std::int64_t(1), std::string("Rex")};
        ASSERT_TRUE(m_pets->add(pet).ok());
        ASSERT_TRUE(tx.commit().ok());
    }
    auto other = station();
    auto* theirPets = other->file(m_petsDef);
    ASSERT_TRUE(theirPets->open(OpenMode::ReadWriteShared).ok());
    EXPECT_EQ(theirPets->recordCount(), 1);
}

// A transaction begun while another runs (a timer's batch while a message is up) could
// only be a savepoint: its commit would say done, then the outer rollback undo it. It is
// refused, so its caller knows that nothing was done, and the outer one is untouched.
TEST_P(TransactionTest, ASecondTransactionIsRefusedWhileOneRuns) {
    for (bool outerCommits : {true, false}) {
        SCOPED_TRACE(outerCommits ? "outer commits" : "outer rolls back");
        Transaction outer(*m_db, {m_file});
        ASSERT_TRUE(outer.beginError().ok());
        Record a = person(outerCommits ? 1 : 2, "Ann");
        ASSERT_TRUE(m_file->add(a).ok());
        {
            Transaction inner(*m_db, {m_pets});
            EXPECT_EQ(inner.beginError().code, TransactionRunning);
            EXPECT_FALSE(inner.active());
            // Its commit answers the refusal; it must not end the outer one.
            EXPECT_EQ(inner.commit().code, TransactionRunning);
        }
        EXPECT_TRUE(m_db->inTransaction());
        if (outerCommits) {
            ASSERT_TRUE(outer.commit().ok());
        } else {
            ASSERT_TRUE(outer.rollback().ok());
        }
    }
    EXPECT_EQ(m_file->recordCount(), 1);
    EXPECT_FALSE(m_db->inTransaction());
}

TEST_P(TransactionTest, AnotherStationsLockEndsTheWaitAtTheLimit) {
    auto other = station();
    auto* theirs = other->file(m_def);
    ASSERT_TRUE(theirs->open(OpenMode::ReadWriteShared).ok());
    Transaction held(*other, {theirs});
    ASSERT_TRUE(held.beginError().ok());

    auto t0 = std::chrono::steady_clock::now();
    Error e = m_db->begin({m_file, m_pets}, std::chrono::milliseconds(300));
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(e.code, RecordHeld);
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_FALSE(m_db->inTransaction());

    // A single write waits for its lock wait, then answers 43 as well.
    m_db->setLockWait(std::chrono::milliseconds(100));
    Record r = person(5, "Eve");
    EXPECT_EQ(m_file->add(r).code, RecordHeld);
    ASSERT_TRUE(held.rollback().ok());
    EXPECT_TRUE(m_file->add(r).ok());
}

// A statement still running past the transaction's limit is interrupted, so that the
// locks are not kept from other stations; SQLite then rolls the transaction back, and
// what the caller writes before it commits must not be committed one statement at a time.
TEST_P(TransactionTest, AStatementPastTheLimitIsInterruptedAndNothingIsCommitted) {
    Transaction tx(*m_db, {m_file, m_pets});
    ASSERT_TRUE(tx.beginError().ok());
    Record a = person(1, "Ann");
    ASSERT_TRUE(m_file->add(a).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // A long write: a million pets.
    if (m_driver == Driver::Sqlite) {
        EXPECT_EQ(static_cast<sqlite::SqliteDatabase&>(*m_db).exec(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                      "1000000) INSERT INTO Pets.Pets (OWNER, NAME) SELECT i, 'x' FROM n"),
                  SQLITE_INTERRUPT);
    } else {
        auto& db = static_cast<pg::PgDatabase&>(*m_db);
        EXPECT_EQ(db.run("INSERT INTO " + db.schema() +
                         ".\"Pets\" (\"OWNER\", \"NAME\") SELECT i, 'x' FROM "
                         "generate_series(1, 1000000) AS i")
                      .code,
                  RecordHeld);
    }
    Record b = person(2, "Bob");
    m_file->add(b);  // into the stand-in, whatever it answers
    EXPECT_EQ(tx.commit().code, RecordHeld);
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(m_file->recordCount(), 0);
    EXPECT_EQ(m_pets->recordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, TransactionTest,
                         ::testing::Values(Driver::Sqlite, Driver::Postgres), driverName);

}  // namespace
}  // namespace vx::storage::testing
