// Adding many records at once (DataFile::addAll), as a copy or an import does: through
// either driver it is the same adds one by one.

#include <map>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

std::int64_t countOf(DataFile* f) { return f->recordCount(); }

// More records than the server driver sends in one group, with a number already taken, a
// text too long, and two categories equal without case within the batch itself: those
// three are refused on their own, every other record is added with its position and
// version, in order; a rollback leaves nothing of the batch, and another station is
// told of a committed batch once.
TEST_P(BothDrivers, ABatchOfAddsRefusesOnlyItsOwnRecords) {
    createAndOpen();
    Record taken = person(1, "Ann");
    ASSERT_TRUE(m_file->add(taken).ok());
    auto watcher = station();
    DataFile* seen = watcher->file(m_def);
    ASSERT_TRUE(seen->open(OpenMode::ReadOnlyShared).ok());
    seen->changedElsewhere();

    auto makeBatch = [] {
        std::vector<Record> batch;
        for (int i = 2; i <= 601; ++i)
            batch.push_back(person(i, "n" + std::to_string(i % 50), "Oslo", i));
        batch[10] = person(1, "again");
        batch[20].values[1] = std::string("far too long a name");
        batch[30].values[4] = std::string("Gold");
        batch[31].values[4] = std::string("gOLD");
        return batch;
    };
    const std::map<size_t, int> refused = {
        {10, CreatesDuplicateKey}, {20, FieldTooLong}, {31, CreatesDuplicateKey}};

    for (const bool commit : {false, true}) {
        std::vector<Record> batch = makeBatch();
        std::vector<Error> each;
        Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.beginError().ok());
        ASSERT_TRUE(m_file->addAll(batch, each).ok());
        ASSERT_EQ(each.size(), batch.size());
        Position before = taken.position;
        for (size_t i = 0; i < batch.size(); ++i) {
            auto r = refused.find(i);
            EXPECT_EQ(each[i].code, r == refused.end() ? 0 : r->second) << i;
            if (r != refused.end()) continue;
            EXPECT_GT(batch[i].position, before) << i;
            EXPECT_NE(batch[i].version, 0) << i;
            before = batch[i].position;
        }
        if (!commit) {
            ASSERT_TRUE(tx.rollback().ok());
            EXPECT_EQ(countOf(m_file), 1);
            EXPECT_FALSE(seen->changedElsewhere());
            continue;
        }
        ASSERT_TRUE(tx.commit().ok());
        EXPECT_EQ(countOf(m_file), 1 + std::int64_t(batch.size() - refused.size()));
        for (size_t i : {size_t(0), size_t(30), size_t(299), batch.size() - 1}) {
            Record back;
            ASSERT_TRUE(m_file->reget(batch[i].position, back).ok()) << i;
            EXPECT_EQ(back.values, batch[i].values) << i;
            EXPECT_EQ(back.version, batch[i].version) << i;
        }
        // Found by its folded key like any added record.
        Record found;
        ASSERT_TRUE(m_file->get(4, person(0, "", "", 0, "GOLD"), found).ok());
        EXPECT_EQ(found.position, batch[30].position);
        EXPECT_TRUE(told(seen));
        EXPECT_FALSE(seen->changedElsewhere());
    }
}

// A record that does not match the layout is the caller's mistake, not the record's: the
// batch stops there, as one add after another would.
TEST_P(BothDrivers, ABatchStopsAtARecordOfAnotherShape) {
    createAndOpen();
    std::vector<Record> batch = {person(1, "a"), person(2, "b"), person(3, "c")};
    batch[1].values[0] = std::string("not a number");
    std::vector<Error> each;
    Transaction tx(*m_db, {m_file});
    ASSERT_TRUE(tx.beginError().ok());
    EXPECT_EQ(m_file->addAll(batch, each).code, DriverError);
    ASSERT_EQ(each.size(), 3u);
    EXPECT_TRUE(each[0].ok());
    EXPECT_EQ(each[1].code, DriverError);
    EXPECT_EQ(each[2].code, DriverError);
    ASSERT_TRUE(tx.commit().ok());
    EXPECT_EQ(countOf(m_file), 1);
    Record r;
    EXPECT_TRUE(m_file->get(0, person(1, ""), r).ok());
    EXPECT_EQ(m_file->get(0, person(3, ""), r).code, RecordNotAvailable);
}

}  // namespace
}  // namespace vx::storage::testing
