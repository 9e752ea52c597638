#include "sqlite_view.h"

#include <algorithm>

#include "platform/runtime/text_fold.h"
#include "sqlite_database.h"
#include "sqlite_file.h"

namespace vx::storage::sqlite {

SqliteView::SqliteView(SqliteFile& file, const ViewSpec& viewSpec, Error& error)
    : m_file(file), m_spec(viewSpec) {
    const auto& def = file.def();
    std::vector<std::string> conds;
    if (viewSpec.key >= 0) {
        const auto& ks = file.sql().keys.at(size_t(viewSpec.key));
        m_keySql = ks;
        m_columns = ks.columns;
        m_names = ks.names;
        for (size_t i = 0; i < ks.names.size(); ++i)
            if (ks.folded[i]) {
                m_foldList += ", " + ks.names[i];
                m_foldedComponents.push_back(i);
            }
        m_descending = ks.descending;
        m_orderAsc = ks.orderAsc;
        m_orderDesc = ks.orderDesc;
        m_unique = def.keys.at(size_t(viewSpec.key)).unique;
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_nullSafe = m_nullSafe || (ks.folded[i] ? file.foldMissing(m_columns[i])
                                                     : file.nullable(m_columns[i]));
        // Word for word the index's own condition, or the partial index is not used.
        if (!ks.condition.empty()) conds.push_back(ks.condition);
    } else {
        m_orderAsc = "rowid";
        m_orderDesc = "rowid DESC";
    }
    if (!viewSpec.columns.empty()) {
        std::vector<bool> read(def.columns.size(), false);
        for (int c : viewSpec.columns) {
            if (c < 0 || size_t(c) >= def.columns.size()) {
                error = Error{FunctionNotSupported, "no column " + std::to_string(c)};
                return;
            }
            read[size_t(c)] = true;
        }
        // Only the columns read: SQLite copies every constant of a list into each row.
        m_selectList = file.sql().selectHead;
        for (size_t i = 0; i < def.columns.size(); ++i)
            if (read[i]) m_selectList += ", " + file.sql().selected[i];
        m_spec.withMemos = false;  // read as the list says, and marked as not read
        m_read = std::move(read);
    }
    m_filter = compileFilter(viewSpec.filter, def, file.sql().folded);
    if (!m_filter.ok()) {
        error = Error{FunctionNotSupported, "filter: " + m_filter.error};
        return;
    }
    if (!m_filter.sql.empty()) {
        conds.push_back(m_filter.sql);
        m_baseBinds = m_filter.binds;
    }
    if (viewSpec.rangeEqual.size() > m_columns.size()) {
        error = Error{FunctionNotSupported, "range longer than the key"};
        return;
    }
    for (size_t i = 0; i < viewSpec.rangeEqual.size(); ++i) {
        conds.push_back(m_names[i] + " = ?");
        m_baseBinds.push_back(keyBound(m_keySql, i, viewSpec.rangeEqual[i]));
    }
    for (size_t i = 0; i < conds.size(); ++i) m_base += (i ? " AND " : "") + conds[i];
    m_statements.resize(SlotCount + m_columns.size() + 1);
    // The folds follow the position, the version and the columns the list selects.
    m_foldColumn = 2 + int(m_read.empty() ? def.columns.size()
                                          : size_t(std::count(m_read.begin(), m_read.end(), true)));
    file.attachView(this);
}

SqliteView::~SqliteView() { m_file.detachView(this); }

void SqliteView::dropStatements() {
    for (auto& s : m_statements) s = nullptr;
}

// As the file holds them where the record's read says so and its values are still those
// read; as the record's values otherwise.
std::vector<Exact> SqliteView::keyValues(const Record& r, int components) const {
    std::vector<Exact> v;
    for (int i = 0; i < components; ++i) {
        const int c = m_columns[size_t(i)];
        const Value& value = r.values.at(size_t(c));
        if (m_keySql.folded[size_t(i)]) {
            v.push_back(foldedOf(r, size_t(i)));
            continue;
        }
        const StoredKey::Cell* cell = nullptr;
        if (r.stored)
            for (const auto& x : r.stored->cells)
                if (x.column == c && x.read == value) cell = &x;
        v.push_back(cell ? cell->stored : exactOf(value));
    }
    return v;
}

// The folded value the index holds for a record this view read last, as it read it: a
// file another tool changed may hold a fold its text no longer gives, and a bound from
// the text would then lie before the record and read it again, page after page.
Exact SqliteView::foldedOf(const Record& r, size_t component) const {
    const int c = m_columns[component];
    const auto* text = std::get_if<std::string>(&r.values[size_t(c)]);
    size_t k = 0;
    while (m_foldedComponents[k] != component) ++k;
    for (size_t i = m_seenUsed; i-- > 0;) {
        const Seen& s = m_seen[i];
        if (s.position == r.position) {
            if (text && s.texts[k] == *text) return s.folds[k];
            break;
        }
    }
    return text ? Exact{runtime::foldedKey(*text)} : exactOf(r.values[size_t(c)]);
}

bool SqliteView::needsWalk(const std::vector<Exact>& kv) const {
    return m_nullSafe || std::any_of(kv.begin(), kv.end(), [](const Exact& v) {
               return std::holds_alternative<std::monostate>(v);
           });
}

// The condition "key beyond the given values" over the first `components` key columns.
// Uniform direction: one row-value comparison, which SQLite seeks on the index. Mixed
// directions: the lexicographic expansion, led by a bound on the first column.
std::string SqliteView::compare(const char* ascOp, const char* descOp, int components,
                                bool inclusive) const {
    auto col = [&](int i) { return m_names[size_t(i)]; };
    bool uniform = std::all_of(m_descending.begin(), m_descending.begin() + components,
                               [&](bool d) { return d == m_descending[0]; });
    auto opFor = [&](int i, bool incl) {
        std::string op = m_descending[size_t(i)] ? descOp : ascOp;
        return incl ? op + "=" : op;
    };
    if (uniform) {
        std::string l = "(", r = "(";
        for (int i = 0; i < components; ++i) {
            l += (i ? ", " : "") + col(i);
            r += i ? ", ?" : "?";
        }
        return l + ") " + opFor(0, inclusive) + " " + r + ")";
    }
    std::string out = "(" + col(0) + " " + opFor(0, true) + " ?" + ") AND (";
    for (int i = 0; i < components; ++i) {
        out += i ? " OR (" : "(";
        for (int j = 0; j < i; ++j) out += col(j) + " = ? AND ";
        out += col(i) + " " + opFor(i, inclusive && i == components - 1) + " ?)";
    }
    return out + ")";
}

std::string SqliteView::sqlFor(Slot slot, int components) const {
    std::string where = m_base;
    auto add = [&](const std::string& c) { where += (where.empty() ? "" : " AND ") + c; };
    std::string order = m_orderAsc;
    switch (slot) {
        case First:
            break;
        case Last:
            order = m_orderDesc;
            break;
        case AfterEq:
        case BeforeEq:
            for (size_t i = 0; i < m_columns.size(); ++i) add(m_names[i] + " = ?");
            add(slot == AfterEq ? "rowid > ?" : "rowid < ?");
            // Every key column is held by an equality, so the group is in rowid order;
            // naming the key columns again can make the planner sort (a text filter with
            // its own collation on a key column does).
            order = slot == AfterEq ? "rowid" : "rowid DESC";
            break;
        case AfterGt:
            add(m_columns.empty() ? "rowid > ?" : compare(">", "<", int(m_columns.size()), false));
            break;
        case BeforeLt:
            add(m_columns.empty() ? "rowid < ?" : compare("<", ">", int(m_columns.size()), false));
            order = m_orderDesc;
            break;
        case SeekSlot:
            if (components > 0) add(compare(">", "<", components, true));
            break;
        case Contains:
            add("rowid = ?");
            break;
        default:
            break;
    }
    if (slot == Contains) return select(where, {}) + " LIMIT 1";
    return select(where, order);
}

std::string SqliteView::select(const std::string& where, const std::string& order) const {
    std::string list = !m_selectList.empty() ? m_selectList
                       : m_spec.withMemos    ? m_file.sql().selectList
                                             : m_file.sql().selectListNoMemos;
    if (const std::string version = "rowid, _version";
        !m_spec.withVersion && list.compare(0, version.size(), version) == 0)
        list.replace(0, version.size(), "rowid, 0");
    std::string sql = "SELECT " + list + m_foldList + " FROM " + m_file.qualifiedTable();
    if (!where.empty()) sql += " WHERE " + where;
    if (order.empty()) return sql;
    return sql + " ORDER BY " + order + " LIMIT ?";
}

Error SqliteView::run(Slot slot, int components, const std::vector<Exact>& extra, int n,
                      std::vector<Record>& out, size_t& used) {
    if (!m_file.isOpen()) return Error{FileNotOpen, {}};
    size_t idx = slot == SeekSlot ? size_t(SlotCount + components) : size_t(slot);
    auto& shared = m_statements[idx];
    Error e;
    if (!shared) {
        shared = m_file.sharedRead(sqlFor(slot, components), e);
        if (!shared) return e;
    }
    return runOn(shared, extra, slot != Contains, n, out, used);
}

Error SqliteView::runOn(SqliteFile::SharedRead* shared, const std::vector<Exact>& extra,
                        bool limited, int n, std::vector<Record>& out, size_t& used) {
    // The filter's constants and the range are the same for every read of a view: bound
    // only when another view bound others (or none yet), or SQLite would prepare the
    // statement again at each read.
    if (!shared->baseBound || shared->base != m_baseBinds) {
        int b = 1;
        for (const auto& v : m_baseBinds) shared->statement.bind(b++, v);
        shared->base = m_baseBinds;
        shared->baseBound = true;
    }
    Statement& st = shared->statement;
    StatementUse use(st);
    int i = 1 + int(m_baseBinds.size());
    for (const auto& v : extra) bindExact(st.get(), i++, v);
    if (limited) st.bind(i++, Value{std::int64_t(n)});
    m_file.database().arm();
    int rc;
    // What contains() reads is no page: the last page stays remembered.
    const bool page = limited && !m_foldedComponents.empty();
    if (page && used == 0) m_seenUsed = 0;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (used == out.size()) out.emplace_back();
        Record& r = out[used++];
        m_file.readRow(st.get(), r, m_spec.withMemos, m_read.empty() ? nullptr : &m_read);
        if (page) remember(st.get(), r);
    }
    if (rc != SQLITE_DONE) return m_file.database().fail(rc);
    return {};
}

