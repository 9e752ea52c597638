// Views against a brute-force model: every page chain, seek and filter must give the
// records in exactly the order a sort of the whole file gives.

#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "platform/storage/sqlite_view.h"
#include "storage_fixture.h"
#include "support/query_plans.h"

namespace vx::storage::testing {
namespace {

// Works on its own copy, so the caller's text keeps its case. The cast to unsigned char matters
// because std::tolower is undefined for a negative char.
std::string lowerAscii(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The model's one ordering rule: numbers by value, texts with ASCII case folded, so "ROME" and
// "rome" give 0. Both values must hold the same type; std::get throws on a mix of number and text.
int compareValue(const Value& a, const Value& b) {
    if (auto* i = std::get_if<std::int64_t>(&a)) {
        auto j = std::get<std::int64_t>(b);
        return *i < j ? -1 : *i > j ? 1 : 0;
    }
    auto x = lowerAscii(std::get<std::string>(a)), y = lowerAscii(std::get<std::string>(b));
    return x < y ? -1 : x > y ? 1 : 0;
}

// One order to check. `key` indexes m_def.keys, with -1 for physical order; `range` gives values
// for the leading parts of that key, so it stays empty when `key` is -1. `filter` must be a text
// that expected() knows.
struct ViewCase {
    const char* name;
    int key;
    const char* filter;
    std::vector<Value> range;
};

// Four hundred records with ties, empty values and case, and the order a sort gives.
class PagingData : public DriverTest {
protected:
    explicit PagingData(Driver d) : DriverTest(d) {}
    void SetUp() override {
        DriverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        createAndOpen();
        // The fixed seed brings the same records back on the next run, so a failing case can be
        // repeated.
        std::mt19937 rng(42);
        const char* names[] = {"", "ann", "Ann", "bob", "BOB", "cy", "dee", "Eve", "zed"};
        const char* cities[] = {"", "Oslo", "oslo", "Rome", "Bergen"};
        const char* cats[] = {"", "Hide", "HOT", "hot", "Warm"};
        Transaction tx(*m_db, {m_file});
        for (int i = 0; i < 400; ++i) {
            // Every seventh record gets pid 0, 58 of the 400, and the rest get distinct ones (i =
            // 8 gives 9). That puts many empty values beside unique ones.
            int pid = (i % 7 == 0) ? 0 : i + 1;
            Record r =
                person(pid, names[rng() % 9], cities[rng() % 5], std::int64_t(rng() % 4), "", "");
            // The category key is unique: give most records none, a few a distinct one.
            ASSERT_TRUE(m_file->add(r).ok());
            // The record was added without a category; one is drawn only now. If the draw is
            // empty, the file already holds what the model needs and no second write follows.
            r.values[4] = std::string(cats[rng() % 5]);
            if (std::get<std::string>(r.values[4]).empty()) {
                m_all.push_back(r);
                continue;
            }
            // The last digit of i spreads the categories out: "Hide" drawn at i = 11 becomes
            // "Hide1", the value that the category filters leave out.
            r.values[4] = std::get<std::string>(r.values[4]) + std::to_string(i % 10);
            bool dup = false;
            // A category already taken is dropped instead of letting put() fail on the unique key:
            // if "Warm" is drawn at i = 3 and again at i = 13, the second "Warm3" becomes empty.
            // The question is asked inside the open transaction, so it has to take account of the
            // records written earlier in it.
            ASSERT_TRUE(m_file->wouldDuplicate(4, r, dup).ok());
            if (dup) r.values[4] = std::string("");
            ASSERT_TRUE(m_file->put(r).ok());
            // Copied only after the last write, because the tests compare the position and version
            // which that write left in the record.
            m_all.push_back(r);
        }
        ASSERT_TRUE(tx.commit().ok());
    }

    // Builds the right answer without the view: drops what the key, filter and range leave out of
    // m_all, then sorts the rest. It needs SetUp() to have filled m_all.
    std::vector<Record> expected(const ViewCase& c) const {
        std::vector<Record> out;
        const auto& key = c.key >= 0 ? &m_def.keys[size_t(c.key)] : nullptr;
        for (const auto& r : m_all) {
            // Such a key leaves a record out only when all of its parts are empty, meaning 0 or
            // "". With a text and a number part, ("", 0) goes but ("", 2) stays.
            if (key && key->excludesEmpty) {
                bool empty = true;
                for (auto& p : key->parts) {
                    const auto& v = r.values[size_t(p.column)];
                    empty = empty && (std::holds_alternative<std::int64_t>(v)
                                          ? std::get<std::int64_t>(v) == 0
                                          : std::get<std::string>(v).empty());
                }
                if (empty) continue;
            }
            // Filters are recognised by their exact text, not parsed. A new filter in a ViewCase
            // needs its own branch here, or the model keeps records that the view drops. Unlike
            // the ordering, these comparisons respect case: 'ann' is left out while "Ann" stays.
            if (std::string(c.filter) == "(ppl:cat<>'Hide1')" && r.text(4) == "Hide1") continue;
            if (std::string(c.filter) == "ppl:rcdate>1 and ppl:name<>'ann'" &&
                !(r.integer(3) > 1 && r.text(1) != "ann"))
                continue;
            // Each range value is matched without case against the key part at the same index, so
            // "OSLO" takes in both "Oslo" and "oslo". The range may not be longer than the key's
            // parts.
            bool inRange = true;
            for (size_t i = 0; i < c.range.size(); ++i)
                inRange = inRange &&
                          compareValue(r.values[size_t(key->parts[i].column)], c.range[i]) == 0;
            if (!inRange) continue;
            out.push_back(r);
        }
        // The first key part that differs decides, turned round if that part is descending. Full
        // ties go by rising position whatever the directions of the parts, and physical order uses
        // the position alone.
        std::stable_sort(out.begin(), out.end(), [&](const Record& a, const Record& b) {
            if (key) {
                for (auto& p : key->parts) {
                    int d = compareValue(a.values[size_t(p.column)], b.values[size_t(p.column)]);
                    if (d) return p.descending ? d > 0 : d < 0;
                }
            }
            return a.position < b.position;
        });
        return out;
    }

    std::vector<Record> m_all;
};

class ViewPaging : public PagingData,
                   public ::testing::WithParamInterface<std::tuple<Driver, ViewCase>> {
protected:
    // GetParam() can be used this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    ViewPaging() : PagingData(std::get<0>(GetParam())) {}
    const ViewCase& viewCase() const { return std::get<1>(GetParam()); }
};

std::vector<Position> positions(const std::vector<Record>& rs) {
    std::vector<Position> p;
    for (auto& r : rs) p.push_back(r.position);
    return p;
}

TEST_P(ViewPaging, PagesSeeksAndEndsAgreeWithTheModel) {
    const auto& c = viewCase();
    ViewSpec viewSpec;
    viewSpec.key = c.key;
    viewSpec.filter = c.filter;
    viewSpec.rangeEqual = c.range;
    Error e;
    auto view = m_file->view(viewSpec, e);
    ASSERT_TRUE(e.ok()) << e.detail;
    auto want = positions(expected(c));

    // Size 1 makes every record the anchor of the next read, so each tie is crossed between pages;
    // the larger sizes also cover ties inside a page and a last page that is not full.
    for (int pageSize : {1, 7, 50}) {
        std::vector<Position> forward, backward;
        std::vector<Record> page;
        ASSERT_TRUE(view->first(pageSize, page).ok());
        while (!page.empty()) {
            for (auto& r : page) forward.push_back(r.position);
            // Copied out because after() refills `page`, which would otherwise overwrite its own
            // anchor.
            Record lastRow = page.back();
            ASSERT_TRUE(view->after(lastRow, pageSize, page).ok());
        }
        EXPECT_EQ(forward, want) << "forward, page " << pageSize;

        ASSERT_TRUE(view->last(pageSize, page).ok());
        while (!page.empty()) {
            // Pages come in view order even when read from the end, so each is walked from its
            // back and anchored on its front. For records 1 to 5 in twos, the pages 4 5, 2 3 and 1
            // collect 5 4 3 2 1, which the reverse below turns into view order.
            for (auto it = page.rbegin(); it != page.rend(); ++it) backward.push_back(it->position);
            Record firstRow = page.front();
            ASSERT_TRUE(view->before(firstRow, pageSize, page).ok());
        }
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, want) << "backward, page " << pageSize;
    }

    // A seek lands on the first record at or after the key value, without case.
    if (c.key >= 0 && !want.empty()) {
        auto model = expected(c);
        const auto& first = m_def.keys[size_t(c.key)].parts[0];
        // Each thirteenth record supplies a value known to exist, with its text lowered so that it
        // often differs in case from the stored one.
        for (size_t probe = 0; probe < model.size(); probe += 13) {
            Record at = model[probe];
            if (auto* s = std::get_if<std::string>(&at.values[size_t(first.column)]))
                *s = lowerAscii(*s);
            std::vector<Record> page;
            ASSERT_TRUE(view->seek(at, 1, 1, page).ok());
            ASSERT_EQ(page.size(), 1u);
            // Only the leading key part is compared, so the seek must land on the first of all
            // records that share it, not on the probed one. The search cannot run off the end,
            // since the probed record itself matches. With a range on that part, every probe
            // expects the view's first record.
            auto it = std::find_if(model.begin(), model.end(), [&](const Record& r) {
                return compareValue(r.values[size_t(first.column)],
                                    at.values[size_t(first.column)]) == 0;
            });
            EXPECT_EQ(page[0].position, it->position);
        }
    }
}

// The query-plan guard of the SQLite driver (the server's planner chooses by the table's
// size, so a small table tells nothing there).
class ViewPlans : public ViewPaging {};

TEST_P(ViewPlans, EveryReadSeeksAnIndexWithoutSorting) {
    const auto& c = viewCase();
    if (c.key < 0) GTEST_SKIP() << "physical order reads the table itself";
    ViewSpec viewSpec;
    viewSpec.key = c.key;
    viewSpec.filter = c.filter;
    viewSpec.rangeEqual = c.range;
    Error e;
    auto view = m_file->view(viewSpec, e);
    // The statements are offered by the SQLite view class alone. A view that could not be made
    // ends here too, as the cast of a null pointer gives null.
    auto* sv = dynamic_cast<sqlite::SqliteView*>(view.get());
    ASSERT_NE(sv, nullptr);
    const auto statements = sv->statementsForPlanCheck();
    const auto plans = vx::test::queryPlans(m_file->path(), "People", statements);
    ASSERT_EQ(plans.size(), statements.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        // SQLite's plan names a TEMP B-TREE when it has to sort, and USING INDEX when it reads
        // through an index. The match is on the exact words: a plan saying USING COVERING INDEX
        // would not pass the second check.
        EXPECT_EQ(plans[i].find("TEMP B-TREE"), std::string::npos) << statements[i] << "\n"
                                                                   << plans[i];
        EXPECT_NE(plans[i].find("USING INDEX"), std::string::npos) << statements[i] << "\n"
                                                                   << plans[i];
    }
}

// One view, its range given new values group after group (as a bulk lookup reads),
// reads what a view made for each group reads; a view sharing its statements keeps its
// own range, and its filter's values stay bound.
class ViewRange : public PagingData, public ::testing::WithParamInterface<Driver> {
protected:
    ViewRange() : PagingData(GetParam()) {}
};

TEST_P(ViewRange, NewRangeValuesReadTheirGroupOnTheSameView) {
    ViewSpec viewSpec;
    viewSpec.key = 2;
    viewSpec.filter = "(ppl:cat<>'Hide1')";
    viewSpec.rangeEqual = {std::string("Oslo")};
    Error e;
    auto moving = m_file->view(viewSpec, e);
    ASSERT_TRUE(e.ok()) << e.detail;
    auto fixed = m_file->view(viewSpec, e);  // the same statements, its range kept
    ASSERT_TRUE(e.ok()) << e.detail;
    // Reads a view to its end in pages of seven. An error also ends the loop, and then shows up as
    // a list that is too short. The anchor is copied with Record(...) because `page` is refilled
    // by the same call.
    auto read = [](View& v) {
        std::vector<Position> got;
        std::vector<Record> page;
        for (Error r = v.first(7, page); r.ok() && !page.empty();
             r = v.after(Record(page.back()), 7, page))
            for (const Record& rec : page) got.push_back(rec.position);
        return got;
    };
    // The group `fixed` must go on giving, worked out once and compared after each move of the
    // other view. It may not be empty, or those comparisons would prove little.
    const auto oslo = positions(expected({"", 2, "(ppl:cat<>'Hide1')", {std::string("oslo")}}));
    ASSERT_FALSE(oslo.empty());
    // The values differ in case from the stored cities, "Oslo" returns to the starting group, and
    // "Nowhere" matches no record, so an empty group is covered as well.
    for (const char* city : {"rome", "BERGEN", "Oslo", "Nowhere"}) {
        SCOPED_TRACE(city);
        ASSERT_TRUE(moving->setRange({std::string(city)}).ok());
        EXPECT_EQ(read(*moving),
                  positions(expected({"", 2, "(ppl:cat<>'Hide1')", {std::string(city)}})));
        EXPECT_EQ(read(*fixed), oslo);
    }
    // The view was made with one range value, so none or two are refused. A refusal must leave the
    // range as it was: the read below still gives the empty "Nowhere" group.
    EXPECT_EQ(moving->setRange({}).code, FunctionNotSupported);
    EXPECT_EQ(moving->setRange({std::string("a"), std::int64_t(1)}).code, FunctionNotSupported);
    EXPECT_EQ(read(*moving),
              positions(expected({"", 2, "(ppl:cat<>'Hide1')", {std::string("nowhere")}})));
}

// A view that reads only some columns gives the same records in the same order, with
// those columns as stored and every other one empty.
TEST_P(ViewRange, AViewOfSomeColumnsReadsThoseAndLeavesTheRestEmpty) {
    ViewSpec viewSpec;
    viewSpec.key = 1;
    viewSpec.columns = {1, 3};  // the name and the date
    Error e;
    auto some = m_file->view(viewSpec, e);
    ASSERT_TRUE(e.ok()) << e.detail;
    std::vector<Record> page;
    // A page of 1000 holds all 400 records, so one read covers the whole view.
    ASSERT_TRUE(some->first(1000, page).ok());
    const auto model = expected({"", 1, "", {}});
    ASSERT_EQ(positions(page), positions(model));
    for (size_t i = 0; i < page.size(); ++i) {
        // The version comes along although it is not among the chosen columns. Columns left out
        // read as the empty value of their type, 0 for a number and "" for a text.
        EXPECT_EQ(page[i].version, model[i].version);
        EXPECT_EQ(page[i].values[1], model[i].values[1]);
        EXPECT_EQ(page[i].values[3], model[i].values[3]);
        EXPECT_EQ(page[i].values[0], Value{std::int64_t(0)});
        EXPECT_EQ(page[i].values[2], Value{std::string()});
    }
    // Column indexes start at 0, so the column count is the first index out of range; the view is
    // then refused with a null pointer and an error code.
    viewSpec.columns = {int(m_def.columns.size())};
    EXPECT_EQ(m_file->view(viewSpec, e), nullptr);
    EXPECT_EQ(e.code, FunctionNotSupported);
}

// The range values are written in another case than the stored cities, so these cases also test
// folding.
const auto kViewCases = ::testing::Values(
    ViewCase{"Physical", -1, "", {}}, ViewCase{"UniquePid", 0, "", {}},
    ViewCase{"NameWithTies", 1, "", {}}, ViewCase{"CityDateExcludesEmpty", 2, "", {}},
    ViewCase{"MixedDirections", 3, "", {}}, ViewCase{"CatFiltered", 4, "(ppl:cat<>'Hide1')", {}},
    ViewCase{"NameFiltered", 1, "ppl:rcdate>1 and ppl:name<>'ann'", {}},
    ViewCase{"CityRange", 2, "", {std::string("OSLO")}},
    ViewCase{"CityRangeFiltered", 2, "(ppl:cat<>'Hide1')", {std::string("rome")}});

// Gives names such as "Sqlite_CityRange". GoogleTest needs them unique and made of letters, digits
// and underscores, which binds the name of each ViewCase too.
std::string caseName(const ::testing::TestParamInfo<std::tuple<Driver, ViewCase>>& info) {
    return std::string(std::get<0>(info.param) == Driver::Sqlite ? "Sqlite_" : "Postgres_") +
           std::get<1>(info.param).name;
}

// Two drivers by nine cases make 18 runs.
INSTANTIATE_TEST_SUITE_P(Orders, ViewPaging,
                         ::testing::Combine(::testing::Values(Driver::Sqlite, Driver::Postgres),
                                            kViewCases),
                         caseName);
// ViewPlans derives from ViewPaging for its parameters only: a TEST_P belongs to the fixture it
// names, so the paging test is not run again here.
INSTANTIATE_TEST_SUITE_P(Orders, ViewPlans,
                         ::testing::Combine(::testing::Values(Driver::Sqlite), kViewCases),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Drivers, ViewRange, ::testing::Values(Driver::Sqlite, Driver::Postgres),
                         driverName);

}  // namespace
}  // namespace vx::storage::testing
