#pragma once
// One data file of the server driver: a table of the office's schema.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data_file.h"
#include "pg_connection.h"

namespace vx::storage::pg {

class PgDatabase;

// A text of a key compared without case, as the SQLite driver's keys compare it.
std::string keyFold(const std::string& text);

// The SQL of one table, built from its description once.
struct TableSql {
    std::string table;  // "schema"."Label"
    std::string selectList, selectListNoMemos;
    std::vector<std::string> fold;  // per column: its fold column (quoted), or "" when none
    std::vector<int> folded;        // the columns that have one
    std::vector<std::string> createStatements;  // the table, then its indexes
    std::vector<std::string> columnDecl;        // per column: its definition in the table
    std::vector<std::string> foldDecl;          // per column: its fold's definition, or ""
    std::vector<std::string> indexNames;        // per key, unquoted
    std::vector<std::string> keyCondition;      // per key: the partial index's condition, or ""
    // A searched table's search indexes (unquoted): its words, its digits, its records
    // without entries.
    std::vector<std::string> searchIndexes;
};
TableSql buildTableSql(const TableDef& def, const std::string& schema);
// Whether a column is a text one of the keys hold (then it has a fold column).
bool isKeyText(const TableDef& def, size_t col);

class PgFile : public DataFile {
public:
    PgFile(PgDatabase& db, const TableDef& def);
    ~PgFile() override;

    const TableDef& def() const override { return m_def; }
    std::string path() const override;
    Error open(OpenMode mode) override;
    Error create() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    OpenMode mode() const override { return m_mode; }
    Error rebuildKeys() override;
    Error dropForeignObjects() override;
    Error driverString(std::string_view s) override;

    Error setOrder(int key) override;
    Error setOrderFrom(int key, const Record& at) override;
    Error next(Record& out) override;
    Error previous(Record& out) override;
    Error get(int key, const Record& at, Record& out) override;
    Error lastInKey(int key, Record& out) override;
    Error reget(Position position, Record& out) override;
    Error add(Record& rec) override;
    // Inside a transaction, the batch's inserts go to the server without waiting for each
    // answer in turn (pipeline mode); outside one, one by one as add().
    Error addAll(std::vector<Record>& records, std::vector<Error>& each) override;
    Error put(Record& rec) override;
    Error remove(const Record& rec) override;
    Error wouldDuplicate(int key, const Record& rec, bool& duplicate) override;
    std::unique_ptr<View> view(const ViewSpec& viewSpec, Error& error) override;
    std::int64_t recordCount() override;
    Error assignRange(const std::string& filter, int column, const Value& value, Position after,
                      int limit, Position& last, std::int64_t& changed) override;
    // From the server's notifications, which every write of a station sends (LISTEN while
    // open); this station's own are not counted.
    bool changedElsewhere() override;
    // The search index: hidden columns of the table on pg_trgm's indexes (pg_search.h).
    Error search(const SearchQuery& query, std::vector<Position>& found) override;
    Error rebuildSearch(const Progress& progress) override;

    // For the database and views.
    PgDatabase& database() { return m_db; }
    const TableSql& sql() const { return m_sql; }
    const std::string& qualifiedTable() const { return m_sql.table; }
    void transactionBegan() { resetCursor(); }
    // Row `row` of `rows`, whose columns are _pos, _version, then every column.
    void readRow(const PGresult* rows, int row, Record& out, bool withMemos) const;
    // The values to bind for the key components of `rec` (texts folded).
    std::vector<Value> keyValues(int key, const Record& rec, size_t components) const;
    // The expression a key component is ordered by.
    std::string keyExpression(int column) const;

private:
    // Tells the stations listening that this file changed (at the write's commit).
    Error tellOthers();
    Error checkSchema(OpenMode mode, bool upgraded = false);
    // Brings a table of an older layout version up to this program's (layoutSteps).
    Error upgrade();
    Error upgradeSteps();
    Error readOne(const std::string& sql, const std::vector<Value>& params, Record& out);
    std::vector<Value> foldsOf(const Record& rec) const;
    // What an added record is stored with: its columns, then the values derived from them
    // (the folds of its key texts, its search entry). Every add, one by one or in bulk,
    // goes through here and through insertSql(), which takes them in this order.
    std::vector<Value> addedValues(const Record& rec) const;
    const std::string& insertSql();
    std::string keyEquality(int key, int firstParam) const;
    Error makeIndexes();
    Error refreshFolds();
    void resetCursor();
    Error step(int dir, Record& out);
    Error checkSearch(const std::vector<std::string>& indexes);
    Error trigramSchema(std::string& schema);
    Error missingTrigrams() const;
    std::vector<std::string> searchIndexStatements(const std::string& trigrams) const;
    // Whether the record's search entry is written with it (a searched table that has
    // the index's columns).
    bool writesSearch() const { return m_searchColumns; }

    PgDatabase& m_db;
    TableDef m_def;
    TableSql m_sql;
    bool m_open = false;
    OpenMode m_mode = OpenMode::ReadWriteShared;
    int m_readAhead = 50;
    std::string m_insertSql;
    bool m_insertWithSearch = false;  // whether m_insertSql writes the search entry
    bool m_searchColumns = false;     // the table has the search index's columns
    bool m_indexed = false;           // and its indexes

    // The sequential cursor: a view in the chosen order, the records read ahead in the
    // direction of the last read, and the record handed out last (where the next read
    // starts from).
    std::unique_ptr<View> m_cursorView;
    int m_cursorKey = -2;
    std::vector<Record> m_page;
    size_t m_at = 0;
    int m_aheadDir = 0;
    std::optional<Record> m_anchor;
    std::optional<Record> m_seekFrom;
};

}  // namespace vx::storage::pg