// Keeps what a row read of the key's folded components: the texts and the folds after the
// columns the list selects. Over the entries of the read before, without allocating.
void SqliteView::remember(sqlite3_stmt* st, const Record& r) {
    if (m_seenUsed == m_seen.size()) m_seen.emplace_back();
    Seen& s = m_seen[m_seenUsed++];
    s.position = r.position;
    s.texts.resize(m_foldedComponents.size());
    s.folds.resize(m_foldedComponents.size());
    int col = m_foldColumn;
    for (size_t k = 0; k < m_foldedComponents.size(); ++k, ++col) {
        const auto* t =
            std::get_if<std::string>(&r.values[size_t(m_columns[m_foldedComponents[k]])]);
        s.texts[k] = t ? *t : std::string();
        sqlite3_value* v = sqlite3_column_value(st, col);
        auto* fold = std::get_if<std::string>(&s.folds[k]);
        if (fold && sqlite3_value_type(v) == SQLITE_TEXT)  // over the text already there
            fold->assign(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         size_t(sqlite3_value_bytes(v)));
        else
            s.folds[k] = exactOf(v);
    }
}

Error SqliteView::first(int n, std::vector<Record>& out) {
    size_t used = 0;
    Error e = run(First, 0, {}, n, out, used);
    out.resize(used);
    return e;
}

