/*
 * Turns a view's specification into SELECT statements on one table and reads pages of records or
 * grouped counts with them. The constructor builds the column list, both orders and the fixed
 * conditions once; the paging methods add at most a bound made by beyond() and run through read(),
 * the counting ones through runCount(). Placeholder numbers are part of the statement texts, so
 * values must be bound in a fixed order: the filter's, the range's, those of the bound, then the
 * limit. For this reason the methods start their parameters from baseParams().
 */
#include "pg_view.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "pg_database.h"

namespace vx::storage::pg {

// Rewrites a compiled filter for PostgreSQL, numbering its question marks from `first`: with 3,
// the text "a?" = ? AND "b" > ? becomes "a?" = $3 AND "b" > $4.
std::string serverSql(const std::string& sql, int first) {
    std::string out;
    int n = first;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '"' || c == '\'') {  // identifiers and texts pass as they are
            // A doubled quote inside a text needs no special case: 'it''s' is copied as two quoted
            // pieces side by side. An unclosed quote takes the rest of the text.
            const size_t end = sql.find(c, i + 1);
            const size_t stop = end == std::string::npos ? sql.size() : end + 1;
            out.append(sql, i, stop - i);
            // Left on the closing quote, as the loop's own step moves past it.
            i = stop - 1;
        } else if (c == '?') {
            out += "$" + std::to_string(n++);
        } else {
            out += c;
        }
    }
    // Exact comparison of texts: by their bytes, as SQLite's BINARY.
    for (size_t at; (at = out.find("COLLATE BINARY")) != std::string::npos;)
        out.replace(at, 14, "COLLATE \"C\"");
    // INTEGER is 32 bits wide in PostgreSQL but up to 64 in SQLite, so the cast has to name bigint
    // to take the same values.
    for (size_t at; (at = out.find("AS INTEGER)")) != std::string::npos;)
        out.replace(at, 11, "AS bigint)");
    return out;
}

// On a bad specification it sets `error` and returns with the view half built, so the caller must
// look at `error` before using it.
PgView::PgView(PgFile& file, const ViewSpec& viewSpec, Error& error)
    : m_file(file), m_spec(viewSpec) {
    const TableDef& def = file.def();
    // Key -1 is the order of positions, without a key.
    if (m_spec.key < -1 || m_spec.key >= int(def.keys.size())) {
        error = Error{FunctionNotSupported, "no such key"};
        return;
    }
    // An empty column list means that all columns are read.
    std::vector<bool> read(def.columns.size(), m_spec.columns.empty());
    for (int c : m_spec.columns) {
        if (c < 0 || c >= int(def.columns.size())) {
            error = Error{FunctionNotSupported, "no such column"};
            return;
        }
        read[size_t(c)] = true;
    }
    // readRow() expects _pos, _version and then every column in its place. A column or version
    // that is not wanted is therefore replaced by a constant of its type, not left out.
    m_select = std::string("\"_pos\", ") + (m_spec.withVersion ? "\"_version\"" : "0");
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        if (!read[i] || (c.memo && !m_spec.withMemos))
            m_select += c.type == ColumnType::Text ? ", ''" : ", 0";
        else
            m_select += ", " + quoteIdentifier(c.name);
    }

    std::vector<std::string> conditions;
    bool unique = false;
    if (m_spec.key >= 0) {
        const auto& k = def.keys[size_t(m_spec.key)];
        unique = k.unique;
        for (const auto& p : k.parts)
            m_parts.push_back({file.keyExpression(p.column), p.descending});
        // Records outside a partial index do not belong to the key's order, and the server can use
        // such an index only when the query implies its condition.
        if (!file.sql().keyCondition[size_t(m_spec.key)].empty())
            conditions.push_back(file.sql().keyCondition[size_t(m_spec.key)]);
    }
    // Equal keys need the position to settle their order. Without it after() and before() would
    // skip the remaining records that share the key of the one they start from.
    if (!unique) m_parts.push_back({"\"_pos\"", false});
    for (const auto& p : m_parts) {
        // The second order is the exact reverse of the first, so one index can serve both
        // directions. For a key of A and B descending they are A, B DESC, "_pos" and A DESC, B,
        // "_pos" DESC.
        m_orderAsc +=
            (m_orderAsc.empty() ? "" : ", ") + p.expression + (p.descending ? " DESC" : "");
        m_orderDesc +=
            (m_orderDesc.empty() ? "" : ", ") + p.expression + (p.descending ? "" : " DESC");
    }

    int param = 1;
    if (!m_spec.filter.empty()) {
        CompiledFilter f = compileFilter(m_spec.filter, def, file.sql().folded);
        if (!f.ok()) {
            error = Error{FunctionNotSupported, "filter: " + f.error};
            return;
        }
        if (!f.sql.empty()) {
            conditions.push_back("(" + serverSql(f.sql, param) + ")");
            // The range's placeholders follow the filter's: after a filter with two values they
            // start at $3. baseParams() joins the values in the same order.
            param += int(f.binds.size());
            m_filterBinds = f.binds;
        }
    }
    if (!m_spec.rangeEqual.empty()) {
        // A range fixes leading components of the key, so it needs a key and at most as many
        // values as the key has parts.
        if (m_spec.key < 0 ||
            m_spec.rangeEqual.size() > def.keys[size_t(m_spec.key)].parts.size()) {
            error = Error{FunctionNotSupported, "range"};
            return;
        }
        // The first entries of m_parts are the key's own parts, with the position added only after
        // them, so the same index serves both lists.
        for (size_t i = 0; i < m_spec.rangeEqual.size(); ++i)
            conditions.push_back(m_parts[i].expression + " = $" + std::to_string(param++));
        error = setRange(m_spec.rangeEqual);
        if (!error.ok()) return;
    }
    for (const auto& c : conditions) m_base += (m_base.empty() ? "" : " AND ") + c;
}

