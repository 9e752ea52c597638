#pragma once
// One data file of the SQLite driver: attached to the station's connection while open.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "data_file.h"
#include "sqlite_schema.h"
#include "sqlite_statement.h"

namespace vx::storage::sqlite {

class SqliteDatabase;
class SqliteView;

// How long opening waits for an empty file to be locked by the station making it.
inline constexpr std::chrono::milliseconds kEmptyFileGrace{250};

class SqliteFile : public DataFile {
public:
    SqliteFile(SqliteDatabase& db, const TableDef& def);
    ~SqliteFile() override;

    const TableDef& def() const override { return m_def; }
    std::string path() const override { return m_path; }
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
    Error put(Record& rec) override;
    Error remove(const Record& rec) override;
    Error wouldDuplicate(int key, const Record& rec, bool& duplicate) override;
    std::unique_ptr<View> view(const ViewSpec& viewSpec, Error& error) override;
    std::int64_t recordCount() override;
    Error assignRange(const std::string& filter, int column, const Value& value, Position after,
                      int limit, Position& last, std::int64_t& changed) override;
    // By the engine's count of commits made through other connections (data_version).
    bool changedElsewhere() override;
    Error search(const SearchQuery& query, std::vector<Position>& found) override;
    Error rebuildSearch(const Progress& progress) override;

    // For views.
    SqliteDatabase& database() { return m_db; }
    // Takes this file's write lock inside the transaction that has begun.
    Error lockForWriting();
    const TableSql& sql() const { return m_sql; }
    std::string qualifiedTable() const;  // "Contacts"."Contacts"
    // `read` (when given) marks the columns to read, the only ones `st` selects after
    // the position and version; the others are set empty without asking SQLite (each
    // value asked for takes the connection's mutex).
    void readRow(sqlite3_stmt* st, Record& out, bool withMemos,
                 const std::vector<bool>* read = nullptr) const;
    // Steps `st` (bound, in use) for one record with its memos: RecordNotAvailable when
    // there is none.
    Error readOne(Statement& st, Record& out);
    Statement prepare(const std::string& sql, Error& error);
    // A prepared read shared by every view whose read has this SQL, so that a list
    // switching back to an order it showed before prepares nothing. `base` holds the
    // values last bound to its leading parameters (each view's filter constants).
    struct SharedRead {
        Statement statement;
        std::vector<Value> base;
        bool baseBound = false;
    };
    SharedRead* sharedRead(const std::string& sql, Error& error);
    // Whether the file lets a column hold NULL (only a file another tool made does).
    // Or, for a text a key holds folded, whether some record had no fold when it was opened.
    bool nullable(int column) const { return m_nullable[size_t(column)]; }
    bool foldMissing(int column) const { return m_foldNull[size_t(column)]; }
    void attachView(SqliteView* v) { m_views.insert(v); }
    void detachView(SqliteView* v) { m_views.erase(v); }

private:
    Error attach(OpenMode mode);
    void detach();
    Error checkPlace() const;
    Error checkSchema();
    Error upgrade();
    // Lower-case name: type; notes the layout's columns that may hold NULL.
    Error readColumns(std::map<std::string, std::string>& columns);
    Error readVersion(int& version);
    // Rewrites the folds that differ from their texts, among the rows `candidates` (a
    // condition) chooses, or all; takes the write lock only when it finds one (`locked`:
    // it is held).
    Error refreshFolds(bool locked = false, const std::string& candidates = {});
    Error refreshMissingFolds();
    Error clearFolds(std::int64_t rowid, const std::vector<std::string>& folds);
    Error probeNullFolds();
    Error buildEmpty(const std::string& path) const;
    Statement& cached(std::unique_ptr<Statement>& slot, const std::function<std::string()>& sql,
                      Error& error);
    Error runWrite(Statement& st);
    Error storedVersion(Position position, std::int64_t& version);
    void dropStatements();
    Error fillCursor(bool forward);
    void resetCursor();

