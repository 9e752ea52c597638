#pragma once
// The SQL for one file, generated from its description once: the table, the key
// indexes (a key that excludes empty values is a partial index, and every read in that
// key's order repeats the index's condition word for word, or SQLite will not use it),
// and the clauses that order and page by a key.

#include <string>
#include <vector>

#include "table_def.h"

namespace vx::storage::sqlite {

struct KeySql {
    std::string condition;  // "(PID <> 0)" for a key that excludes empty values, else empty
    std::string orderAsc;   // "PID, rowid" in the key's own order
    std::string orderDesc;  // the reverse
    std::vector<int> columns;
    std::vector<bool> descending;
    bool uniformDirection = true;
    std::string createIndex;  // as sqlite_master keeps it (no schema prefix)
};

struct TableSql {
    std::string table;        // quoted table name
    std::string createTable;  // as sqlite_master keeps it
    std::string selectList;   // "rowid, _version, c1, ..." (all columns)
    std::string selectListNoMemos;
    std::string selectHead;  // "rowid, _version": what every select list starts with
    std::string insert;      // INSERT ... VALUES (?...)
    std::vector<KeySql> keys;
};

// `hidden`: whether the file has the program's hidden columns (_version); a file only
// read may lack them, and then reads 0 as every record's version.
TableSql buildTableSql(const TableDef& def, bool hidden = true);

}  // namespace vx::storage::sqlite
