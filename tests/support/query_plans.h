#pragma once
// The query plans SQLite makes for statements over one data file, as the driver's
// connection would see them (the file attached under its label): for the tests that
// check every list read seeks an index instead of scanning or sorting.

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vx::test {

// One plan per statement ("SEARCH ... USING INDEX KeyPID (...); "), or a plan starting
// with "error:" when the statement cannot be prepared.
inline std::vector<std::string> queryPlans(const std::string& file, const std::string& schema,
                                           const std::vector<std::string>& statements) {
    std::vector<std::string> plans;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return plans;
    sqlite3_stmt* attach = nullptr;
    // The path is bound, not pasted: a temporary folder may hold a quote.
    sqlite3_prepare_v2(db, ("ATTACH ? AS \"" + schema + "\"").c_str(), -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, file.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    for (const auto& sql : statements) {
        sqlite3_stmt* st = nullptr;
        std::string plan;
        if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) !=
            SQLITE_OK) {
            plan = std::string("error: ") + sqlite3_errmsg(db);
        } else {
            while (sqlite3_step(st) == SQLITE_ROW)
                plan +=
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "; ";
        }
        sqlite3_finalize(st);
        plans.push_back(plan);
    }
    sqlite3_close(db);
    return plans;
}

}  // namespace vx::test
