/*
 * Turns a table description into the SQL text that creates, fills and reads the table. One pass
 * over the columns writes the table, a second the select lists and the insert, and a last pass
 * over the keys writes each index with its orderings. SqliteView builds its reads from these
 * strings, so their column order and wording matter.
 */
#include "sqlite_schema.h"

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

TableSql buildTableSql(const TableDef& def, bool hidden) {
    TableSql t;
    t.table = quoteIdentifier(def.label);

    std::string cols;
    t.createTable = "CREATE TABLE " + t.table + " (";
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        std::string q = quoteIdentifier(c.name);
        if (i) {
            t.createTable += ", ";
            cols += ", ";
        }
        cols += q;
        if (c.type == ColumnType::Text) {
            // Key components compare without case; so do the columns, so that a query
            // in key order and the index agree on one collation.
            t.createTable += q + " TEXT" +
                             std::string(isKeyColumn(def, int(i)) ? " COLLATE NOCASE" : "") +
                             " NOT NULL DEFAULT '' CHECK (length(" + q +
                             ") <= " + std::to_string(c.maxChars) + ")";
        } else {
            t.createTable += q + " INTEGER NOT NULL DEFAULT 0";
        }
    }
    t.createTable += ", _version INTEGER NOT NULL DEFAULT 0)";

    // A literal 0 holds the place of _version, so rows keep one shape. SqliteView matches the text
    // "rowid, _version" to swap the version out.
    t.selectList = hidden ? "rowid, _version" : "rowid, 0";
    t.selectListNoMemos = t.selectList;
    t.selectHead = t.selectList;
    std::string insertCols, insertVals;
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        std::string q = quoteIdentifier(c.name);
        t.selectList += ", " + q;
        // The empty text keeps later columns at the same position in both lists.
        t.selectListNoMemos += c.memo ? ", ''" : ", " + q;
        insertCols += q + ", ";
        insertVals += "?, ";
    }
    // Parameters follow the column order with the version last: for three columns it is parameter
    // 4.
    t.insert =
        "INSERT INTO " + t.table + " (" + insertCols + "_version) VALUES (" + insertVals + "?)";
    for (const auto& k : def.keys) {
        KeySql ks;
        std::string idxCols, cond;
        for (size_t i = 0; i < k.parts.size(); ++i) {
            const auto& p = k.parts[i];
            const auto& c = def.columns[size_t(p.column)];
            std::string q = quoteIdentifier(c.name);
            ks.columns.push_back(p.column);
            ks.descending.push_back(p.descending);
            if (p.descending != k.parts.front().descending) ks.uniformDirection = false;
            if (i) {
                idxCols += ", ";
                ks.orderAsc += ", ";
                ks.orderDesc += ", ";
                // Joined by OR, so a record is left out only when all its key columns are empty:
                // ('', 5) still gets an entry.
                cond += " OR ";
            }
            idxCols += q + (p.descending ? " DESC" : "");
            ks.orderAsc += q + (p.descending ? " DESC" : "");
            // Each direction is flipped: a key of A and B descending gives "A, B DESC" forwards
            // and "A DESC, B" backwards.
            ks.orderDesc += q + (p.descending ? "" : " DESC");
            cond += q + (c.type == ColumnType::Text ? " <> ''" : " <> 0");
        }
        // Orders records with equal keys; it flips too, so that backward reads are the exact
        // reverse.
        ks.orderAsc += ", rowid";
        ks.orderDesc += ", rowid DESC";
        if (k.excludesEmpty) ks.condition = "(" + cond + ")";
        // With a condition, UNIQUE binds only the records that meet it, so many may have an empty
        // key.
        ks.createIndex = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX " +
                         quoteIdentifier(k.indexName()) + " ON " + t.table + " (" + idxCols + ")" +
                         (ks.condition.empty() ? "" : " WHERE " + ks.condition);
        t.keys.push_back(std::move(ks));
    }
    return t;
}

}  // namespace vx::storage::sqlite
