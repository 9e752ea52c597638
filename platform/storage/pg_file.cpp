/*
 * Turns record operations on one table into SQL statements with numbered parameters and sends them
 * through PgDatabase, which applies the transaction's deadline and remembers a failure that ended
 * it. Sequential reading needs setOrder() or setOrderFrom() first: that picks a view, and the
 * steps after it hand out records from a page read ahead, continuing from the last record shown.
 * Adding and rewriting check the record against the layout before any SQL is sent, because a
 * statement that fails on the server ends the whole transaction. Rewrites rely on the version read
 * with the record to notice another station's change, and a write that changed something ends by
 * telling the file's channel. Parameter numbers follow the order in which values are pushed, so
 * the SQL text and its value list must be changed together.
 */
#include "pg_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

#include "pg_database.h"
#include "pg_search.h"
#include "pg_view.h"
#include "platform/runtime/text.h"
#include "platform/runtime/text_fold.h"

namespace vx::storage::pg {

// Both sides of a key comparison come through here: the fold stored beside a text and the
// parameter it is looked up with. If the fold changed, folds already stored would no longer match
// new parameters and lookups would miss their records.
std::string keyFold(const std::string& text) {
    // The SQLite driver's fold, ordered by its bytes there as in the "C" collation here.
    return runtime::foldedKey(text);
}

namespace {

// Values are matched to columns by index, so the count is compared before anything is read. The
// first fault found is the answer. Later code takes text out of the record by type and relies on
// this check having passed.
Error checkWidths(const TableDef& def, const Record& rec) {
    if (rec.values.size() != def.columns.size())
        return Error{DriverError, "record does not match the layout"};
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        if (c.type == ColumnType::Text) {
            const auto* s = std::get_if<std::string>(&rec.values[i]);
            if (!s) return Error{DriverError, "text expected in " + c.name};
            // The server would refuse it too, but as an engine error ending a transaction.
            if (!runtime::isValidUtf8(*s)) return Error{TextNotUtf8, c.name};
            // UTF-8 text never has more characters than bytes, so the characters are counted only
            // when the bytes exceed the limit. With maxChars 10, a text of 8 bytes passes at once,
            // while one of 14 bytes is counted and passes if it holds 10 characters.
            if (int(s->size()) > c.maxChars && int(runtime::charCount(*s)) > c.maxChars)
                return Error{FieldTooLong, c.name};
        } else if (!std::holds_alternative<std::int64_t>(rec.values[i])) {
            return Error{DriverError, "number expected in " + c.name};
        }
    }
    return {};
}

}  // namespace

std::string PgFile::path() const {
    return m_db.settings().describe() + ", " + m_db.settings().schema + "." + m_def.label;
}

// The column to compare or sort by: the fold column where the text has one, otherwise the column
// itself. Entries of m_sql.fold go into the SQL as they stand, while a plain name has to be quoted
// here.
std::string PgFile::keyExpression(int column) const {
    const auto& f = m_sql.fold[size_t(column)];
    return f.empty() ? quoteIdentifier(m_def.columns[size_t(column)].name) : f;
}

// Gives the values in the order of the key's parts, which is the order of the placeholders
// keyEquality() writes. Every text is folded, so this depends on keyExpression() naming the fold
// column for text parts. Asking for more components than the key has gives them all.
std::vector<Value> PgFile::keyValues(int key, const Record& rec, size_t components) const {
    std::vector<Value> out;
    const auto& parts = m_def.keys[size_t(key)].parts;
    for (size_t i = 0; i < std::min(components, parts.size()); ++i) {
        const Value& v = rec.values[size_t(parts[i].column)];
        if (const auto* s = std::get_if<std::string>(&v))
            out.push_back(keyFold(*s));
        else
            out.push_back(v);
    }
    return out;
}

std::vector<Value> PgFile::foldsOf(const Record& rec) const {
    std::vector<Value> out;
    for (size_t i = 0; i < m_def.columns.size(); ++i)
        if (!m_sql.fold[i].empty()) out.push_back(keyFold(std::get<std::string>(rec.values[i])));
    return out;
}

