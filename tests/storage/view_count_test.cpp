// Counts by a column through a view: groups in value order within the view's filter and
// range, slices that go on after a value or over a range of positions and add up to the
// whole, totals of a column, and the values another tool stored in a number column.

#include <sqlite3.h>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

// The counts on either driver; what only files can hold (a text in a number column) below.
class ViewCount : public BothDrivers {
protected:
    void SetUp() override {
        BothDrivers::SetUp();
        if (IsSkipped()) return;
        createAndOpen();
        const char* cities[] = {"Rome", "rome", "Oslo", "Rome", "Lima", "Oslo", "Rome"};
        for (std::int64_t i = 0; i < 7; ++i) {
            Record r = person(i + 1, "N" + std::to_string(i), cities[i], 100 + i % 3, "", "");
            ASSERT_TRUE(m_file->add(r).ok());
        }
    }
    std::unique_ptr<View> view(int key, std::string filter = "", std::vector<Value> range = {}) {
        ViewSpec s;
        s.key = key;
        s.filter = std::move(filter);
        s.rangeEqual = std::move(range);
        Error e;
        auto v = m_file->view(s, e);
        EXPECT_TRUE(e.ok()) << e.detail;
        return v;
    }
    static std::vector<std::pair<Value, std::int64_t>> pairs(const std::vector<GroupCount>& g) {
        std::vector<std::pair<Value, std::int64_t>> out;
        for (const auto& x : g) out.emplace_back(x.value, x.count);
        return out;
    }
};

TEST_P(ViewCount, GroupsInKeyOrderWithinTheRangeAndFilterAndTotals) {
    std::vector<GroupCount> g;
    // The city key groups without case, as it orders: "rome" is one of Rome's.
    ASSERT_TRUE(view(2)->countBy(2, std::nullopt, 0, 0, g).ok());
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].count, 1);  // Lima
    EXPECT_EQ(g[1].count, 2);  // Oslo
    EXPECT_EQ(g[2].count, 4);  // Rome
    EXPECT_EQ(g[2].sum, 1 + 2 + 4 + 7);

    // Within a range the leading free component counts; the filter holds too.
    ASSERT_TRUE(
        view(2, "(ppl:pid<>7)", {std::string("ROME")})->countBy(3, std::nullopt, 0, -1, g).ok());
    EXPECT_EQ(pairs(g), (std::vector<std::pair<Value, std::int64_t>>{{std::int64_t(100), 2},
                                                                     {std::int64_t(101), 1}}));
    EXPECT_EQ(g[0].sum, 0);

    // Slices of two groups, each going on after the last group of the one before.
    std::vector<GroupCount> all;
    std::optional<Value> after;
    int slices = 0;
    auto cities = view(2);
    for (;; ++slices) {
        ASSERT_TRUE(cities->countBy(2, after, 2, -1, g).ok());
        all.insert(all.end(), g.begin(), g.end());
        if (g.size() < 2) break;
        after = g.back().value;
    }
    EXPECT_EQ(slices, 1);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].count, 4);

    // A folded group is named by its first record's text in key order.
    EXPECT_EQ(all[2].value, Value(std::string("Rome")));

    EXPECT_EQ(view(2)->countBy(99, std::nullopt, 0, -1, g).code, FunctionNotSupported);
}

TEST_P(ViewCount, PositionSlicesAddUpToTheWholeInValueOrder) {
    std::vector<GroupCount> g;
    auto physical = view(-1, "(ppl:pid<>2)");
    std::map<std::int64_t, std::int64_t> bySlices;
    for (Position from = 0; from < 7; from += 3) {
        ASSERT_TRUE(physical->countByPositions(3, from, from + 3, 0, g).ok());
        for (const auto& x : g) bySlices[std::get<std::int64_t>(x.value)] += x.count;
    }
    EXPECT_EQ(bySlices, (std::map<std::int64_t, std::int64_t>{{100, 3}, {101, 1}, {102, 2}}));
    // A key's text groups without case in any order, named by its first record's text.
    ASSERT_TRUE(view(-1)->countBy(2, std::string("Lima"), 0, 0, g).ok());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].value, Value(std::string("Rome")));
    EXPECT_EQ(g[1].count, 4);
    EXPECT_EQ(g[1].sum, 1 + 2 + 4 + 7);
    EXPECT_EQ(view(2)->countByPositions(3, 0, 7, -1, g).code, FunctionNotSupported);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ViewCount, ::testing::Values(Driver::Sqlite, Driver::Postgres),
                         driverName);

class ViewCountFiles : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        createAndOpen();
        const char* cities[] = {"Rome", "rome", "Oslo", "Rome", "Lima", "Oslo", "Rome"};
        for (std::int64_t i = 0; i < 7; ++i) {
            Record r = person(i + 1, "N" + std::to_string(i), cities[i], 100 + i % 3, "", "");
            ASSERT_TRUE(m_file->add(r).ok());
        }
    }
    std::unique_ptr<View> view(int key) {
        ViewSpec s;
        s.key = key;
        Error e;
        return m_file->view(s, e);
    }
};

TEST_F(ViewCountFiles, PositionSlicesAddUpAndATextInANumberColumnIsAGroupOfItsOwn) {
    // Another tool wrote a text where a date belongs.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE People SET RCDATE = 'soon' WHERE PID = 3", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    std::vector<GroupCount> g;
    auto physical = view(-1);
    std::map<std::string, std::int64_t> bySlices;
    for (Position from = 0; from < 7; from += 3) {
        ASSERT_TRUE(physical->countByPositions(3, from, from + 3, -1, g).ok());
        for (const auto& x : g)
            bySlices[std::holds_alternative<std::string>(x.value)
                         ? std::get<std::string>(x.value)
                         : std::to_string(std::get<std::int64_t>(x.value))] += x.count;
    }
    EXPECT_EQ(bySlices, (std::map<std::string, std::int64_t>{
                            {"100", 3}, {"101", 2}, {"102", 1}, {"soon", 1}}));
    ASSERT_TRUE(physical->countBy(3, std::nullopt, 0, -1, g).ok());
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g.back().value, Value(std::string("soon")));  // texts sort after numbers
}

}  // namespace
}  // namespace vx::storage::testing