Error SqliteView::last(int n, std::vector<Record>& out) {
    size_t used = 0;
    Error e = run(Last, 0, {}, n, out, used);
    out.resize(used);
    std::reverse(out.begin(), out.end());
    return e;
}

namespace {
// Parameters of a mixed-direction comparison: the first value, then for each term the
// equal prefix and the term's own value.
std::vector<Exact> expand(const std::vector<Exact>& v, bool uniform) {
    if (uniform) return v;
    std::vector<Exact> out{v[0]};
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = 0; j <= i; ++j) out.push_back(v[j]);
    return out;
}
}  // namespace

Error SqliteView::after(const Record& from, int n, std::vector<Record>& out) {
    const Exact pos{std::int64_t(from.position)};
    size_t used = 0;
    Error e;
    auto kv = keyValues(from, int(m_columns.size()));
    if (m_columns.empty()) {
        e = run(AfterGt, 0, {pos}, n, out, used);
    } else if (needsWalk(kv)) {
        e = walk(true, kv, &from.position, n, out, used);
    } else {
        auto eq = kv;
        eq.push_back(pos);
        // A unique key has no other record with the same values: the rest of the group
        // is always empty, so one seek past the key is the whole read.
        if (!m_unique) e = run(AfterEq, 0, eq, n, out, used);
        if (e.ok() && int(used) < n) {
            bool uniform = std::all_of(m_descending.begin(), m_descending.end(),
                                       [&](bool d) { return d == m_descending[0]; });
            e = run(AfterGt, 0, expand(kv, uniform), n - int(used), out, used);
        }
    }
    out.resize(used);
    return e;
}

