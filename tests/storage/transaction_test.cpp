#include <chrono>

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

class TransactionTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        createAndOpen();
        m_pets = m_db->file(m_petsDef);
        ASSERT_TRUE(m_pets->create().ok());
        ASSERT_TRUE(m_pets->open(OpenMode::ReadWriteShared).ok());
    }
    TableDef m_petsDef = petsDef();
    DataFile* m_pets = nullptr;
};

TEST_F(TransactionTest, RollbackUndoesEveryFile) {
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

TEST_F(TransactionTest, CommitIsSeenByAnotherStation) {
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

TEST_F(TransactionTest, NestedRollbackKeepsTheOuterWork) {
    Transaction outer(*m_db, {m_file});
    Record a = person(1, "Ann");
    ASSERT_TRUE(m_file->add(a).ok());
    {
        Transaction inner(*m_db, {m_file});
        Record b = person(2, "Bob");
        ASSERT_TRUE(m_file->add(b).ok());
    }
    ASSERT_TRUE(outer.commit().ok());
    EXPECT_EQ(m_file->recordCount(), 1);
}

TEST_F(TransactionTest, AnotherStationsLockEndsTheWaitAtTheLimit) {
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

}  // namespace
}  // namespace vx::storage::testing
