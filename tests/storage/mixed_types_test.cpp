// Files another tool wrote hold values of any type in any column: text and reals in a
// number column, blobs in a name, NULLs where the table allows them. SQLite's index
// sorts them by type (NULL, numbers, texts, blobs); every read in key order must give
// each record once, in that order, and reach the end, whichever way and from wherever.

#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include "platform/storage/filter_expression.h"
#include "platform/storage/sqlite_schema.h"
#include "platform/storage/sqlite_stored_key.h"
#include "platform/storage/sqlite_view.h"
#include "storage_fixture.h"
#include "support/query_plans.h"

namespace vx::storage::testing {
namespace {

using sqlite::Blob;
using sqlite::Exact;

struct FileCase {
    // Goes through the lambda at the end into the test's name, so it must be unique among the
    // cases and hold only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // The table as a script made it (its columns may hold NULL); empty: the driver's own,
    // whose columns refuse NULL but take any other type.
    const char* script;
};

// Each test runs once per FileCase on a file filled behind the driver's back. What the driver
// reads is compared with what plain SQL gives over a connection of its own.
class MixedTypes : public StorageTest, public ::testing::WithParamInterface<FileCase> {
protected:
    // True when the script's first character is not the terminating zero, that is, when there is a
    // script at all.
    bool nullable() const { return *GetParam().script != 0; }

    // The order matters: the table must exist before fill() can prepare its insert, and the rows
    // must be in before the driver opens the file, so that it meets them as another tool would
    // leave them.
    void SetUp() override {
        StorageTest::SetUp();
        if (nullable()) {
            exec(GetParam().script);
        } else {
            ASSERT_TRUE(m_file->create().ok());
        }
        fill();
        Error e = m_file->open(OpenMode::ReadWriteShared);
        // A demand for a rebuild is a fair answer to such a file. The rebuild's own result then
        // replaces the error, and the tests go straight on to read, without a second open.
        if (e.code == KeysMustBeRebuilt) e = m_file->rebuildKeys();
        ASSERT_TRUE(e.ok()) << e.describe();
    }