// For a key of two parts and firstParam 1 the result is "a = $1 AND b = $2". A key with a
// condition has it put in front: the server uses a partial index only when the WHERE clause
// implies the index's own predicate, and records outside the condition are not found.
std::string PgFile::keyEquality(int key, int firstParam) const {
    std::string where;
    const auto& parts = m_def.keys[size_t(key)].parts;
    for (size_t i = 0; i < parts.size(); ++i)
        where += std::string(i ? " AND " : "") + keyExpression(parts[i].column) + " = $" +
                 std::to_string(firstParam + int(i));
    const auto& cond = m_sql.keyCondition[size_t(key)];
    return cond.empty() ? where : cond + " AND " + where;
}

// Expects the columns of m_sql.selectList: position, version, then the layout's columns in order,
// hence the offset of 2. A string already in `out` is assigned to rather than replaced, so a
// record read into repeatedly can reuse its buffers.
void PgFile::readRow(const PGresult* rows, int row, Record& out, bool withMemos) const {
    out.position = cellInt(PQgetvalue(rows, row, 0));
    out.version = cellInt(PQgetvalue(rows, row, 1));
    out.memosRead = withMemos;
    out.values.resize(m_def.columns.size());
    for (size_t i = 0; i < m_def.columns.size(); ++i) {
        const char* v = PQgetvalue(rows, row, int(i) + 2);
        if (m_def.columns[i].type == ColumnType::Integer)
            out.values[i] = cellInt(v);
        else if (auto* s = std::get_if<std::string>(&out.values[i]))
            s->assign(v, size_t(PQgetlength(rows, row, int(i) + 2)));
        else
            out.values[i] = std::string(v);
    }
}

// For statements that can give at most one wanted row. `out` is written only on success; no row is
// answered as RecordNotAvailable, which put() tells apart from a failed statement.
Error PgFile::readOne(const std::string& sql, const std::vector<Value>& params, Record& out) {
    Result rows;
    Error e = m_db.run(sql, params, rows);
    if (!e.ok()) return e;
    if (PQntuples(rows.get()) == 0) return Error{RecordNotAvailable, {}};
    readRow(rows.get(), 0, out, true);
    return {};
}

// Takes NAME=VALUE, with ASCII case ignored in both halves. RECOVER is stored in the database
// object and so holds for its other files too, while QUICKSCAN changes the read-ahead of this file
// only.
Error PgFile::driverString(std::string_view s) {
    auto eq = s.find('=');
    if (eq == std::string_view::npos) return Error{FunctionNotSupported, std::string(s)};
    const std::string name = runtime::upperAscii(std::string(s.substr(0, eq)));
    const std::string value = runtime::upperAscii(std::string(s.substr(eq + 1)));
    if (name == "RECOVER") {
        int seconds = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // The whole value has to be a number: "30" is taken, while "30s", an empty value and "-1"
        // are refused.
        if (ec != std::errc() || p != value.data() + value.size() || seconds < 0)
            return Error{FunctionNotSupported, std::string(s)};
        m_db.setRecoverWait(std::chrono::seconds(seconds));
        return {};
    }
    if (name == "QUICKSCAN") {
        if (value != "ON" && value != "OFF") return Error{FunctionNotSupported, std::string(s)};
        m_readAhead = value == "ON" ? 500 : 50;
        return {};
    }
    // The server keeps one cache for every station; a file has none of its own to size.
    return Error{FunctionNotSupported, std::string(s)};
}

// Forgets the page and the last record shown, so the next step starts from an end of the order.
// The zero direction equals neither 1 nor -1, which forces a read. m_seekFrom is left alone and is
// the caller's to clear.
void PgFile::resetCursor() {
    m_page.clear();
    m_at = 0;
    m_aheadDir = 0;
    m_anchor.reset();
}

Error PgFile::setOrder(int key) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < -1 || key >= int(m_def.keys.size()))
        return Error{FunctionNotSupported, "no such key"};
    resetCursor();
    m_seekFrom.reset();
    // The view is kept when the same key is set again; only the cursor goes back to its start. If
    // building a view fails, m_cursorView is left null, so the next call tries again even for the
    // key noted before.
    if (m_cursorKey != key || !m_cursorView) {
        ViewSpec viewSpec;
        viewSpec.key = key;
        Error e;
        m_cursorView = view(viewSpec, e);
        if (!e.ok()) return e;
        m_cursorKey = key;
    }
    return {};
}