// Changes only the bound values; the conditions and kept statements stay valid because their
// number cannot change. Texts are folded, as the key's expressions compare folds.
Error PgView::setRange(const std::vector<Value>& rangeEqual) {
    if (rangeEqual.empty() || rangeEqual.size() != m_spec.rangeEqual.size())
        return Error{FunctionNotSupported, "setRange"};
    std::vector<Value> folded;
    for (const auto& v : rangeEqual) {
        if (const auto* s = std::get_if<std::string>(&v))
            folded.push_back(keyFold(*s));
        else
            folded.push_back(v);
    }
    m_range = std::move(folded);
    return {};
}

std::vector<Value> PgView::baseParams() const {
    std::vector<Value> p = m_filterBinds;
    p.insert(p.end(), m_range.begin(), m_range.end());
    return p;
}

// Gives one value for each of the first `count` entries of m_parts. If that is more than the key
// has parts, the extra one is the position; without a key the position is the only value.
std::vector<Value> PgView::partValues(const Record& r, size_t count) const {
    std::vector<Value> out;
    if (m_spec.key >= 0)
        out = m_file.keyValues(m_spec.key, r,
                               std::min(count, m_file.def().keys[size_t(m_spec.key)].parts.size()));
    if (out.size() < count) out.push_back(Value{r.position});
    return out;
}