    void exec(const std::string& sql) {
        sqlite3* db = nullptr;
        // sqlite3_open makes the file when there is none, which the script case relies on: nothing
        // has created it before.
        ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Some of every type in every key column; NULL only where the table allows it.
    void fill() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Values are bound, not written into the SQL, so blobs and embedded zero bytes arrive
        // whole. Column affinity still applies: "p1" cannot become a number and stays text in PID,
        // 3.5 stays a real, but the integer 3 bound to CAT is stored as the text '3'.
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO People (PID, NAME, CITY, RCDATE, CAT, MEMO) "
                                     "VALUES (?, ?, ?, ?, ?, '')",
                                     -1, &st, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        // What stands for "no value": NULL where the table takes it, otherwise the empty text here
        // and 0 for numbers below.
        const Exact none = nullable() ? Exact{} : Exact{std::string()};
        const Exact zero = nullable() ? Exact{} : Exact{std::int64_t(0)};
        // One transaction for all sixty rows, rather than a commit to disk for each.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < 60; ++i) {
            const std::int64_t n = i;
            const std::string s = std::to_string(i);
            // No value but the empty one repeats, since the PID key is unique: rows 0 and 6 give 1
            // and 7, rows 5 and 11 give -5 and -11, rows 3 and 9 give 3.5 and 9.5.
            const Exact pid[] = {n + 1, "p" + s, Blob{"\x01" + s}, double(n) + 0.5, zero, -n};
            // Few distinct values, so that the key has large groups of equals: 'ann' and 'Ann' are
            // one without case. The blob is built with an explicit length, or it would end before
            // its zero byte; its last digit makes three different blobs.
            const Exact name[] = {std::string("ann"),
                                  std::string("Ann"),
                                  std::string("bob"),
                                  Blob{std::string("b\0", 2) + char('0' + i % 3)},
                                  none,
                                  std::string(""),
                                  std::string("Zed")};
            const Exact city[] = {std::string("Oslo"), std::string("oslo"), Blob{"\xff"}, none,
                                  std::string("Rome")};
            const Exact date[] = {std::int64_t(0),
                                  std::int64_t(1),
                                  std::int64_t(2),
                                  std::string("soon"),
                                  Blob{"\x01"},
                                  zero,
                                  1.5};
            // The row number keeps these apart for the unique key on CAT; only the empty values
            // repeat.
            const Exact cat[] = {"c" + s, none, Blob{s + "\xfe"}, n, std::string("")};
            sqlite::bindExact(st, 1, pid[i % 6]);
            sqlite::bindExact(st, 2, name[i % 7]);
            sqlite::bindExact(st, 3, city[i % 5]);
            // Halved so that dates do not run in step with the names, which also have seven
            // values: rows 2 and 3 both take date[1] but name[2] and name[3].
            sqlite::bindExact(st, 4, date[(i / 2) % 7]);
            sqlite::bindExact(st, 5, cat[i % 5]);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
            // A stepped statement must be reset before it can be bound again. The old bindings
            // survive a reset, but all five are replaced on each pass.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

public:
    // The whole view in one ORDER BY, as SQLite sorts it: each record's position and
    // its group of equal key values.
    struct Row {
        Position position;
        // The dense_rank of the key values, counted from 1: records that tie on the whole key
        // share it.
        std::int64_t group;
    };
    // The expected answer, made from the key's own condition and order but without the view's
    // paging. `binds` must follow the order of the question marks in `extra`.
    std::vector<Row> ordered(int key, const std::string& extra = {},
                             const std::vector<Value>& binds = {}) {
        const auto sql = sqlite::buildTableSql(m_def);
        const auto& ks = sql.keys[size_t(key)];
        std::string where = ks.condition;
        if (!extra.empty()) where += (where.empty() ? "" : " AND ") + extra;
        // The rowid settles ties in the final order but must stay out of the rank: two records
        // with equal keys would otherwise get, say, 4 and 5 instead of 4 and 4, and every group
        // would hold one record.
        const std::string byKey = ks.orderAsc.substr(0, ks.orderAsc.size() - 7);  // ", rowid"
        std::string q = "SELECT rowid, dense_rank() OVER (ORDER BY " + byKey + ") FROM People" +
                        (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + ks.orderAsc;
        sqlite3* db = nullptr;
        sqlite3_open(m_file->path().c_str(), &db);
        sqlite3_stmt* st = nullptr;
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // failure `st` is null and the loop below yields no rows.
        EXPECT_EQ(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        for (size_t i = 0; i < binds.size(); ++i)
            sqlite::bindExact(st, int(i) + 1, sqlite::exactOf(binds[i]));
        std::vector<Row> out;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)});
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

protected:
};

std::vector<Position> positions(const std::vector<MixedTypes::Row>& rows) {
    std::vector<Position> p;
    for (const auto& r : rows) p.push_back(r.position);
    return p;
}

// Page by page from one end, each page from the last record of the one before, at most
// `limit` pages: a bound that jumps back would read on for ever.
std::vector<Position> paged(View& v, bool forward, size_t limit) {
    std::vector<Position> got;
    std::vector<Record> page;
    Error e = forward ? v.first(3, page) : v.last(3, page);
    for (size_t i = 0; e.ok() && !page.empty() && i < limit; ++i) {
        if (forward)
            for (const auto& r : page) got.push_back(r.position);
        else
            for (auto it = page.rbegin(); it != page.rend(); ++it) got.push_back(it->position);
        // A copy, because the next call overwrites `page`. Pages come in ascending order in both
        // directions, so the way back continues from the front record.
        const Record from = forward ? page.back() : page.front();
        e = forward ? v.after(from, 3, page) : v.before(from, 3, page);
    }
    // A failed read ends the loop like an empty page does; only this check tells the two apart.
    EXPECT_TRUE(e.ok()) << e.describe();
    if (!forward) std::reverse(got.begin(), got.end());
    return got;
}

TEST_P(MixedTypes, EveryOrderPagesAsOneSortOfTheWholeFile) {
    for (int key = 0; key < int(m_def.keys.size()); ++key) {
        SCOPED_TRACE(m_def.keys[size_t(key)].name);
        const auto rows = ordered(key);
        const auto want = positions(rows);
        // Keeps the comparison from passing on next to nothing: eleven records already take four
        // pages of three.
        ASSERT_GT(want.size(), 10u);
        Error e;
        ViewSpec viewSpec;
        viewSpec.key = key;
        auto v = m_file->view(viewSpec, e);
        ASSERT_TRUE(v) << e.describe();
        // Every page that is not empty brings at least one record, so a correct view ends within
        // the limit; one that repeats itself returns too many positions and fails the comparison.
        EXPECT_EQ(paged(*v, true, want.size() + 2), want);
        EXPECT_EQ(paged(*v, false, want.size() + 2), want);

        // The sequential reads, both ways.
        std::vector<Position> got;
        Record r;
        ASSERT_TRUE(m_file->setOrder(key).ok());
        while (got.size() <= want.size() && m_file->next(r).ok()) got.push_back(r.position);
        EXPECT_EQ(got, want);
        got.clear();
        // Setting the order again drops the place reached by next(), so previous() starts from the
        // last record.
        ASSERT_TRUE(m_file->setOrder(key).ok());
        while (got.size() <= want.size() && m_file->previous(r).ok()) got.push_back(r.position);
        std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, want);

        // A locator from each record finds the first of its group of equal key values.
        std::vector<Record> all, page;
        // Everything in one page, so that all[i] and rows[i] are the same record; the paging
        // checks above have established that order.
        ASSERT_TRUE(v->first(int(want.size()), all).ok());
        const int components = int(m_def.keys[size_t(key)].parts.size());
        for (size_t i = 0; i < all.size(); ++i) {
            // Rows of a group lie together, so the first match is where the locator must land. The
            // search stops at `i` at the latest.
            size_t first = 0;
            while (rows[first].group != rows[i].group) ++first;
            ASSERT_TRUE(v->seek(all[i], components, 2, page).ok());
            std::vector<Position> from;
            for (const auto& p : page) from.push_back(p.position);
            // Two records from the group's start: for a group at 4, 5 and 6, a locator from any of
            // them gives 4 and 5. When the group starts at the last record, the page holds just
            // that one.
            const std::vector<Position> expect(
                want.begin() + std::ptrdiff_t(first),
                want.begin() + std::ptrdiff_t(std::min(first + 2, want.size())));
            EXPECT_EQ(from, expect) << "locating record " << all[i].position;
        }
    }
}

TEST_P(MixedTypes, ARangeAndAFilterPageWithinThemselves) {
    const CompiledFilter f = compileFilter("(ppl:rcdate<>1)", m_def);
    ASSERT_TRUE(f.ok());
    auto binds = f.binds;
    // Last, because the city's question mark comes after those of the filter in the SQL below.
    binds.push_back(std::string("oslo"));
    const auto want = positions(ordered(2, f.sql + " AND CITY = ?", binds));
    // More than one page of three, so that at least one bound is taken from a record inside the
    // range.
    ASSERT_GT(want.size(), 4u);
    ViewSpec viewSpec;
    viewSpec.key = 2;
    viewSpec.filter = "(ppl:rcdate<>1)";
    viewSpec.rangeEqual = {std::string("oslo")};
    Error e;
    auto v = m_file->view(viewSpec, e);
    ASSERT_TRUE(v) << e.describe();
    EXPECT_EQ(paged(*v, true, want.size() + 2), want);
    EXPECT_EQ(paged(*v, false, want.size() + 2), want);
}

// The NULL-safe reads seek the key's index too, without sorting.
TEST_P(MixedTypes, EveryReadSeeksAnIndexWithoutSorting) {
    for (int key = 0; key < int(m_def.keys.size()); ++key) {
        ViewSpec viewSpec;
        viewSpec.key = key;
        Error e;
        auto view = m_file->view(viewSpec, e);
        // The statements are offered by the SQLite view itself, not by the View that file->view()
        // hands out.
        auto* sv = dynamic_cast<sqlite::SqliteView*>(view.get());
        ASSERT_NE(sv, nullptr);
        const auto statements = sv->statementsForPlanCheck();
        const auto plans = vx::test::queryPlans(m_file->path(), "People", statements);
        ASSERT_EQ(plans.size(), statements.size());
        for (size_t i = 0; i < plans.size(); ++i) {
            // SQLite's plan names a temporary B-tree when it has to sort rows itself, which would
            // mean reading the whole view before the first page.
            EXPECT_EQ(plans[i].find("TEMP B-TREE"), std::string::npos) << statements[i] << "\n"
                                                                       << plans[i];
            // A scan of the bare table lacks these words, and a lookup by rowid says USING INTEGER
            // PRIMARY KEY, so either one fails here.
            EXPECT_NE(plans[i].find("USING INDEX"), std::string::npos) << statements[i] << "\n"
                                                                       << plans[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MixedTypes,
    ::testing::Values(FileCase{"TheDriversOwn", ""},
                      FileCase{"AScriptsWithNulls",
                               "CREATE TABLE People (PID INTEGER, NAME TEXT COLLATE NOCASE, "
                               "CITY TEXT COLLATE NOCASE, RCDATE INTEGER, CAT TEXT COLLATE "
                               "NOCASE, MEMO TEXT);"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::storage::testing