Error SqliteView::before(const Record& from, int n, std::vector<Record>& out) {
    const Exact pos{std::int64_t(from.position)};
    size_t used = 0;
    Error e;
    auto kv = keyValues(from, int(m_columns.size()));
    if (m_columns.empty()) {
        e = run(BeforeLt, 0, {pos}, n, out, used);
    } else if (needsWalk(kv)) {
        e = walk(false, kv, &from.position, n, out, used);
    } else {
        auto eq = kv;
        eq.push_back(pos);
        if (!m_unique) e = run(BeforeEq, 0, eq, n, out, used);
        if (e.ok() && int(used) < n) {
            bool uniform = std::all_of(m_descending.begin(), m_descending.end(),
                                       [&](bool d) { return d == m_descending[0]; });
            e = run(BeforeLt, 0, expand(kv, uniform), n - int(used), out, used);
        }
    }
    out.resize(used);
    std::reverse(out.begin(), out.end());
    return e;
}

Error SqliteView::seek(const Record& at, int components, int n, std::vector<Record>& out) {
    components = std::clamp(components, 0, int(m_columns.size()));
    if (components == 0) return first(n, out);
    auto kv = keyValues(at, components);
    bool uniform = std::all_of(m_descending.begin(), m_descending.begin() + components,
                               [&](bool d) { return d == m_descending[0]; });
    size_t used = 0;
    Error e = needsWalk(kv) ? walk(true, kv, nullptr, n, out, used)
                            : run(SeekSlot, components, expand(kv, uniform), n, out, used);
    out.resize(used);
    return e;
}

// The records beyond the key values `kv` (the first kv.size() components) as a chain of
// seeks in view order, each on the index with an equal prefix and at most one bound: the
// rest of the anchor's group (by position; with no position the group itself), then
// for each component from the last the values beyond it under the same prefix. Equality
// is IS, which holds for NULLs too; beyond a NULL toward higher values lies every value
// (a bound would take the column's affinity: minus infinity compared with a text column
// is the text '-Inf'), and below a value lie the lower values and then the NULLs. Slower
// than one row-value seek, so kept for the keys that need it.
Error SqliteView::walk(bool forward, const std::vector<Exact>& kv, const Position* position, int n,
                       std::vector<Record>& out, size_t& used) {
    if (!m_file.isOpen()) return Error{FileNotOpen, {}};
    auto col = [&](size_t i) { return m_names[i]; };
    const std::string order = forward ? m_orderAsc : m_orderDesc;
    auto piece = [&](size_t prefix, const std::string& last, const Exact* bound,
                     const std::string& orderBy) -> Error {
        if (int(used) >= n) return {};
        std::vector<Exact> binds(kv.begin(), kv.begin() + std::ptrdiff_t(prefix));
        if (bound) binds.push_back(*bound);
        Error e;
        SqliteFile::SharedRead* shared = m_file.sharedRead(walkSql(prefix, last, orderBy), e);
        if (!shared) return e;
        return runOn(shared, binds, true, n - int(used), out, used);
    };
    Error e;
    if (position) {
        const Exact pos{std::int64_t(*position)};
        e = piece(kv.size(), forward ? "rowid > ?" : "rowid < ?", &pos,
                  forward ? "rowid" : "rowid DESC");
    } else {
        e = piece(kv.size(), "", nullptr, order);
    }
    for (size_t i = kv.size(); i-- > 0 && e.ok();) {
        const bool higher = forward != m_descending[i];
        const bool null = std::holds_alternative<std::monostate>(kv[i]);
        if (higher) {
            e = null ? piece(i, col(i) + " IS NOT NULL", nullptr, order)
                     : piece(i, col(i) + " > ?", &kv[i], order);
        } else if (!null) {
            e = piece(i, col(i) + " < ?", &kv[i], order);
            if (e.ok() && (m_keySql.folded[i] ? m_file.foldMissing(m_columns[i])
                                              : m_file.nullable(m_columns[i])))
                e = piece(i, col(i) + " IS NULL", nullptr, order);
        }
    }
    return e;
}

