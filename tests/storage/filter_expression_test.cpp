/*
 * Checks that a filter text is compiled into an SQL condition in which every literal is a "?" with
 * its value bound separately. Names are looked up in the people definition, and a text that cannot
 * be compiled yields an error and no SQL.
 */
#include "platform/storage/filter_expression.h"

#include <gtest/gtest.h>

#include "storage_fixture.h"

namespace vx::storage {
namespace {

using testing::peopleDef;

struct FilterCase {
    const char* text;
    const char* sql;
    // In the order of the "?" marks from left to right.
    std::vector<Value> binds;
};

class FilterCompile : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCompile, CompilesToBoundSql) {
    auto f = compileFilter(GetParam().text, peopleDef());
    ASSERT_TRUE(f.ok()) << f.error;
    EXPECT_EQ(f.sql, GetParam().sql);
    EXPECT_EQ(f.binds, GetParam().binds);
}

// Names match in any case. An equality on text compares twice, first by the column's own collation
// and then byte for byte, so its literal is bound twice; "<>" needs only the exact comparison. A
// doubled quote stands for one, so 'O''Neil' binds O'Neil.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterCompile,
    ::testing::Values(
        FilterCase{"", "", {}},
        FilterCase{"(ppl:Cat<>'Hide')", "(\"CAT\" <> ? COLLATE BINARY)", {std::string("Hide")}},
        FilterCase{"((ppl:rcdate>0)and(PPL:CAT<>'Hide'))",
                   "((\"RCDATE\" > ?) AND (\"CAT\" <> ? COLLATE BINARY))",
                   {std::int64_t(0), std::string("Hide")}},
        // Trailing blanks of a literal are ignored, as they are in the stored field.
        FilterCase{"ppl:cat='HOT   '",
                   "((\"CAT\" = ? AND \"CAT\" = ? COLLATE BINARY))",
                   {std::string("HOT"), std::string("HOT")}},
        FilterCase{"ppl:name = 'O''Neil' or not ppl:pid = 3",
                   "(((\"NAME\" = ? AND \"NAME\" = ? COLLATE BINARY)) OR (NOT (\"PID\" = ?)))",
                   {std::string("O'Neil"), std::string("O'Neil"), std::int64_t(3)}},
        // A text field against a number compares as numbers.
        FilterCase{"ppl:city > 5", "(CAST(\"CITY\" AS INTEGER) > ?)", {std::int64_t(5)}}));

TEST(FilterErrors, RefusedWithAReason) {
    for (const char* bad : {"ppl:nosuch = 1", "(ppl:cat = 'x'", "ppl:cat = 'x", "ppl:pid = 'abc'",
                            "ppl:cat = ", "ppl:cat = 'x' ppl:pid", "ppl:cat ; drop table People"}) {
        auto f = compileFilter(bad, peopleDef());
        EXPECT_FALSE(f.ok()) << bad;
        // The SQL must be empty, so no half-built condition is left to run.
        EXPECT_TRUE(f.sql.empty()) << bad;
    }
}

}  // namespace
}  // namespace vx::storage