// The starting record is stored after setOrder(), which clears it. It serves a first step forward
// only: a first step backward starts from the end of the order, and the first page read in either
// direction discards it.
Error PgFile::setOrderFrom(int key, const Record& at) {
    Error e = setOrder(key);
    if (e.ok()) m_seekFrom = at;
    return e;
}

// Hands out one record from the page, reading another when the page is used up or the direction
// turns. After next() has shown records 1, 2 and 3 of a page of 50, previous() drops the rest of
// the page, reads what lies before record 3 and shows record 2.
Error PgFile::step(int dir, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_cursorView) return Error{FunctionNotSupported, "no order set"};
    if (m_aheadDir != dir || m_at >= m_page.size()) {
        std::vector<Record> page;
        Error e;
        if (m_anchor)
            e = dir > 0 ? m_cursorView->after(*m_anchor, m_readAhead, page)
                        : m_cursorView->before(*m_anchor, m_readAhead, page);
        else if (m_seekFrom && dir > 0)
            e = m_cursorView->seek(*m_seekFrom, int(m_seekFrom->values.size()), m_readAhead, page);
        else
            e = dir > 0 ? m_cursorView->first(m_readAhead, page)
                        : m_cursorView->last(m_readAhead, page);
        if (!e.ok()) return e;
        // At the end of the order the anchor and the page stay as they were. Another step the same
        // way asks the server again and can find a record added since, and a step back continues
        // from the last record shown.
        if (page.empty()) return Error{RecordNotAvailable, {}};
        // The view gives its pages in its own order, also for before() and last(). Reversed, the
        // record nearest the anchor comes first: before record 3 the page is 1, 2 and is handed
        // out as 2, 1.
        if (dir < 0) std::reverse(page.begin(), page.end());
        m_page = std::move(page);
        m_at = 0;
        m_aheadDir = dir;
        m_seekFrom.reset();
    }
    // The anchor is the record just shown, not the last one read ahead, so that a turn continues
    // from what the caller has seen. A buffered record may be older than the table's; put()
    // notices that by its version.
    out = m_page[m_at++];
    m_anchor = out;
    return {};
}

Error PgFile::next(Record& out) { return step(1, out); }
Error PgFile::previous(Record& out) { return step(-1, out); }

// Equality makes the key's parts tie, so "_pos" decides: among records with equal key values the
// one inserted first is returned. The file's cursor is not moved.
Error PgFile::get(int key, const Record& at, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < 0 || key >= int(m_def.keys.size())) return Error{FunctionNotSupported, "no such key"};
    std::string order;
    for (const auto& p : m_def.keys[size_t(key)].parts)
        order += keyExpression(p.column) + (p.descending ? " DESC, " : ", ");
    return readOne("SELECT " + m_sql.selectList + " FROM " + m_sql.table + " WHERE " +
                       keyEquality(key, 1) + " ORDER BY " + order + "\"_pos\" LIMIT 1",
                   keyValues(key, at, m_def.keys[size_t(key)].parts.size()), out);
}

// Uses a view of its own with a page of one record, so a sequential read in progress keeps its
// place. An empty order gives RecordNotAvailable, which a caller looking for the highest number
// must expect.
Error PgFile::lastInKey(int key, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < 0 || key >= int(m_def.keys.size())) return Error{FunctionNotSupported, "no such key"};
    ViewSpec viewSpec;
    viewSpec.key = key;
    Error e;
    auto v = view(viewSpec, e);
    if (!v) return e;
    std::vector<Record> page;
    e = v->last(1, page);
    if (!e.ok()) return e;
    if (page.empty()) return Error{RecordNotAvailable, {}};
    out = std::move(page.front());
    return {};
}

Error PgFile::reget(Position position, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    return readOne("SELECT " + m_sql.selectList + " FROM " + m_sql.table + " WHERE \"_pos\" = $1",
                   {Value{position}}, out);
}