    // The search index (sqlite_search.cpp): a full-text table in the file itself, so
    // that a record and its entry are written in one transaction of one file, and a
    // stamp telling whether the index saw the file's last change.
    Error checkSearch();  // at open: SearchMustBeRebuilt when missing or stale
    Error checkStamp();   // SearchMustBeRebuilt when stale or being built
    Error readStamp(std::int64_t& base, std::int64_t& commits);
    Error searchStep(const std::function<Error()>& work);
    Error readChangeCounter(std::uint32_t& counter);
    // A write with its index entry: outside a transaction a savepoint around both, so that
    // a failed entry undoes the record's write too; inside one, a failed entry after its
    // record was `written` ends the transaction. The stamp is bumped once per transaction.
    Error beginIndexed(bool& scoped);
    Error endIndexed(bool scoped, Error result, bool written);
    Error bumpStamp();
    Error indexRecord(Position position, const Record* rec);  // rec null: remove the entry
    // words null: remove the entry.
    Error writeEntry(Position position, const std::string* words, const std::string* digits);
    Error indexRange(Position after, Position upto);
    std::uint64_t searchedColumns() const;  // by the mask put() names changed columns with
    bool indexing() const { return m_indexed && m_mode == OpenMode::ReadWriteShared; }
    bool m_indexed = false;         // the file holds this program's index
    bool m_searchReady = false;     // and its stamp says it saw the file's last change
    std::uint64_t m_stampedIn = 0;  // the transaction whose stamp has been bumped
    std::unique_ptr<Statement> m_searchDelete, m_searchInsert, m_searchStamp;
    std::map<std::string, std::unique_ptr<Statement>> m_searchQueries;

    SqliteDatabase& m_db;
    TableDef m_def;
    TableSql m_sql;
    std::string m_path;
    std::string m_schema;  // quoted schema name
    bool m_open = false;
    OpenMode m_mode = OpenMode::ReadWriteShared;
    int m_readAhead = 50;
    std::optional<std::int64_t> m_cacheBefore;  // cache_size before a "CACHE=" driver string

    std::unique_ptr<Statement> m_insert, m_delete, m_reget, m_count, m_versionOf, m_lock;
    std::unique_ptr<Statement> m_dataVersion;
    // The file's data_version when changedElsewhere() last read it; a file attached
    // again starts a count of its own.
    std::optional<std::int64_t> m_seenDataVersion;
    std::map<std::uint64_t, std::unique_ptr<Statement>>
        m_putByColumns;  // by the set of changed columns
    std::vector<std::unique_ptr<Statement>> m_get, m_last, m_dup;
    std::vector<bool> m_keyColumn;  // a component of some key: its stored type is checked
    std::vector<bool> m_nullable;
    std::vector<bool> m_foldNull;
    std::set<SqliteView*> m_views;
    std::map<std::string, std::unique_ptr<SharedRead>> m_sharedReads;

    // The sequential cursor: a view in the chosen order, the records read ahead in the
    // current direction and where the next read starts from (the key values and position
    // of the record handed out last). A page is read into the records of the one before
    // it, and next() swaps a record with the caller's, so that a read over the file
    // copies each value once (from the engine) and allocates nothing once its texts have
    // their sizes.
    // One view per order (physical order first), kept so that setting an order again
    // reuses its prepared statements; m_cursorView is the one in use.
    std::vector<std::unique_ptr<View>> m_cursorViews;
    View* m_cursorView = nullptr;
    std::vector<int> m_cursorColumns;     // the key columns of the order
    std::vector<Record> m_page, m_spare;  // m_page in the order handed out
    size_t m_at = 0;                      // the next of m_page to hand out
    size_t m_end = 0;                     // m_page[m_at, m_end) are still to hand out
    std::optional<Record> m_anchor;       // only its key values and position are set
    // In a transaction next() copies instead, and the record stays in m_page: the stored
    // record put() compares a rewrite of it with (nullptr when there is none).
    const Record* m_handedOut = nullptr;
    std::optional<Record> m_seekFrom;
    int m_aheadDir = 0;
    // Hands out the next record in `dir` (1 forward, -1 backward) into `out`.
    Error step(int dir, Record& out);
};

}  // namespace vx::storage::sqlite
