/*
 * Reads a table page by page in the order of one key and compares the rowids it got with those of
 * another reader. The constructor builds the SQL, checks the query plans and binds what stays the
 * same between pages. first() and seek() start a list; next() goes on from the key values and
 * rowid that read() noted for the last row, so one of those two has to come before it. problem()
 * has to be empty before any read.
 */
#include "bench/direct_page.h"

#include "platform/runtime/text_fold.h"

namespace vx::bench {

namespace {

std::string quoted(const storage::TableDef& def, int column) {
    return "\"" + def.columns[size_t(column)].name + "\"";
}

bool isText(const storage::TableDef& def, int column) {
    return def.columns[size_t(column)].type != storage::ColumnType::Integer;
}

// What a key's index holds of `column`: a text as its fold, in the hidden column beside it.
std::string indexed(const storage::TableDef& def, int column) {
    return isText(def, column) ? "\"_fold_" + def.columns[size_t(column)].name + "\""
                               : quoted(def, column);
}

// A key value as the index compares it.
storage::Value asIndexed(const storage::TableDef& def, int column, const storage::Value& v) {
    if (const auto* t = std::get_if<std::string>(&v); t && isText(def, column))
        return runtime::foldedKey(*t);
    return v;
}

void bindValue(DirectStatement& st, int index, const storage::Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v))
        st.bind(index, *n);
    else
        st.bind(index, std::string_view(std::get<std::string>(v)));
}

}  // namespace

struct DirectPage::Impl {
    // Both refer into the caller's table definition, which has to outlive the page.
    const storage::TableDef& def;
    const storage::KeyDef& key;
    std::vector<int> columns;  // table columns read, in select order
    // Kept here because the statements hold pointers to these texts for as long as they live.
    std::vector<storage::Value> binds;
    int page;
    int parts;
    std::unique_ptr<DirectStatement> first, seek, rest, beyond;
    // The key values and rowid of the last record read.
    std::vector<storage::Value> lastKey;
    std::int64_t lastRow = 0;
    bool atEnd = false;
};

DirectPage::DirectPage(DirectDb& db, const storage::TableDef& def, int key,
                       const std::string& where, std::vector<storage::Value> binds, int page)
    : m(new Impl{def,
                 def.keys[size_t(key)],
                 {},
                 std::move(binds),
                 page,
                 int(def.keys[size_t(key)].parts.size())}) {
    std::string select = "SELECT rowid";
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (!def.columns[i].memo) {
            // The rowid is result column 0, so the table column in columns[i] is result column i +
            // 1.
            m->columns.push_back(int(i));
            select += ", " + quoted(def, int(i));
        }
    std::string cond = keyCondition(def, m->key);
    if (!where.empty()) cond += (cond.empty() ? "" : " AND ") + where;
    // The text ends in AND for each statement to add its own condition, and a bare 1 stands in
    // when there is none yet.
    const std::string from =
        select + " FROM \"" + def.label + "\" WHERE " + (cond.empty() ? "1" : cond) + " AND ";
    const std::string order = " ORDER BY " + keyOrder(def, m->key) + " LIMIT ";
    // Parameters after the order's own: the key values, then rowid, then the limit.
    const int n = int(m->binds.size());
    // With two binds and a key of two parts, rest takes the key values as ?3 and ?4, the rowid as
    // ?5 and the limit as ?6, while beyond takes its limit as ?5.
    auto param = [&](int i) { return "?" + std::to_string(n + i); };
    std::string group, tuple = "(", values = "(";
    for (int i = 0; i < m->parts; ++i) {
        const int c = m->key.parts[size_t(i)].column;
        group += indexed(def, c) + " = " + param(i + 1) + " AND ";
        tuple += (i ? ", " : "") + indexed(def, c);
        values += (i ? ", " : "") + param(i + 1);
    }
    tuple += ")";
    values += ")";
    const std::string firstCol = indexed(def, m->key.parts[0].column);
    m->first = std::make_unique<DirectStatement>(db, from + "1" + order + param(1));
    m->seek = std::make_unique<DirectStatement>(
        db, from + firstCol + " >= " + param(1) + order + param(2));
    m->rest =
        std::make_unique<DirectStatement>(db, from + group + "rowid > " + param(m->parts + 1) +
                                                  " ORDER BY rowid LIMIT " + param(m->parts + 2));
    m->beyond = std::make_unique<DirectStatement>(
        db, from + tuple + " > " + values + order + param(m->parts + 1));
    for (auto* st : {m->first.get(), m->seek.get(), m->rest.get(), m->beyond.get()}) {
        if (!st->ok()) {
            m_problem = st->error();
            return;
        }
        for (int i = 0; i < n; ++i) bindValue(*st, i + 1, m->binds[size_t(i)]);
        const std::string plan = st->plan(db);
        // A plan that misses the key's index or sorts in a temporary B-tree would time something
        // other than an ordered index read.
        if (plan.find("INDEX " + m->key.indexName()) == std::string::npos ||
            plan.find("TEMP B-TREE") != std::string::npos) {
            // next() does not run rest for a unique key, so its plan may differ there.
            if (st != m->rest.get() || !m->key.unique) {
                m_problem = "direct SQL does not read " + m->key.indexName() +
                            " in order: " + sqlite3_sql(st->get()) + "\n" + plan;
                return;
            }
        }
    }
    // Bound once: a statement keeps its values across resets.
    m->first->bind(n + 1, std::int64_t(page));
    m->seek->bind(n + 2, std::int64_t(page));
}