// The placeholders must follow the order of addedValues(): columns, folds, then the two search
// texts. With three columns, one of them folded, and a search index, they are $1 to $3, $4, then
// $5 and $6; the version is the literal 1. A conflict returns no row, which is how callers
// recognise a duplicate.
const std::string& PgFile::insertSql() {
    // Made again when the table gained or lost its search index's columns.
    if (m_insertSql.empty() || m_insertWithSearch != writesSearch()) {
        m_insertWithSearch = writesSearch();
        std::string cols, vals;
        int n = 0;
        for (size_t i = 0; i < m_def.columns.size(); ++i) {
            cols += quoteIdentifier(m_def.columns[i].name) + ", ";
            vals += "$" + std::to_string(++n) + ", ";
        }
        for (size_t i = 0; i < m_def.columns.size(); ++i) {
            if (m_sql.fold[i].empty()) continue;
            cols += m_sql.fold[i] + ", ";
            vals += "$" + std::to_string(++n) + ", ";
        }
        if (m_insertWithSearch) {
            // The record's search entry, in the same statement.
            cols += quoteIdentifier(kSearchWords) + ", " + quoteIdentifier(kSearchDigits) + ", ";
            vals += "$" + std::to_string(n + 1) + ", $" + std::to_string(n + 2) + ", ";
            n += 2;
        }
        // A record that would duplicate a unique key is not added and leaves a running
        // transaction as it was (a failed statement would end it on the server).
        m_insertSql = "INSERT INTO " + m_sql.table + " (" + cols + "\"_version\") VALUES (" + vals +
                      "1) ON CONFLICT DO NOTHING RETURNING \"_pos\"";
    }
    return m_insertSql;
}

// Needs a record that has passed checkWidths(), since the folds are made from its texts. Whether
// the search texts are added hangs on the same writesSearch() that insertSql() asks, which keeps
// the count of values equal to the count of placeholders.
std::vector<Value> PgFile::addedValues(const Record& rec) const {
    std::vector<Value> params = rec.values;
    for (size_t i = 0; i < m_def.columns.size(); ++i)
        if (!m_sql.fold[i].empty()) params.push_back(keyFold(rec.text(int(i))));
    if (writesSearch()) {
        params.push_back(searchWordsText(m_def, rec));
        params.push_back(searchDigitsText(m_def, rec));
    }
    return params;
}

// On success the record receives its position and version 1, so it can go straight to put()
// without being read again.
Error PgFile::add(Record& rec) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    Error e = checkWidths(m_def, rec);
    if (!e.ok()) return e;
    Result rows;
    e = m_db.run(insertSql(), addedValues(rec), rows);
    if (!e.ok()) return e;
    if (PQntuples(rows.get()) == 0) return Error{CreatesDuplicateKey, {}};
    rec.position = cellInt(PQgetvalue(rows.get(), 0, 0));
    rec.version = 1;
    return tellOthers();
}

// Sends the records of a transaction in one batch and reports on each in `each`. A duplicate or a
// record refused on its own account shows only there; the return value tells of a failure that
// concerns the batch.
Error PgFile::addAll(std::vector<Record>& records, std::vector<Error>& each) {
    // Outside a transaction each add commits on its own, as add() does.
    if (!m_open || m_mode == OpenMode::ReadOnlyShared || !m_db.inTransaction())
        return DataFile::addAll(records, each);
    each.assign(records.size(), Error{});
    std::vector<std::vector<Value>> params;
    // Maps a result back to its record. If record 1 of three is refused by the check, `sent` holds
    // 0 and 2, and rows[1] belongs to records[2].
    std::vector<size_t> sent;
    // As one by one: the records before one that stops the batch are added.
    Error stop;
    for (size_t i = 0; i < records.size() && stop.ok(); ++i) {
        each[i] = checkWidths(m_def, records[i]);
        // An error that is not the single record's own stops the batch there. If it comes at index
        // 2 of five, indexes 2 to 4 carry it, and records 0 and 1 are still sent.
        if (!each[i].ok() && !refusesOnlyTheRecord(each[i])) {
            stop = each[i];
            for (size_t j = i + 1; j < records.size(); ++j) each[j] = stop;
        } else if (each[i].ok()) {
            params.push_back(addedValues(records[i]));
            sent.push_back(i);
        }
    }
    std::vector<Result> rows;
    Error e = m_db.runMany(insertSql(), params, rows);
    for (size_t k = 0; k < sent.size(); ++k) {
        Record& rec = records[sent[k]];
        if (!e.ok()) {
            // The transaction has ended on the server: nothing of it stays.
            each[sent[k]] = e;
        } else if (PQntuples(rows[k].get()) == 0) {
            each[sent[k]] = Error{CreatesDuplicateKey, {}};
        } else {
            rec.position = cellInt(PQgetvalue(rows[k].get(), 0, 0));
            rec.version = 1;
        }
    }
    if (!e.ok()) return e;
    if (!sent.empty()) e = tellOthers();
    return stop.ok() ? e : stop;
}

