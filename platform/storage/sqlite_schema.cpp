/*
 * Turns a table's description into the SQL text and per-key data that the rest of the driver runs
 * on. One pass picks the text columns that take part in a key, and that choice then shapes the
 * table, the insert and the key indexes alike. Column positions in the description carry through
 * to the select lists and the insert's parameters, so these must keep the same order. Values
 * compared with a key's indexed columns go through the same folding choice, recorded per
 * component.
 */
#include "sqlite_schema.h"

#include <algorithm>

#include "platform/runtime/text_fold.h"
#include "sqlite_statement.h"

namespace vx::storage::sqlite {

namespace {
bool isKeyColumn(const TableDef& def, int col) {
    for (const auto& k : def.keys)
        for (const auto& p : k.parts)
            if (p.column == col) return true;
    return false;
}
}  // namespace

std::string foldColumn(const ColumnDef& column) { return "_fold_" + column.name; }

// SQLite adds a NOT NULL column to an existing table only if it has a non-null default, so each
// form carries one. The length check counts characters, not bytes.
std::string columnDefinition(const TableDef& def, int column) {
    const auto& c = def.columns[size_t(column)];
    const std::string q = quoteIdentifier(c.name);
    if (c.type != ColumnType::Text) return q + " INTEGER NOT NULL DEFAULT 0";
    // Key components compare without case; so do the columns, so that a query in key
    // order and the index agree on one collation.
    return q + " TEXT" + std::string(isKeyColumn(def, column) ? " COLLATE NOCASE" : "") +
           " NOT NULL DEFAULT '' CHECK (length(" + q + ") <= " + std::to_string(c.maxChars) + ")";
}

TableSql buildTableSql(const TableDef& def, bool hidden, bool folds,
                       const std::vector<bool>& absent) {
    TableSql t;
    t.table = quoteIdentifier(def.label);
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].type == ColumnType::Text && isKeyColumn(def, int(i))) {
            t.folded.push_back(int(i));
            t.foldNames.push_back(quoteIdentifier(foldColumn(def.columns[i])));
        }
    // Cleared before anything below reads them, so the table, the insert and the keys all fall
    // back to the plain columns together.
    if (!folds) t.folded.clear(), t.foldNames.clear();

    t.createTable = "CREATE TABLE " + t.table + " (";
    for (size_t i = 0; i < def.columns.size(); ++i) {
        if (i) t.createTable += ", ";
        t.createTable += columnDefinition(def, int(i));
    }
    t.createTable += ", _version INTEGER NOT NULL DEFAULT 0";
    // NULL until the driver folds the text: a row the shell adds collides with no other in
    // a unique key, and is found by the key's index when the file is next opened for writing.
    for (const auto& f : t.foldNames) t.createTable += ", " + f + " TEXT";
    t.createTable += ")";

    // The constant 0 holds the place of _version, so column i is at result position i + 2 either
    // way.
    t.selectList = hidden ? "rowid, _version" : "rowid, 0";
    t.selectListNoMemos = t.selectList;
    t.selectHead = t.selectList;
    std::string insertCols, insertVals;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        std::string q = quoteIdentifier(c.name);
        const bool lacks = i < absent.size() && absent[i];
        t.selected.push_back(lacks ? (c.type == ColumnType::Text ? "''" : "0") : q);
        t.selectList += ", " + t.selected.back();
        t.selectListNoMemos += c.memo ? ", ''" : ", " + t.selected.back();
        insertCols += q + ", ";
        insertVals += "?, ";
    }
    // Parameters follow this order: with three columns, one of them folded, 1 to 3 are the
    // columns, 4 is _version and 5 the folded text.
    insertCols += "_version";
    insertVals += "?";
    for (const auto& f : t.foldNames) {
        insertCols += ", " + f;
        insertVals += ", ?";
    }
    t.insert = "INSERT INTO " + t.table + " (" + insertCols + ") VALUES (" + insertVals + ")";
    for (const auto& k : def.keys) {
        KeySql ks;
        std::string idxCols, cond;
        for (size_t i = 0; i < k.parts.size(); ++i) {
            const auto& p = k.parts[i];
            const auto& c = def.columns[size_t(p.column)];
            const bool folded = std::count(t.folded.begin(), t.folded.end(), p.column) > 0;
            // The condition is on the column itself, as a reader of the file would write it.
            const std::string own = quoteIdentifier(c.name);
            std::string q = folded ? quoteIdentifier(foldColumn(c)) : own;
            ks.columns.push_back(p.column);
            ks.names.push_back(q);
            ks.folded.push_back(folded);
            ks.descending.push_back(p.descending);
            if (p.descending != k.parts.front().descending) ks.uniformDirection = false;
            if (i) {
                idxCols += ", ";
                ks.orderAsc += ", ";
                ks.orderDesc += ", ";
                cond += " OR ";
            }
            // For parts A and B descending, the index and orderAsc get "A, B DESC" and orderDesc
            // gets "A DESC, B".
            idxCols += q + (p.descending ? " DESC" : "");
            ks.orderAsc += q + (p.descending ? " DESC" : "");
            ks.orderDesc += q + (p.descending ? "" : " DESC");
            cond += own + (c.type == ColumnType::Text ? " <> ''" : " <> 0");
        }
        // The rowid settles ties between equal keys, so paging has one definite order.
        ks.orderAsc += ", rowid";
        ks.orderDesc += ", rowid DESC";
        // Joined by OR, so a row is left out only when all the key's components are empty.
        if (k.excludesEmpty) ks.condition = "(" + cond + ")";
        ks.createIndex = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " +
                         quoteIdentifier(k.indexName()) + " ON " + t.table + " (" + idxCols + ")" +
                         (ks.condition.empty() ? "" : " WHERE " + ks.condition);
        t.keys.push_back(std::move(ks));
    }
    return t;
}

// Numbers, and texts whose component is not folded, pass unchanged. The index i counts the key's
// components, not the table's columns, and must be in range.
Value keyBound(const KeySql& key, size_t i, const Value& v) {
    if (const auto* t = std::get_if<std::string>(&v); t && key.folded[i])
        return runtime::foldedKey(*t);
    return v;
}

}  // namespace vx::storage::sqlite