DirectPage::~DirectPage() = default;

void DirectPage::read(DirectStatement& st, int limitParam, int limit, bool keep) {
    if (limitParam > 0) st.bind(limitParam, std::int64_t(limit));
    sqlite3_stmt* s = st.get();
    int got = 0;
    // The count is tested first, so a full page ends without another step; the reset below ends
    // the unfinished run and keeps the bindings.
    while (got < limit && st.step() == SQLITE_ROW) {
        ++got;
        const std::int64_t rowid = sqlite3_column_int64(s, 0);
        std::uint64_t h = std::uint64_t(rowid);
        for (size_t i = 0; i < m->columns.size(); ++i) {
            const int col = int(i) + 1;
            if (m->def.columns[size_t(m->columns[i])].type == storage::ColumnType::Integer) {
                h = h * 31 + std::uint64_t(sqlite3_column_int64(s, col));
            } else {
                // One call into the connection per text, as the driver reads it.
                sqlite3_value* v = sqlite3_column_value(s, col);
                // The text is asked for before its length, which then counts the bytes of that
                // UTF-8 form. An empty text adds no first byte.
                const unsigned char* t = sqlite3_value_text(v);
                const int len = sqlite3_value_bytes(v);
                h = h * 31 + std::uint64_t(len) + (len ? t[0] : 0);
            }
        }
        m_sum += h;
        if (keep) m_rows.push_back(rowid);
        m->lastRow = rowid;
        // The key values of the row, for the page after it.
        for (int p = 0; p < m->parts; ++p) {
            // Finds the result column of a key part: with table columns 0, 2 and 3 selected, table
            // column 2 is result column 2. The search has no bound, so each key part has to be a
            // selected, non-memo column.
            const int c = m->key.parts[size_t(p)].column;
            int col = 1;
            while (m->columns[size_t(col - 1)] != c) ++col;
            if (m->def.columns[size_t(c)].type == storage::ColumnType::Integer)
                m->lastKey[size_t(p)] = std::int64_t(sqlite3_column_int64(s, col));
            else
                m->lastKey[size_t(p)] =
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                                size_t(sqlite3_column_bytes(s, col)));
        }
    }
    st.reset();
}

void DirectPage::first() {
    m_rows.clear();
    // read() writes into lastKey by index, so it needs one slot per key part beforehand.
    m->lastKey.assign(size_t(m->parts), storage::Value{});
    read(*m->first, 0, m->page, true);
}

void DirectPage::seek(const std::vector<storage::Value>& values) {
    m_rows.clear();
    m->lastKey.assign(size_t(m->parts), storage::Value{});
    bindValue(*m->seek, int(m->binds.size()) + 1,
              asIndexed(m->def, m->key.parts[0].column, values.at(0)));
    read(*m->seek, 0, m->page, true);
}

void DirectPage::next() {
    const int n = int(m->binds.size());
    // The last row's key values as its index holds them, folded once a page (the rows
    // keep them as read).
    std::vector<storage::Value> key = m->lastKey;
    // Working on a copy also keeps the bound texts in place while read() overwrites lastKey with
    // new rows.
    for (int p = 0; p < m->parts; ++p)
        key[size_t(p)] = asIndexed(m->def, m->key.parts[size_t(p)].column, key[size_t(p)]);
    const std::int64_t row = m->lastRow;
    // Taken before the clear: an empty previous page means the end, and further calls stay empty
    // too.
    const size_t before = m_rows.size();
    m_rows.clear();
    if (before == 0) return;  // at the end already
    int got = 0;
    // Rows with equal key values go on by rowid before the next values come. With a page of 50, if
    // rest gives 20 rows, beyond is asked for 30 and appends them; if rest fills the page, beyond
    // is not run. A unique key has no such group and goes straight to beyond.
    if (!m->key.unique) {
        for (int p = 0; p < m->parts; ++p) bindValue(*m->rest, n + 1 + p, key[size_t(p)]);
        m->rest->bind(n + m->parts + 1, row);
        read(*m->rest, n + m->parts + 2, m->page, true);
        got = int(m_rows.size());
    }
    if (got < m->page) {
        for (int p = 0; p < m->parts; ++p) bindValue(*m->beyond, n + 1 + p, key[size_t(p)]);
        read(*m->beyond, n + m->parts + 1, m->page - got, true);
    }
}

std::string DirectPage::sameAs(const std::vector<storage::Record>& ours) const {
    // Order counts as well as content; unequal sizes skip the loop, so the index stays within both
    // lists.
    bool same = m_rows.size() == ours.size();
    for (size_t i = 0; same && i < ours.size(); ++i) same = m_rows[i] == ours[i].position;
    if (same) return {};
    return "direct SQL read " + std::to_string(m_rows.size()) + " records, ours " +
           std::to_string(ours.size()) + (m_rows.size() == ours.size() ? ", not the same" : "");
}

}  // namespace vx::bench