// Writes only the columns that differ from the stored record and raises the version by one. The
// version is compared twice: here after the read, for an early answer, and again in the UPDATE's
// WHERE clause, which closes the gap between the two statements.
Error PgFile::put(Record& rec) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (rec.position == 0) return Error{RecordNotAvailable, "the record was not read"};
    Error e = checkWidths(m_def, rec);
    if (!e.ok()) return e;
    Record stored;
    e = reget(rec.position, stored);
    if (e.code == RecordNotAvailable) return Error{RecordNotAvailable, "the record was deleted"};
    if (!e.ok()) return e;
    if (stored.version != rec.version) return Error{RecordChanged, {}};
    std::vector<bool> changed(m_def.columns.size(), false);
    bool any = false;
    for (size_t i = 0; i < m_def.columns.size(); ++i) {
        // A memo that was not read has no real value in the record; comparing it would make it
        // look changed and overwrite the stored text.
        if (m_def.columns[i].memo && !rec.memosRead) continue;
        changed[i] = rec.values[i] != stored.values[i];
        any = any || changed[i];
    }
    // Nothing differs, so nothing is written: the version stays and no station is told. The
    // version was compared before this, so an outdated record is answered with RecordChanged even
    // when its values are equal.
    if (!any) return {};
    if (m_db.inTransaction()) {
        // A duplicate refused by the server would end the transaction: look first (no
        // other station writes this table while the transaction holds it).
        for (size_t k = 0; k < m_def.keys.size(); ++k) {
            // Only a key with a changed part can gain a duplicate, so the others cost no query.
            // Outside a transaction the check is left out, as a statement the server refuses there
            // ends nothing but itself.
            bool touches = false;
            for (const auto& p : m_def.keys[k].parts)
                touches = touches || changed[size_t(p.column)];
            bool dup = false;
            if (touches && (e = wouldDuplicate(int(k), rec, dup)).ok() && dup)
                return Error{CreatesDuplicateKey, m_def.keys[k].name};
            if (!e.ok()) return e;
        }
    }
    // Each changed column takes the next number, its fold the one after. With a single changed
    // column that has a fold, they are $1 and $2, the position is $3 and the version $4; the
    // UPDATE counts those two back from the end of the list.
    std::string set;
    std::vector<Value> params;
    for (size_t i = 0; i < m_def.columns.size(); ++i) {
        if (!changed[i]) continue;
        params.push_back(rec.values[i]);
        set +=
            quoteIdentifier(m_def.columns[i].name) + " = $" + std::to_string(params.size()) + ", ";
        if (!m_sql.fold[i].empty()) {
            params.push_back(keyFold(rec.text(int(i))));
            set += m_sql.fold[i] + " = $" + std::to_string(params.size()) + ", ";
        }
    }
    bool searched = false;
    for (size_t i = 0; i < m_def.columns.size(); ++i)
        searched = searched || (changed[i] && m_def.columns[i].search != Search::None);
    // One entry covers all searched columns, so a change to one of them needs the texts of the
    // others as well. They come from the stored record read above.
    if (searched && writesSearch()) {
        // The entry of the record as it will be stored (a memo not read keeps its words).
        Record merged = stored;
        for (size_t i = 0; i < m_def.columns.size(); ++i)
            if (changed[i]) merged.values[i] = rec.values[i];
        params.push_back(searchWordsText(m_def, merged));
        set += quoteIdentifier(kSearchWords) + " = $" + std::to_string(params.size()) + ", ";
        params.push_back(searchDigitsText(m_def, merged));
        set += quoteIdentifier(kSearchDigits) + " = $" + std::to_string(params.size()) + ", ";
    }
    params.push_back(Value{rec.position});
    params.push_back(Value{rec.version});
    Result rows;
    e = m_db.run("UPDATE " + m_sql.table + " SET " + set +
                     "\"_version\" = \"_version\" + 1 WHERE \"_pos\" = $" +
                     std::to_string(params.size() - 1) + " AND \"_version\" = $" +
                     std::to_string(params.size()) + " RETURNING \"_version\"",
                 params, rows);
    if (!e.ok()) return e;
    // Another station may have rewritten it between the read above and this write.
    if (PQntuples(rows.get()) == 0) return Error{RecordChanged, {}};
    // The record carries the new version, so the same record can be changed and put again.
    rec.version = cellInt(PQgetvalue(rows.get(), 0, 0));
    return tellOthers();
}

