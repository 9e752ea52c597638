#pragma once
// A prepared SQLite statement that is always reset after use, so that no read stays
// open between calls (an open read blocks other stations' commits in rollback mode).

#include <sqlite3.h>

#include <string>
#include <vector>

#include "record.h"

namespace vx::storage::sqlite {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return m_stmt != nullptr; }
    int prepareCode() const { return m_prepareCode; }
    const std::string& sql() const { return m_sql; }
    sqlite3_stmt* get() const { return m_stmt; }

    void bind(int index, const Value& v);  // 1-based
    void bindAll(const std::vector<Value>& values, int first = 1);
    // As bindAll, but the texts are not copied: `values` must stay as they are until the
    // statement has stepped and clearBindings() was called. For a write of a whole record
    // (the copies and their allocations were a tenth of adding a contact).
    void bindAllBorrowed(const std::vector<Value>& values, int first = 1);
    void clearBindings() { sqlite3_clear_bindings(m_stmt); }
    int step() { return sqlite3_step(m_stmt); }
    // Resets, keeping the bindings; returns the code of the last step if it failed.
    int reset();

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepareCode = SQLITE_OK;
    std::string m_sql;
};

// Resets its statement when it goes out of scope.
class StatementUse {
public:
    explicit StatementUse(Statement& s) : m_s(s) {}
    ~StatementUse() { m_s.reset(); }
    Statement& operator*() { return m_s; }
    Statement* operator->() { return &m_s; }

private:
    Statement& m_s;
};

std::string quoteIdentifier(const std::string& name);

}  // namespace vx::storage::sqlite