bool SqliteView::contains(Position position) {
    std::vector<Record> out;
    size_t used = 0;
    Error e = run(Contains, 0, {Exact{std::int64_t(position)}}, 1, out, used);
    return e.ok() && used > 0;
}

Error SqliteView::setRange(const std::vector<Value>& rangeEqual) {
    if (rangeEqual.size() != m_spec.rangeEqual.size())
        return Error{FunctionNotSupported, "a range of another length"};
    // The range's values are the last of the binds every read shares; run() binds them
    // again at the next read since they differ from what the statement holds.
    auto at = m_baseBinds.end() - std::ptrdiff_t(rangeEqual.size());
    for (size_t i = 0; i < rangeEqual.size(); ++i) *at++ = keyBound(m_keySql, i, rangeEqual[i]);
    m_spec.rangeEqual = rangeEqual;
    return {};
}

std::string SqliteView::countSql(int column, bool withAfter, int sumColumn, bool positions) const {
    const auto& def = m_file.def();
    // A key's text is indexed by its folded form: grouping by that is what the index
    // orders by, and each group's own text is looked up once afterwards.
    const int component = componentOf(column);
    const std::string col = component >= 0 ? m_names[size_t(component)]
                                           : quoteIdentifier(def.columns[size_t(column)].name);
    std::string where = m_base;
    if (withAfter) where += (where.empty() ? "" : " AND ") + col + " > ?";
    if (positions)
        where += (where.empty() ? "" : " AND ") + std::string("rowid > ? AND rowid <= ?");
    // TOTAL, not SUM: a sum past 64 bits is an error in SUM; per group it stays exact
    // for any sum a day's or a week's records can reach.
    std::string sql = "SELECT " + col + ", COUNT(*)";
    sql += sumColumn >= 0 ? ", TOTAL(" + quoteIdentifier(def.columns[size_t(sumColumn)].name) + ")"
                          : std::string(", 0");
    sql += " FROM " + m_file.qualifiedTable();
    if (!where.empty()) sql += " WHERE " + where;
    return sql + " GROUP BY " + col + " ORDER BY " + col + " LIMIT ?";
}

Error SqliteView::countBy(int column, const std::optional<Value>& after, int groups, int sumColumn,
                          std::vector<GroupCount>& out) {
    out.clear();
    if (!m_file.isOpen()) return Error{FileNotOpen, {}};
    const int columns = int(m_file.def().columns.size());
    if (column < 0 || column >= columns || sumColumn >= columns)
        return Error{FunctionNotSupported, "no column to count by"};
    const int component = componentOf(column);
    std::vector<Value> extra;
    if (after)
        extra.push_back(component >= 0 ? keyBound(m_keySql, size_t(component), *after) : *after);
    extra.push_back(Value{std::int64_t(groups > 0 ? groups : -1)});
    Error e = runCount(countSql(column, after.has_value(), sumColumn), extra, out);
    if (!e.ok() || component < 0 || !m_keySql.folded[size_t(component)]) return e;
    // The text of one record of each group stands for it (a seek on the key each).
    const std::string sql = "SELECT " + quoteIdentifier(m_file.def().columns[size_t(column)].name) +
                            " FROM " + m_file.qualifiedTable() + " WHERE " +
                            (m_base.empty() ? "" : m_base + " AND ") + m_names[size_t(component)] +
                            " = ? LIMIT 1";
    SqliteFile::SharedRead* shared = m_file.sharedRead(sql, e);
    if (!shared) return e;
    shared->baseBound = false;
    Statement& st = shared->statement;
    for (GroupCount& g : out) {
        StatementUse use(st);
        int b = 1;
        for (const auto& v : m_baseBinds) st.bind(b++, v);
        st.bind(b, g.value);
        const int rc = st.step();
        if (rc == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st.get(), 0);
            g.value = t ? std::string(reinterpret_cast<const char*>(t),
                                      size_t(sqlite3_column_bytes(st.get(), 0)))
                        : std::string();
        } else if (rc != SQLITE_DONE) {
            return m_file.database().fail(rc);
        }
    }
    return {};
}