// Goes by the position alone and compares no version, so a record rewritten by another station
// since it was read is deleted too.
Error PgFile::remove(const Record& rec) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    Result rows;
    Error e = m_db.run("DELETE FROM " + m_sql.table + " WHERE \"_pos\" = $1", {Value{rec.position}},
                       rows);
    if (!e.ok()) return e;
    // libpq gives the number of affected rows as text; "0" means the record was already gone.
    if (std::string(PQcmdTuples(rows.get())) == "0") return Error{RecordNotAvailable, {}};
    return tellOthers();
}

// Answers false without a query for a key that allows duplicates. The return value tells only
// whether the question could be answered, so callers have to look at it before `duplicate`.
Error PgFile::wouldDuplicate(int key, const Record& rec, bool& duplicate) {
    duplicate = false;
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < 0 || key >= int(m_def.keys.size())) return Error{FunctionNotSupported, "no such key"};
    const auto& kd = m_def.keys[size_t(key)];
    if (!kd.unique) return {};
    // Such a key leaves out a record only when all its parts are empty. With a number and a text,
    // 0 and "" cannot collide, while 0 and "A" are looked up.
    if (kd.excludesEmpty) {
        bool allEmpty = true;
        for (const auto& p : kd.parts) {
            const auto& v = rec.values[size_t(p.column)];
            if (auto* i = std::get_if<std::int64_t>(&v))
                allEmpty = allEmpty && *i == 0;
            else
                allEmpty = allEmpty && std::get<std::string>(v).empty();
        }
        if (allEmpty) return {};
    }
    auto params = keyValues(key, rec, kd.parts.size());
    // The record's own position is excluded, or a stored record would count as its own duplicate.
    // For a key of two parts it is $3.
    params.push_back(Value{rec.position});
    Result rows;
    Error e = m_db.run("SELECT 1 FROM " + m_sql.table + " WHERE " + keyEquality(key, 1) +
                           " AND \"_pos\" <> $" + std::to_string(params.size()) + " LIMIT 1",
                       params, rows);
    if (!e.ok()) return e;
    duplicate = PQntuples(rows.get()) > 0;
    return {};
}

std::unique_ptr<View> PgFile::view(const ViewSpec& viewSpec, Error& error) {
    error = {};
    if (!m_open) {
        error = Error{FileNotOpen, {}};
        return nullptr;
    }
    auto v = std::make_unique<PgView>(*this, viewSpec, error);
    if (!error.ok()) return nullptr;
    return v;
}

// -1 stands for a closed file or a failed query, so that it is not taken for an empty table. The
// server counts the rows at each call, which takes longer as the table grows.
std::int64_t PgFile::recordCount() {
    if (!m_open) return -1;
    Result rows;
    if (!m_db.run("SELECT count(*) FROM " + m_sql.table, {}, rows).ok()) return -1;
    return cellInt(PQgetvalue(rows.get(), 0, 0));
}