// Builds the condition for records past the given values in the view's order and adds those values
// to `params`. The list must already hold the base parameters, since each placeholder takes its
// number from the list's length.
std::string PgView::beyond(const std::vector<Value>& values, bool forward, bool inclusive,
                           std::vector<Value>& params) const {
    auto bind = [&](const Value& v) {
        params.push_back(v);
        return "$" + std::to_string(params.size());
    };
    auto op = [&](size_t i, bool orEqual) {
        // Going forward on an ascending part or backward on a descending one means greater; the
        // other two cases mean less.
        const bool greater = forward != m_parts[i].descending;
        return std::string(greater ? " >" : " <") + (orEqual ? "= " : " ");
    };
    bool uniform = true;
    for (size_t i = 0; i < values.size(); ++i)
        uniform = uniform && m_parts[i].descending == m_parts[0].descending;
    if (uniform) {
        // One row-value bound: the server starts its index scan right there, however many
        // records share the leading values.
        std::string lhs, rhs;
        // Row values compare from left to right: for key 5 at position 12, (A, "_pos") > (5, 12)
        // takes position 13 with key 5 and any position with key 6.
        for (size_t i = 0; i < values.size(); ++i) {
            lhs += (i ? ", " : "") + m_parts[i].expression;
            rhs += (i ? ", " : "") + bind(values[i]);
        }
        return "((" + lhs + ")" + op(0, inclusive) + "(" + rhs + "))";
    }
    // Mixed directions: the first component bounds the index scan; the rest decides within
    // its equal values.
    std::string sql = "(" + m_parts[0].expression + op(0, true) + bind(values[0]) + " AND (";
    // One alternative per component: all earlier ones equal and this one beyond. For A and B
    // descending, going forward, the whole reads (A >= $1 AND ((A > $2) OR (A = $3 AND B < $4))),
    // with a value bound anew at each use.
    for (size_t i = 0; i < values.size(); ++i) {
        sql += i ? " OR (" : "(";
        for (size_t j = 0; j < i; ++j)
            sql += m_parts[j].expression + " = " + bind(values[j]) + " AND ";
        sql += m_parts[i].expression + op(i, false) + bind(values[i]) + ")";
    }
    // None of the alternatives above accepts a record equal in every component, so the inclusive
    // form adds that case.
    if (inclusive) {
        sql += " OR (";
        for (size_t j = 0; j < values.size(); ++j)
            sql += (j ? " AND " : "") + m_parts[j].expression + " = " + bind(values[j]);
        sql += ")";
    }
    return sql + "))";
}

// Runs one page of at most `n` records and returns it in the view's order, whichever way it was
// read. If the query fails, `out` keeps its earlier content.
Error PgView::read(const std::string& condition, std::vector<Value> params, bool forward, int n,
                   std::vector<Record>& out) {
    if (n <= 0) {
        out.clear();
        return {};
    }
    // The limit must come last, as its placeholder below is the length of the whole list.
    // Conditions hold placeholders and no values, so paging on from another record finds the same
    // kept statement.
    params.push_back(Value{std::int64_t(n)});
    // The statement's text is made once per kind of read and kept.
    std::string& sql = m_sql[{condition, forward}];
    if (sql.empty()) {
        std::string where = m_base;
        if (!condition.empty()) where += (where.empty() ? "" : " AND ") + condition;
        sql = "SELECT " + m_select + " FROM " + m_file.qualifiedTable() +
              (where.empty() ? "" : " WHERE " + where) + " ORDER BY " +
              (forward ? m_orderAsc : m_orderDesc) + " LIMIT $" + std::to_string(params.size());
    }
    Result rows;
    Error e = m_file.database().run(sql, params, rows);
    if (!e.ok()) return e;
    const int count = PQntuples(rows.get());
    // The records already in `out` are read into again, so their texts keep their buffers.
    out.resize(size_t(count));
    for (int r = 0; r < count; ++r) m_file.readRow(rows.get(), r, out[size_t(r)], m_spec.withMemos);
    // A backward read yields the nearest record first: last(3) on positions 1 to 9 fetches 9, 8, 7
    // and returns 7, 8, 9.
    if (!forward) std::reverse(out.begin(), out.end());
    return {};
}

Error PgView::first(int n, std::vector<Record>& out) {
    return read({}, baseParams(), true, n, out);
}

Error PgView::last(int n, std::vector<Record>& out) {
    return read({}, baseParams(), false, n, out);
}

// Uses only the key values and the position of `from`, so that record need not exist any more.
Error PgView::after(const Record& from, int n, std::vector<Record>& out) {
    auto params = baseParams();
    const std::string c = beyond(partValues(from, m_parts.size()), true, false, params);
    return read(c, std::move(params), true, n, out);
}

Error PgView::before(const Record& from, int n, std::vector<Record>& out) {
    auto params = baseParams();
    const std::string c = beyond(partValues(from, m_parts.size()), false, false, params);
    return read(c, std::move(params), false, n, out);
}

