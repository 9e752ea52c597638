#pragma once
// Keyset paging over one key order. A page after a record is read in two seeks, both
// on the key's index: the rest of the record's group of equal key values (by rowid),
// then the key values beyond it. So no page costs more the deeper it lies, and ties stay
// in insertion order.

#include <memory>
#include <string>
#include <vector>

#include "filter_expression.h"
#include "sqlite_file.h"
#include "sqlite_schema.h"
#include "sqlite_statement.h"
#include "sqlite_stored_key.h"
#include "view.h"

namespace vx::storage::sqlite {

class SqliteView : public View {
public:
    SqliteView(SqliteFile& file, const ViewSpec& viewSpec, Error& error);
    ~SqliteView() override;

    Error first(int n, std::vector<Record>& out) override;
    Error last(int n, std::vector<Record>& out) override;
    Error after(const Record& from, int n, std::vector<Record>& out) override;
    Error before(const Record& from, int n, std::vector<Record>& out) override;
    Error seek(const Record& at, int components, int n, std::vector<Record>& out) override;
    bool contains(Position position) override;
    Error setRange(const std::vector<Value>& rangeEqual) override;
    Error countBy(int column, const std::optional<Value>& after, int groups, int sumColumn,
                  std::vector<GroupCount>& out) override;
    Error countByPositions(int column, Position after, Position upTo, int sumColumn,
                           std::vector<GroupCount>& out) override;
    // The SQL of a count, for the query-plan guard; `positions` bounds the rowid instead.
    std::string countSql(int column, bool withAfter, int sumColumn, bool positions = false) const;

    int keyComponents() const { return int(m_columns.size()); }
    void dropStatements();
    // The SQL of each kind of read, for the query-plan guard.
    std::vector<std::string> statementsForPlanCheck() const;

private:
    enum Slot { First, Last, AfterEq, AfterGt, BeforeEq, BeforeLt, SeekSlot, Contains, SlotCount };
    std::string sqlFor(Slot slot, int components) const;
    Error runCount(const std::string& sql, const std::vector<Value>& extra,
                   std::vector<GroupCount>& out);
    // The key component `column` is, or -1: a count by it runs on what the index holds.
    int componentOf(int column) const;
    std::string compare(const char* ascOp, const char* descOp, int components,
                        bool inclusive) const;
    // Reads up to n records into out[used], out[used + 1], ...; advances `used`. The
    // records already in `out` are read into again, so that their texts keep their
    // buffers: a page costs no allocation once the first has been read.
    Error run(Slot slot, int components, const std::vector<Exact>& extra, int n,
              std::vector<Record>& out, size_t& used);
    Error runOn(SqliteFile::SharedRead* shared, const std::vector<Exact>& extra, bool limited,
                int n, std::vector<Record>& out, size_t& used);
    std::string select(const std::string& where, const std::string& order) const;
    // The record's key values as stored, of whatever type the file holds.
    std::vector<Exact> keyValues(const Record& r, int components) const;
    // A NULL compares with nothing: a key over a column that may hold one, or an anchor
    // that is one, reads by walk() rather than one row-value comparison.
    bool needsWalk(const std::vector<Exact>& kv) const;
    Exact foldedOf(const Record& r, size_t component) const;
    void remember(sqlite3_stmt* st, const Record& r);
    std::string walkSql(size_t prefix, const std::string& last, const std::string& order) const;
    Error walk(bool forward, const std::vector<Exact>& kv, const Position* position, int n,
               std::vector<Record>& out, size_t& used);

    SqliteFile& m_file;
    ViewSpec m_spec;
    CompiledFilter m_filter;
    KeySql m_keySql;             // a copy: the file makes its SQL again when it is opened again
    std::vector<int> m_columns;  // key columns, empty in physical order
    std::vector<std::string> m_names;  // what the index holds of each (KeySql::names)
    std::vector<size_t> m_foldedComponents;
    std::string m_foldList;  // ", _fold_NAME...": read after the columns
    int m_foldColumn = 0;    // where they start in a row
    // The rows of the last read (m_seen[0, m_seenUsed)): where a page after one of them
    // starts.
    struct Seen {
        Position position = 0;
        std::vector<std::string> texts;
        std::vector<Exact> folds;
    };
    std::vector<Seen> m_seen;
    size_t m_seenUsed = 0;
    std::vector<bool> m_descending;
    bool m_unique = false;    // the key admits no two records with the same values
    bool m_nullSafe = false;  // a key column may hold NULL
    std::string m_base;       // the WHERE conditions every read shares
    std::vector<Value> m_baseBinds;
    std::string m_orderAsc, m_orderDesc;
    std::string m_selectList;  // ViewSpec::columns' own; empty for the file's lists
    std::vector<bool> m_read;  // ViewSpec::columns as a mark per column; empty for all
    // The file's shared reads, by slot (seeks by component count after the slots);
    // nullptr until first used, and again after the file was closed.
    std::vector<SqliteFile::SharedRead*> m_statements;
};

}  // namespace vx::storage::sqlite
