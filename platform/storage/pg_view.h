#pragma once
// Keyset paging over one key order on the server: a page after a record is the records
// whose key values (then position, where the key admits equal values) come after the
// record's, in the key's order, the first n of them. So no page costs more the deeper it
// lies, no cursor stays open on the server, and ties keep insertion order.

#include <map>
#include <string>
#include <vector>

#include "filter_expression.h"
#include "pg_file.h"
#include "view.h"

namespace vx::storage::pg {

// A filter compiled for the SQLite driver's placeholders and collation names, numbered
// from $first for the server.
std::string serverSql(const std::string& sql, int first);

class PgView : public View {
public:
    PgView(PgFile& file, const ViewSpec& viewSpec, Error& error);

    Error first(int n, std::vector<Record>& out) override;
    Error last(int n, std::vector<Record>& out) override;
    Error after(const Record& from, int n, std::vector<Record>& out) override;
    Error before(const Record& from, int n, std::vector<Record>& out) override;
    Error seek(const Record& at, int components, int n, std::vector<Record>& out) override;
    bool contains(Position position) override;
    Error setRange(const std::vector<Value>& rangeEqual) override;
    // GROUP BY on the key's expression (the fold of a text component), bound values; a
    // folded group's text is its first record's in the view's order, as in the files.
    Error countBy(int column, const std::optional<Value>& after, int groups, int sumColumn,
                  std::vector<GroupCount>& out) override;
    Error countByPositions(int column, Position after, Position upTo, int sumColumn,
                           std::vector<GroupCount>& out) override;

private:
    struct Part {
        std::string expression;
        bool descending = false;
    };
    // Records ordered after (forward) or before `values` (the first values.size() parts),
    // `inclusive` taking those equal on them too.
    std::string beyond(const std::vector<Value>& values, bool forward, bool inclusive,
                       std::vector<Value>& params) const;
    std::vector<Value> partValues(const Record& r, size_t count) const;
    Error read(const std::string& condition, std::vector<Value> params, bool forward, int n,
               std::vector<Record>& out);
    std::vector<Value> baseParams() const;
    // What a count groups `column` by.
    std::string countExpression(int column) const;
    Error runCount(int column, const std::string& extraWhere, std::vector<Value> params,
                   int sumColumn, std::vector<GroupCount>& out);

    PgFile& m_file;
    ViewSpec m_spec;
    std::vector<Part> m_parts;  // the key's components, then the position when ties are possible
    std::string m_base;         // conditions every read shares, over $1..
    std::vector<Value> m_filterBinds;
    std::vector<Value> m_range;  // folded
    std::string m_select, m_orderAsc, m_orderDesc;
    std::map<std::pair<std::string, bool>, std::string> m_sql;  // by condition and direction
};

}  // namespace vx::storage::pg
