#pragma once
// The SQL for one file, generated from its description once: the table, the key
// indexes (a key that excludes empty values is a partial index, and every read in that
// key's order repeats the index's condition word for word, or SQLite will not use it),
// and the clauses that order and page by a key.

#include <string>
#include <vector>

#include "record.h"
#include "table_def.h"

namespace vx::storage::sqlite {

struct KeySql {
    std::string condition;  // "(PID <> 0)" for a key that excludes empty values, else empty
    std::string orderAsc;   // "PID, rowid" in the key's own order
    std::string orderDesc;  // the reverse
    std::vector<int> columns;
    // What the index holds for each component: the column, or for a text its folded
    // value in a hidden column ("_fold_NAME"), bound as runtime::foldedKey of the text.
    std::vector<std::string> names;
    std::vector<bool> folded;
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
    // What selects each column: its name, or its empty value for a column the file lacks.
    std::vector<std::string> selected;
    std::string insert;  // INSERT ... VALUES (?...): the columns, _version, the folds
    std::vector<KeySql> keys;
    // The text columns some key holds folded, in column order, and their hidden columns.
    std::vector<int> folded;
    std::vector<std::string> foldNames;
};

// A key's text components compare without regard to case or accents: SQLite's NOCASE
// folds ASCII only, and a collation of our own would leave the files unreadable to other
// tools, so the driver writes each such text folded into a hidden column beside it and
// indexes that.
std::string foldColumn(const ColumnDef& column);  // "_fold_NAME", unquoted

// `hidden`: whether the file has the program's hidden columns (_version); a file only
// read may lack them, and then reads 0 as every record's version. `folds`: whether it
// has the folded columns; a file only read that lacks them is read in the order of its
// own indexes, on the columns themselves. `absent`: per column, whether a file only read
// lacks it (a column of a later layout version than the file's), read as its empty value.
TableSql buildTableSql(const TableDef& def, bool hidden = true, bool folds = true,
                       const std::vector<bool>& absent = {});
// The column's definition as CREATE TABLE and ALTER TABLE ... ADD COLUMN write it.
std::string columnDefinition(const TableDef& def, int column);

// The value to bind for component `i` of a key: a text the key holds folded is folded.
Value keyBound(const KeySql& key, size_t i, const Value& v);

}  // namespace vx::storage::sqlite