// Starts at the first record whose leading components are equal to or beyond those of `at`. The
// count is held to the key's parts, so the position of `at` plays no role and all records with
// equal values are included.
Error PgView::seek(const Record& at, int components, int n, std::vector<Record>& out) {
    if (m_spec.key < 0 || components <= 0) return first(n, out);
    const size_t keyParts = m_file.def().keys[size_t(m_spec.key)].parts.size();
    auto params = baseParams();
    const std::string c =
        beyond(partValues(at, std::min(size_t(components), keyParts)), true, true, params);
    return read(c, std::move(params), true, n, out);
}

// Asks whether the position meets the key's condition, the filter and the range. A failed query
// also answers false.
bool PgView::contains(Position position) {
    auto params = baseParams();
    params.push_back(Value{position});
    Result rows;
    const std::string where =
        (m_base.empty() ? "" : m_base + " AND ") + "\"_pos\" = $" + std::to_string(params.size());
    return m_file.database()
               .run("SELECT 1 FROM " + m_file.qualifiedTable() + " WHERE " + where, params, rows)
               .ok() &&
           PQntuples(rows.get()) > 0;
}

std::string PgView::countExpression(int column) const {
    // A key's text by its fold, as the keys compare it (and as the files' column compares
    // it); any other text by its bytes, as SQLite's BINARY.
    const auto& c = m_file.def().columns[size_t(column)];
    if (c.type == ColumnType::Text && m_file.sql().fold[size_t(column)].empty())
        return quoteIdentifier(c.name) + " COLLATE \"C\"";
    return m_file.keyExpression(column);
}

// Expects the limit on groups as the last of `params`, and `extraWhere` numbered to match that
// list. Groups are appended to `out`, which the callers clear.
Error PgView::runCount(int column, const std::string& extraWhere, std::vector<Value> params,
                       int sumColumn, std::vector<GroupCount>& out) {
    const TableDef& def = m_file.def();
    const auto& c = def.columns[size_t(column)];
    const bool folded = !m_file.sql().fold[size_t(column)].empty();
    const std::string expr = countExpression(column);
    std::string where = m_base;
    if (!extraWhere.empty()) where += (where.empty() ? "" : " AND ") + extraWhere;
    // The sum of a group holding only NULLs is NULL, which coalesce turns into 0. Without a column
    // to sum, a constant keeps the third result column in place.
    const std::string sum =
        sumColumn >= 0
            ? "coalesce(sum(" + quoteIdentifier(def.columns[size_t(sumColumn)].name) + "), 0)"
            : std::string("0");
    // The same expression selects, groups and orders, and countBy() compares its bound with it
    // too, so a page of groups continues exactly where the one before ended.
    const std::string sql = "SELECT " + expr + ", count(*), " + sum + " FROM " +
                            m_file.qualifiedTable() + (where.empty() ? "" : " WHERE " + where) +
                            " GROUP BY " + expr + " ORDER BY " + expr + " LIMIT $" +
                            std::to_string(params.size());
    Result rows;
    Error e = m_file.database().run(sql, params, rows);
    if (!e.ok()) return e;
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        GroupCount g;
        const char* v = PQgetvalue(rows.get(), r, 0);
        if (c.type == ColumnType::Integer)
            g.value = cellInt(v);
        else
            g.value = std::string(v, size_t(PQgetlength(rows.get(), r, 0)));
        g.count = cellInt(PQgetvalue(rows.get(), r, 1));
        // A total past 64 bits stops at the largest, as the files' floating total would.
        const char* total = PQgetvalue(rows.get(), r, 2);
        // Up to 18 characters always fit 64 bits, and a true zero is a short text. A longer total
        // that reads as 0 is therefore taken as out of range, and its sign chooses the limit.
        g.sum = cellInt(total);
        if (std::strlen(total) > 18 && g.sum == 0)
            g.sum = total[0] == '-' ? std::numeric_limits<std::int64_t>::min()
                                    : std::numeric_limits<std::int64_t>::max();
        out.push_back(std::move(g));
    }
    // Without a fold column the grouped value is already the column's own.
    if (!folded) return {};
    // The text of one record of each group stands for it: its first in the view's order.
    const std::string base = m_base.empty() ? "" : m_base + " AND ";
    const std::vector<Value> shared = baseParams();
    // One more query per group, with only the base values and the group's fold bound. It searches
    // the whole view, so the text may come from a record outside the groups' bound or positions.
    const std::string one = "SELECT " + quoteIdentifier(c.name) + " FROM " +
                            m_file.qualifiedTable() + " WHERE " + base + expr + " = $" +
                            std::to_string(shared.size() + 1) + " ORDER BY " + m_orderAsc +
                            " LIMIT 1";
    for (GroupCount& g : out) {
        std::vector<Value> p = shared;
        p.push_back(g.value);
        Result text;
        if (e = m_file.database().run(one, p, text); !e.ok()) return e;
        // If no record of the group is left by now, the folded text stays as its value.
        if (PQntuples(text.get()) > 0)
            g.value =
                std::string(PQgetvalue(text.get(), 0, 0), size_t(PQgetlength(text.get(), 0, 0)));
    }
    return {};
}