int SqliteView::componentOf(int column) const {
    for (size_t i = m_spec.rangeEqual.size(); i < m_columns.size(); ++i)
        if (m_columns[i] == column) return int(i);
    return -1;
}

Error SqliteView::countByPositions(int column, Position after, Position upTo, int sumColumn,
                                   std::vector<GroupCount>& out) {
    out.clear();
    if (!m_file.isOpen()) return Error{FileNotOpen, {}};
    const int columns = int(m_file.def().columns.size());
    if (column < 0 || column >= columns || sumColumn >= columns)
        return Error{FunctionNotSupported, "no column to count by"};
    if (!m_columns.empty()) return Error{FunctionNotSupported, "positions in a key order"};
    return runCount(
        countSql(column, false, sumColumn, true),
        {Value{std::int64_t(after)}, Value{std::int64_t(upTo)}, Value{std::int64_t(-1)}}, out);
}

Error SqliteView::runCount(const std::string& sql, const std::vector<Value>& extra,
                           std::vector<GroupCount>& out) {
    // Prepared once for the file, as the page reads are: a count in slices runs the
    // same statement many times, and preparing costs more than a slice of a key.
    Error e;
    SqliteFile::SharedRead* shared = m_file.sharedRead(sql, e);
    if (!shared) return e;
    shared->baseBound = false;  // every value is bound here, the view's too
    Statement& st = shared->statement;
    StatementUse use(st);
    int b = 1;
    for (const auto& v : m_baseBinds) st.bind(b++, v);
    for (const auto& v : extra) st.bind(b++, v);
    m_file.database().arm();
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        GroupCount g;
        sqlite3_stmt* s = st.get();
        if (sqlite3_column_type(s, 0) == SQLITE_INTEGER)
            g.value = std::int64_t(sqlite3_column_int64(s, 0));
        else if (const auto* t = sqlite3_column_text(s, 0))
            g.value =
                std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, 0)));
        else
            g.value = std::string();
        g.count = sqlite3_column_int64(s, 1);
        g.sum = std::int64_t(sqlite3_column_double(s, 2));
        out.push_back(std::move(g));
    }
    if (rc != SQLITE_DONE) return m_file.database().fail(rc);
    return {};
}

// One seek of walk(): the first `prefix` components held by IS, then `last`.
std::string SqliteView::walkSql(size_t prefix, const std::string& last,
                                const std::string& order) const {
    std::string where = m_base;
    auto add = [&](const std::string& c) { where += (where.empty() ? "" : " AND ") + c; };
    for (size_t j = 0; j < prefix; ++j) add(m_names[j] + " IS ?");
    if (!last.empty()) add(last);
    return select(where, order);
}

std::vector<std::string> SqliteView::statementsForPlanCheck() const {
    std::vector<std::string> out;
    for (Slot s : {First, Last, AfterEq, AfterGt, BeforeEq, BeforeLt}) out.push_back(sqlFor(s, 0));
    for (int c = 1; c <= int(m_columns.size()); ++c) out.push_back(sqlFor(SeekSlot, c));
    if (!m_nullSafe) return out;
    const size_t k = m_columns.size();
    out.push_back(walkSql(k, "rowid > ?", "rowid"));
    out.push_back(walkSql(k, "rowid < ?", "rowid DESC"));
    for (size_t i = 0; i < k; ++i)
        for (const auto* order : {&m_orderAsc, &m_orderDesc})
            for (const char* bound : {" > ?", " < ?", " IS NULL", " IS NOT NULL"})
                out.push_back(walkSql(i, m_names[i] + bound, *order));
    return out;
}

}  // namespace vx::storage::sqlite
