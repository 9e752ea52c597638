#pragma once
// The yardstick of the benchmarks: the same work written by hand against the SQLite C
// API, on a connection of its own to the same file, with no layer in between. The SQL
// is written here from the column and key names of the layout, not taken from the
// driver, so that a mistake in the driver's SQL shows as a ratio instead of being
// copied into both sides.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/storage/table_def.h"

namespace vx::bench {

// A connection to one data file, opened as its main database (never created), without
// the connection's mutex and in the journal mode and synchronous level the driver uses.
class DirectDb {
public:
    explicit DirectDb(const std::string& path);
    ~DirectDb();
    DirectDb(const DirectDb&) = delete;
    DirectDb& operator=(const DirectDb&) = delete;

    bool ok() const { return m_db != nullptr; }
    const std::string& error() const { return m_error; }
    sqlite3* handle() const { return m_db; }
    // Runs statements without results; false (and error()) on failure.
    bool exec(const std::string& sql);

private:
    sqlite3* m_db = nullptr;
    std::string m_error;
};

// A prepared statement, reset after every use by the caller.
class DirectStatement {
public:
    DirectStatement(DirectDb& db, const std::string& sql);
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    const std::string& error() const { return m_error; }
    sqlite3_stmt* get() const { return m_stmt; }
    void bind(int index, std::int64_t v) { sqlite3_bind_int64(m_stmt, index, v); }
    void bind(int index, std::string_view v) {
        sqlite3_bind_text(m_stmt, index, v.data(), int(v.size()), SQLITE_STATIC);
    }
    // For a text made for the bind: the engine keeps a copy.
    void bindCopy(int index, const std::string& v) {
        sqlite3_bind_text(m_stmt, index, v.data(), int(v.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }
    void reset() { sqlite3_reset(m_stmt); }
    // The plan SQLite chose, one detail per line ("SEARCH Contacts USING INDEX ...").
    std::string plan(DirectDb& db) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_error;
};

// Reads every column of a row of `columnList(def)` as a program that uses the values
// must (integers as integers, texts as their bytes, one call into the connection for
// each; no copies), folded into a number so that the reads cannot be optimised away.
std::uint64_t touchRow(sqlite3_stmt* st, const storage::TableDef& def);

// The search entries of the contacts past `after` (a rowid), written by hand into the
// file's index in a transaction of their own: each row read, its texts made as the
// driver's index holds them (the driver's own searchWords and searchDigits, so that only
// the writing is measured), one INSERT a row, as the engine takes a row of an INSERT ...
// SELECT. Seconds with the commit, or -1 with `why`: what an import's index costs by
// itself, beside a yardstick that leaves the index out.
double writeSearchEntries(DirectDb& db, const storage::TableDef& def, std::int64_t after,
                          std::string& why);

// SQL pieces for a table and its keys, written from the layout.
std::string columnList(const storage::TableDef& def);  // "rowid, _version, PID, ..."
// The condition of a key that leaves out empty values ("LASTREP <> ''"), else "".
std::string keyCondition(const storage::TableDef& def, const storage::KeyDef& key);
// The key's columns, then rowid: "USER1, RCDATE, rowid".
std::string keyOrder(const storage::TableDef& def, const storage::KeyDef& key);
// "(USER1, RCDATE)" or, with rowid, "(USER1, RCDATE, rowid)".
std::string keyTuple(const storage::TableDef& def, const storage::KeyDef& key, bool withRowid);
std::string placeholders(int count);  // "(?, ?, ?)"

}  // namespace vx::bench