// Pages through the groups: passing the value of the last group as `after` continues behind it. A
// negative `sumColumn` means no sum; otherwise it must be an integer column.
Error PgView::countBy(int column, const std::optional<Value>& after, int groups, int sumColumn,
                      std::vector<GroupCount>& out) {
    out.clear();
    if (!m_file.isOpen()) return Error{FileNotOpen, {}};
    const TableDef& def = m_file.def();
    const int columns = int(def.columns.size());
    if (column < 0 || column >= columns || sumColumn >= columns ||
        (sumColumn >= 0 && def.columns[size_t(sumColumn)].type != ColumnType::Integer))
        return Error{FunctionNotSupported, "no column to count by"};
    std::vector<Value> params = baseParams();
    std::string extra;
    if (after) {
        const auto& c = def.columns[size_t(column)];
        Value bound = *after;
        if (const auto* s = std::get_if<std::string>(&*after)) {
            if (c.type != ColumnType::Text)
                return Error{FunctionNotSupported, "a text after a number"};
            // The groups carry a record's own spelling, so it is folded again to compare with the
            // folds they are ordered by.
            if (!m_file.sql().fold[size_t(column)].empty()) bound = keyFold(*s);
        } else if (c.type != ColumnType::Integer) {
            return Error{FunctionNotSupported, "a number after a text"};
        }
        params.push_back(bound);
        extra = countExpression(column) + " > $" + std::to_string(params.size());
    }
    // Zero or less asks for all groups; the largest limit stands in, because runCount() expects
    // one in any case.
    params.push_back(
        Value{std::int64_t(groups > 0 ? groups : std::numeric_limits<std::int64_t>::max())});
    return runCount(column, extra, std::move(params), sumColumn, out);
}

// Counts positions above `after` up to and including `upTo`, so neighbouring stretches such as 0
// to 1000 and 1000 to 2000 share no record and their counts can be added.
Error PgView::countByPositions(int column, Position after, Position upTo, int sumColumn,
                               std::vector<GroupCount>& out) {
    out.clear();
    if (!m_file.isOpen()) return Error{FileNotOpen, {}};
    const TableDef& def = m_file.def();
    const int columns = int(def.columns.size());
    if (column < 0 || column >= columns || sumColumn >= columns ||
        (sumColumn >= 0 && def.columns[size_t(sumColumn)].type != ColumnType::Integer))
        return Error{FunctionNotSupported, "no column to count by"};
    if (m_spec.key >= 0) return Error{FunctionNotSupported, "positions in a key order"};
    std::vector<Value> params = baseParams();
    params.push_back(Value{std::int64_t(after)});
    params.push_back(Value{std::int64_t(upTo)});
    const std::string extra = "\"_pos\" > $" + std::to_string(params.size() - 1) +
                              " AND \"_pos\" <= $" + std::to_string(params.size());
    // The groups are not limited here, but the statement still takes its last parameter as the
    // limit.
    params.push_back(Value{std::numeric_limits<std::int64_t>::max()});
    return runCount(column, extra, std::move(params), sumColumn, out);
}

}  // namespace vx::storage::pg