// Sets one column in at most `limit` records that match the filter, taken by position from just
// past `after`. A caller goes through a large table in portions by passing the returned `last` as
// the next `after`. Each record's version rises, so a station holding an older copy gets
// RecordChanged from put().
Error PgFile::assignRange(const std::string& filter, int column, const Value& value, Position after,
                          int limit, Position& last, std::int64_t& changed) {
    changed = 0;
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (column < 0 || column >= int(m_def.columns.size()))
        return Error{FunctionNotSupported, "no such column"};
    CompiledFilter f = compileFilter(filter, m_def, m_sql.folded);
    if (!f.ok()) return Error{FunctionNotSupported, "filter: " + f.error};
    std::vector<Value> params{value};
    std::string set = quoteIdentifier(m_def.columns[size_t(column)].name) + " = $1";
    if (!m_sql.fold[size_t(column)].empty()) {
        const auto* s = std::get_if<std::string>(&value);
        if (!s) return Error{DriverError, "text expected in " + m_def.columns[size_t(column)].name};
        params.push_back(keyFold(*s));
        set += ", " + m_sql.fold[size_t(column)] + " = $2";
    }
    // For a folded column the numbers run: $1 the value, $2 its fold, $3 `after`, then the
    // filter's values from $4, and the limit last. With two filter values the limit is $6. The
    // filter's first number is worked out before its values are appended, so this order must stay.
    params.push_back(Value{after});
    std::string where = "\"_pos\" > $" + std::to_string(params.size());
    if (!f.sql.empty()) where += " AND " + serverSql(f.sql, int(params.size()) + 1);
    params.insert(params.end(), f.binds.begin(), f.binds.end());
    params.push_back(Value{std::int64_t(limit)});
    // A searched column's change rewrites the entries of the records changed, in the same
    // transaction (one of its own when none runs).
    const bool searched = writesSearch() && m_def.columns[size_t(column)].search != Search::None;
    const bool own = searched && !m_db.inTransaction();
    if (own) {
        if (Error b = m_db.exec("BEGIN"); !b.ok()) return b;
    }
    // Every way out after BEGIN has to pass through here, or the connection would stay inside the
    // transaction. A failure, also one of COMMIT, rolls back this function's own transaction and
    // reports no records changed.
    auto finish = [&](Error e) {
        if (own) {
            if (e.ok()) e = m_db.exec("COMMIT");
            if (!e.ok()) m_db.exec("ROLLBACK");
        }
        if (!e.ok()) changed = 0;
        return e;
    };
    Result rows;
    Error e = m_db.run("UPDATE " + m_sql.table + " SET " + set +
                           ", \"_version\" = \"_version\" + 1 WHERE \"_pos\" IN (SELECT \"_pos\" "
                           "FROM " +
                           m_sql.table + " WHERE " + where + " ORDER BY \"_pos\" LIMIT $" +
                           std::to_string(params.size()) + ") RETURNING " +
                           (searched ? m_sql.selectList : std::string("\"_pos\"")),
                       params, rows);
    if (!e.ok()) return finish(e);
    changed = PQntuples(rows.get());
    // `last` keeps the caller's value when nothing matched. Otherwise it becomes the highest
    // position, found by comparing, because RETURNING promises no order of rows.
    if (changed > 0) last = 0;
    for (int r = 0; r < changed; ++r) last = std::max(last, cellInt(PQgetvalue(rows.get(), r, 0)));
    // RETURNING gives the rows as they are after the update, so the search texts are made from the
    // new value. This second UPDATE leaves the version alone: the change counts as one rewrite.
    for (int r = 0; searched && r < changed && e.ok(); ++r) {
        Record rec;
        readRow(rows.get(), r, rec, true);
        e = m_db.run("UPDATE " + m_sql.table + " SET " + quoteIdentifier(kSearchWords) + " = $1, " +
                         quoteIdentifier(kSearchDigits) + " = $2 WHERE \"_pos\" = $3",
                     {Value{searchWordsText(m_def, rec)}, Value{searchDigitsText(m_def, rec)},
                      Value{rec.position}});
    }
    // Has to come before finish(). The BEGIN above does not set PgDatabase's transaction flag, so
    // tell() sends its pg_notify at once, and the server holds it back until the COMMIT.
    if (e.ok() && changed > 0) e = tellOthers();
    return finish(e);
}

Error PgFile::tellOthers() {
    // Sent when the write commits (with its transaction's commit), never for a rollback.
    return m_db.tell(m_db.channelOf(m_def.label));
}

// Asking uses up the news: a second call answers false until another session writes again. During
// a transaction nothing is asked, so a notification that arrives meanwhile is still there
// afterwards.
bool PgFile::changedElsewhere() {
    if (!m_open || m_db.inTransaction()) return false;
    return m_db.notified(m_db.channelOf(m_def.label));
}

}  // namespace vx::storage::pg
