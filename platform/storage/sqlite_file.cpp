#include "sqlite_file.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "filter_expression.h"
#include "platform/runtime/text.h"
#include "platform/runtime/text_fold.h"
#include "sqlite_database.h"
#include "sqlite_search.h"
#include "sqlite_stored_key.h"
#include "sqlite_view.h"

namespace fs = std::filesystem;

namespace vx::storage::sqlite {

SqliteFile::SqliteFile(SqliteDatabase& db, const TableDef& def)
    : m_db(db), m_def(def), m_sql(buildTableSql(def)), m_schema(quoteIdentifier(def.label)) {
    std::string name = def.fileName;
    if (name.find('.') == std::string::npos) name += kDefaultExtension;
    m_path = (fs::path(db.directory()) / name).string();
    // put() names the changed columns by a 64-bit mask.
    if (def.columns.size() > 64) throw std::length_error("a data file has at most 64 columns");
    m_get.resize(def.keys.size());
    m_last.resize(def.keys.size());
    m_dup.resize(def.keys.size());
    m_keyColumn.assign(def.columns.size(), false);
    m_nullable.assign(def.columns.size(), false);
    m_foldNull.assign(def.columns.size(), false);
    for (const auto& k : def.keys)
        for (const auto& p : k.parts) m_keyColumn[size_t(p.column)] = true;
}

SqliteFile::~SqliteFile() { close(); }

std::string SqliteFile::qualifiedTable() const { return m_schema + "." + m_sql.table; }

Statement SqliteFile::prepare(const std::string& sql, Error& error) {
    // Preparing reads the file's schema, which waits for a lock like any read.
    m_db.arm();
    Statement st(m_db.handle(), sql);
    if (!st.valid()) error = m_db.fail(st.prepareCode());
    return st;
}

SqliteFile::SharedRead* SqliteFile::sharedRead(const std::string& sql, Error& error) {
    auto& slot = m_sharedReads[sql];
    if (!slot || !slot->statement.valid()) {
        slot = std::make_unique<SharedRead>();
        slot->statement = prepare(sql, error);
        if (!error.ok()) {
            m_sharedReads.erase(sql);
            return nullptr;
        }
    }
    return slot.get();
}

Statement& SqliteFile::cached(std::unique_ptr<Statement>& slot,
                              const std::function<std::string()>& sql, Error& error) {
    // The SQL is made only when the statement is prepared, not at every call.
    if (!slot || !slot->valid()) slot = std::make_unique<Statement>(prepare(sql(), error));
    return *slot;
}

void SqliteFile::dropStatements() {
    for (auto* s : {&m_insert, &m_delete, &m_reget, &m_count, &m_versionOf, &m_lock,
                    &m_searchDelete, &m_searchInsert, &m_searchStamp})
        s->reset();
    m_searchQueries.clear();
    m_dataVersion.reset();
    m_seenDataVersion.reset();
    m_putByColumns.clear();
    m_sharedReads.clear();
    for (auto* v : {&m_get, &m_last, &m_dup})
        for (auto& s : *v) s.reset();
    for (auto* v : m_views) v->dropStatements();
    m_cursorView = nullptr;
    m_cursorViews.clear();
    resetCursor();
}

void SqliteFile::readRow(sqlite3_stmt* st, Record& out, bool withMemos,
                         const std::vector<bool>* read) const {
    out.position = sqlite3_column_int64(st, 0);
    out.version = sqlite3_column_int64(st, 1);
    out.memosRead = withMemos;
    out.stored.reset();
    const size_t n = m_def.columns.size();
    out.values.resize(n);
    std::shared_ptr<StoredKey> note;
    // Called before the value is read as its column's type, which may convert it.
    auto keep = [&](size_t i, sqlite3_value* v) {
        if (!note) note = std::make_shared<StoredKey>();
        note->cells.push_back({int(i), Value{}, exactOf(v)});
    };
    // With `read`, only the columns read are selected, in their order.
    int col = 1;
    for (size_t i = 0; i < n; ++i) {
        const bool taken = !read || (*read)[i];
        col += taken;
        auto* s = std::get_if<std::string>(&out.values[i]);
        if (!taken) {
            if (m_def.columns[i].type == ColumnType::Integer)
                out.values[i] = std::int64_t(0);
            else if (s)
                s->clear();
            else
                out.values[i] = std::string();
        } else if (m_def.columns[i].type == ColumnType::Integer) {
            if (!m_keyColumn[i]) {
                out.values[i] = std::int64_t(sqlite3_column_int64(st, col));
                continue;
            }
            sqlite3_value* v = sqlite3_column_value(st, col);
            if (sqlite3_value_type(v) != SQLITE_INTEGER) keep(i, v);
            out.values[i] = std::int64_t(sqlite3_value_int64(v));
        } else if (!withMemos && m_def.columns[i].memo) {
            // Selected as '' without asking the engine.
            if (s)
                s->clear();
            else
                out.values[i] = std::string();
        } else {
            // One call into the connection for the value, not two (each takes its mutex);
            // the value is read at once, on this thread, before the statement steps on.
            sqlite3_value* v = sqlite3_column_value(st, col);
            if (m_keyColumn[i] && sqlite3_value_type(v) != SQLITE_TEXT) keep(i, v);
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const size_t len = size_t(sqlite3_value_bytes(v));
            if (!s) s = &out.values[i].emplace<std::string>();
            // Over the text already there: no allocation once it has the room.
            s->resize(len);
            if (len) std::memcpy(s->data(), t, len);
        }
    }
    if (note) {
        for (auto& c : note->cells) c.read = out.values[size_t(c.column)];
        out.stored = std::move(note);
    }
}

Error SqliteFile::setOrder(int key) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < -1 || key >= int(m_def.keys.size()))
        return Error{FunctionNotSupported, "no such key"};
    if (m_cursorViews.empty()) m_cursorViews.resize(m_def.keys.size() + 1);
    auto& slot = m_cursorViews[size_t(key + 1)];
    Error e;
    if (!slot) {
        ViewSpec viewSpec;
        viewSpec.key = key;
        slot = view(viewSpec, e);
    }
    m_cursorView = slot.get();
    m_cursorColumns.clear();
    if (key >= 0) m_cursorColumns = m_sql.keys[size_t(key)].columns;
    resetCursor();
    return e;
}

// Forgets the anchor and what was read ahead; the records stay, to be read into again.
void SqliteFile::resetCursor() {
    m_at = m_end = 0;
    m_anchor.reset();
    m_handedOut = nullptr;
    m_seekFrom.reset();
    m_aheadDir = 0;
}

Error SqliteFile::setOrderFrom(int key, const Record& at) {
    Error e = setOrder(key);
    if (e.ok()) m_seekFrom = at;
    return e;
}

// Reads the next records in the direction into m_spare, then makes them the page.
Error SqliteFile::fillCursor(bool forward) {
    const Record* from = m_anchor ? &*m_anchor : nullptr;
    Error e;
    if (forward) {
        if (from)
            e = m_cursorView->after(*from, m_readAhead, m_spare);
        else if (m_seekFrom) {
            auto* v = static_cast<SqliteView*>(m_cursorView);
            e = m_cursorView->seek(*m_seekFrom, v->keyComponents(), m_readAhead, m_spare);
        } else
            e = m_cursorView->first(m_readAhead, m_spare);
    } else {
        if (from)
            e = m_cursorView->before(*from, m_readAhead, m_spare);
        else
            e = m_cursorView->last(m_readAhead, m_spare);
        std::reverse(m_spare.begin(), m_spare.end());
    }
    if (!e.ok() || m_spare.empty()) return e;
    std::swap(m_page, m_spare);
    m_handedOut = nullptr;
    m_at = 0;
    m_end = m_page.size();
    m_seekFrom.reset();
    return e;
}

Error SqliteFile::step(int dir, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_cursorView) return Error{FunctionNotSupported, "no order set"};
    if (m_aheadDir != dir) {
        // What was read ahead lies the other way.
        m_end = m_at;
        m_aheadDir = dir;
    }
    if (m_at == m_end) {
        Error e = fillCursor(dir > 0);
        if (!e.ok()) return e;
        if (m_at == m_end) return Error{RecordNotAvailable, {}};
    }
    Record& r = m_page[m_at++];
    if (!m_anchor) m_anchor.emplace().values.resize(m_def.columns.size());
    m_anchor->position = r.position;
    for (int c : m_cursorColumns) m_anchor->values[size_t(c)] = r.values[size_t(c)];
    m_anchor->stored = r.stored;
    if (m_db.inTransaction()) {
        // A pass that reads on and writes back does so in a transaction: the record
        // stays here as the stored one its rewrite is compared with, saving a read.
        out = r;
        m_handedOut = &r;
    } else {
        // Swapped, not copied: the caller's old record is read into at a later read.
        std::swap(out, r);
        m_handedOut = nullptr;
    }
    return {};
}

Error SqliteFile::next(Record& out) { return step(1, out); }

Error SqliteFile::previous(Record& out) { return step(-1, out); }

Error SqliteFile::get(int key, const Record& at, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < 0 || key >= int(m_def.keys.size())) return Error{FunctionNotSupported, "no such key"};
    const auto& ks = m_sql.keys[size_t(key)];
    Error e;
    Statement& st = cached(
        m_get[size_t(key)],
        [&] {
            std::string where;
            for (size_t i = 0; i < ks.columns.size(); ++i)
                where += std::string(i ? " AND " : "") + ks.names[i] + " = ?";
            if (!ks.condition.empty()) where = ks.condition + " AND " + where;
            return "SELECT " + m_sql.selectList + " FROM " + qualifiedTable() + " WHERE " + where +
                   " ORDER BY " + ks.orderAsc + " LIMIT 1";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    for (size_t i = 0; i < ks.columns.size(); ++i)
        st.bind(int(i) + 1, keyBound(ks, i, at.values[size_t(ks.columns[i])]));
    return readOne(st, out);
}

Error SqliteFile::lastInKey(int key, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < 0 || key >= int(m_def.keys.size())) return Error{FunctionNotSupported, "no such key"};
    const auto& ks = m_sql.keys[size_t(key)];
    Error e;
    Statement& st = cached(
        m_last[size_t(key)],
        [&] {
            // Text another tool wrote into a number column sorts above every number and
            // reads as 0: the highest number is the highest numeric value.
            std::string where = ks.condition.empty() ? "1" : ks.condition;
            for (int c : ks.columns)
                if (m_def.columns[size_t(c)].type == ColumnType::Integer)
                    where += " AND typeof(" + quoteIdentifier(m_def.columns[size_t(c)].name) +
                             ") = 'integer'";
            return "SELECT " + m_sql.selectList + " FROM " + qualifiedTable() + " WHERE " + where +
                   " ORDER BY " + ks.orderDesc + " LIMIT 1";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    return readOne(st, out);
}

bool SqliteFile::changedElsewhere() {
    if (!m_open || m_db.inTransaction()) return false;
    Error e;
    Statement& st = cached(
        m_dataVersion, [&] { return "PRAGMA " + m_schema + ".data_version"; }, e);
    if (!e.ok()) return false;
    // Never wait: a commit under way is seen at the next look, and the GUI thread asks.
    m_db.arm(std::chrono::milliseconds(0));
    StatementUse use(st);
    if (st.step() != SQLITE_ROW) return false;
    const std::int64_t now = sqlite3_column_int64(st.get(), 0);
    const bool changed = m_seenDataVersion && *m_seenDataVersion != now;
    m_seenDataVersion = now;
    return changed;
}

Error SqliteFile::reget(Position position, Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    Error e;
    Statement& st = cached(
        m_reget,
        [&] {
            return "SELECT " + m_sql.selectList + " FROM " + qualifiedTable() + " WHERE rowid = ?";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    st.bind(1, Value{std::int64_t(position)});
    return readOne(st, out);
}

Error SqliteFile::readOne(Statement& st, Record& out) {
    m_db.arm();
    const int rc = st.step();
    if (rc == SQLITE_ROW) {
        readRow(st.get(), out, true);
        return {};
    }
    if (rc == SQLITE_DONE) return Error{RecordNotAvailable, {}};
    return m_db.fail(rc);
}

Error SqliteFile::runWrite(Statement& st) {
    m_db.arm();
    int rc = st.step();
    if (rc == SQLITE_DONE) return {};
    Error e = m_db.fail(rc == SQLITE_ROW ? SQLITE_ERROR : rc);
    if (e.code != FileNotFound) return e;
    // The file is open, so what could not be opened is its journal: the engine does not
    // say why (a link or a folder put in its place, or a folder it cannot be made in).
    if (Error place = checkPlace(); !place.ok()) return place;
    return Error{AccessDenied, "no journal can be made beside " + m_path};
}

namespace {
// The program cuts texts to their width before they reach the driver; a value that
// still does not fit is refused here rather than by the engine's CHECK, with a clear code.
// A text that is not valid UTF-8 is refused too: every reader of the files (the exports,
// other stations, the sqlite3 shell) takes their texts as UTF-8.
Error checkWidths(const TableDef& def, const Record& rec) {
    if (rec.values.size() != def.columns.size())
        return Error{DriverError, "record does not match the layout"};
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        if (c.type == ColumnType::Text) {
            const auto* s = std::get_if<std::string>(&rec.values[i]);
            if (!s) return Error{DriverError, "text expected in " + c.name};
            // Characters, not bytes; only a text longer in bytes can be too long.
            if (int(s->size()) > c.maxChars && int(runtime::charCount(*s)) > c.maxChars)
                return Error{FieldTooLong, c.name};
            if (!runtime::isValidUtf8(*s)) return Error{TextNotUtf8, c.name};
        } else if (!std::holds_alternative<std::int64_t>(rec.values[i])) {
            return Error{DriverError, "number expected in " + c.name};
        }
    }
    return {};
}
}  // namespace

Error SqliteFile::add(Record& rec) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    Error e = checkWidths(m_def, rec);
    if (!e.ok()) return e;
    Statement& st = cached(
        m_insert,
        [&] { return m_sql.insert.substr(0, 12) + m_schema + "." + m_sql.insert.substr(12); }, e);
    if (!e.ok()) return e;
    StatementUse use(st);
    st.bindAllBorrowed(rec.values);
    // A deleted record's position is given to the next one added at the end of the
    // file. Its first version is taken from the clock, so a station still holding the
    // deleted record (at version 1, say) cannot pass the version check and overwrite
    // the new one.
    const std::int64_t version = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    st.bind(int(rec.values.size()) + 1, Value{version});
    int n = int(rec.values.size()) + 2;
    for (int c : m_sql.folded) st.bind(n++, Value{runtime::foldedKey(rec.text(c))});
    bool scoped = false;
    if (e = beginIndexed(scoped); !e.ok()) {
        st.clearBindings();
        return e;
    }
    e = runWrite(st);
    // The statement keeps no pointer into the record past this call.
    st.clearBindings();
    const Position position = sqlite3_last_insert_rowid(m_db.handle());
    const bool written = e.ok();
    if (e.ok() && scoped) e = indexRecord(position, &rec);
    if (e = endIndexed(scoped, e, written); !e.ok()) return e;
    rec.position = position;
    rec.version = version;
    return {};
}

Error SqliteFile::put(Record& rec) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (rec.position == 0) return Error{RecordNotAvailable, "the record was not read"};
    Error e = checkWidths(m_def, rec);
    if (!e.ok()) return e;
    // Only the columns that differ from the stored record are written: SQLite rewrites
    // every index on a column that an UPDATE names, changed or not, and a contact has
    // nineteen of them (a full-row rewrite costs fifteen times a one-column one).
    // What is stored: every write bumps the version, so any copy read at this version
    // is the stored record. The one the cursor handed out last in a transaction is such
    // a copy when it is this record; otherwise read it again.
    Record stored;
    const Record* before = m_handedOut;
    if (!before || before->position != rec.position || before->version != rec.version ||
        !before->memosRead) {
        e = reget(rec.position, stored);
        if (e.code == RecordNotAvailable)
            return Error{RecordNotAvailable, "the record was deleted"};
        if (!e.ok()) return e;
        if (stored.version != rec.version) return Error{RecordChanged, {}};
        before = &stored;
    }
    std::uint64_t changed = 0;
    for (size_t i = 0; i < m_def.columns.size(); ++i) {
        if (m_def.columns[i].memo && !rec.memosRead) continue;
        if (rec.values[i] != before->values[i]) changed |= std::uint64_t(1) << i;
    }
    if (changed == 0) {
        // Nothing to write; the version stays, as the record does. Another station's
        // change since the read is still reported, as a write would have found it.
        if (before == &stored) return {};
        std::int64_t version = 0;
        e = storedVersion(rec.position, version);
        if (!e.ok()) return e;
        return version == rec.version ? Error{} : Error{RecordChanged, {}};
    }

    auto& slot = m_putByColumns[changed];
    if (!slot || !slot->valid()) {
        std::string sql = "UPDATE " + qualifiedTable() + " SET ";
        for (size_t i = 0; i < m_def.columns.size(); ++i)
            if (changed & (std::uint64_t(1) << i))
                sql += quoteIdentifier(m_def.columns[i].name) + " = ?, ";
        for (size_t f = 0; f < m_sql.folded.size(); ++f)
            if (changed & (std::uint64_t(1) << m_sql.folded[f]))
                sql += m_sql.foldNames[f] + " = ?, ";
        sql += "_version = _version + 1 WHERE rowid = ? AND _version = ?";
        slot = std::make_unique<Statement>(prepare(sql, e));
        if (!e.ok()) return e;
    }
    Statement& st = *slot;
    bool scoped = false;
    if (e = beginIndexed(scoped); !e.ok()) return e;
    {
        StatementUse use(st);
        int n = 1;
        for (size_t i = 0; i < m_def.columns.size(); ++i)
            if (changed & (std::uint64_t(1) << i)) st.bind(n++, rec.values[i]);
        for (int c : m_sql.folded)
            if (changed & (std::uint64_t(1) << c))
                st.bind(n++, Value{runtime::foldedKey(rec.text(c))});
        st.bind(n++, Value{std::int64_t(rec.position)});
        st.bind(n++, Value{std::int64_t(rec.version)});
        e = runWrite(st);
    }
    // Another station may have rewritten it between the read above and this write.
    if (e.ok() && sqlite3_changes(m_db.handle()) == 0) e = Error{RecordChanged, {}};
    const bool written = e.ok();
    if (e.ok() && scoped && (changed & searchedColumns())) {
        // Memos not read keep their stored text, which the entry must hold too.
        Record entry = rec;
        if (!rec.memosRead)
            for (size_t i = 0; i < m_def.columns.size(); ++i)
                if (m_def.columns[i].memo) entry.values[i] = before->values[i];
        // A change the fold does not see (a letter's case, an accent) leaves the entry as
        // it is: rewriting it costs the index a delete and an insert of every word.
        std::string words = searchWords(m_def, entry), digits = searchDigits(m_def, entry);
        if (words != searchWords(m_def, *before) || digits != searchDigits(m_def, *before))
            e = writeEntry(rec.position, &words, &digits);
    }
    if (e = endIndexed(scoped, e, written); !e.ok()) return e;
    ++rec.version;
    return {};
}

// The stored version of a record; RecordNotAvailable when it is gone.
Error SqliteFile::storedVersion(Position position, std::int64_t& version) {
    Error e;
    Statement& st = cached(
        m_versionOf,
        [&] { return "SELECT _version FROM " + qualifiedTable() + " WHERE rowid = ?"; }, e);
    if (!e.ok()) return e;
    StatementUse use(st);
    st.bind(1, Value{std::int64_t(position)});
    m_db.arm();
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        version = sqlite3_column_int64(st.get(), 0);
        return {};
    }
    if (rc == SQLITE_DONE) return Error{RecordNotAvailable, "the record was deleted"};
    return m_db.fail(rc);
}

Error SqliteFile::remove(const Record& rec) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    Error e;
    Statement& st = cached(
        m_delete, [&] { return "DELETE FROM " + qualifiedTable() + " WHERE rowid = ?"; }, e);
    if (!e.ok()) return e;
    StatementUse use(st);
    st.bind(1, Value{std::int64_t(rec.position)});
    bool scoped = false;
    if (e = beginIndexed(scoped); !e.ok()) return e;
    e = runWrite(st);
    if (e.ok() && sqlite3_changes(m_db.handle()) == 0) e = Error{RecordNotAvailable, {}};
    const bool written = e.ok();
    if (e.ok() && scoped) e = indexRecord(rec.position, nullptr);
    return endIndexed(scoped, e, written);
}

Error SqliteFile::wouldDuplicate(int key, const Record& rec, bool& duplicate) {
    duplicate = false;
    if (!m_open) return Error{FileNotOpen, {}};
    if (key < 0 || key >= int(m_def.keys.size())) return Error{FunctionNotSupported, "no such key"};
    const auto& kd = m_def.keys[size_t(key)];
    const auto& ks = m_sql.keys[size_t(key)];
    if (!kd.unique) return {};
    if (kd.excludesEmpty) {
        bool allEmpty = true;
        for (int c : ks.columns) {
            const auto& v = rec.values[size_t(c)];
            if (auto* i = std::get_if<std::int64_t>(&v))
                allEmpty = allEmpty && *i == 0;
            else
                allEmpty = allEmpty && std::get<std::string>(v).empty();
        }
        if (allEmpty) return {};
    }
    Error e;
    Statement& st = cached(
        m_dup[size_t(key)],
        [&] {
            std::string where;
            for (size_t i = 0; i < ks.columns.size(); ++i) where += ks.names[i] + " = ? AND ";
            if (!ks.condition.empty()) where = ks.condition + " AND " + where;
            return "SELECT 1 FROM " + qualifiedTable() + " WHERE " + where + "rowid <> ? LIMIT 1";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    for (size_t i = 0; i < ks.columns.size(); ++i)
        st.bind(int(i) + 1, keyBound(ks, i, rec.values[size_t(ks.columns[i])]));
    st.bind(int(ks.columns.size()) + 1, Value{std::int64_t(rec.position)});
    m_db.arm();
    int rc = st.step();
    if (rc == SQLITE_ROW)
        duplicate = true;
    else if (rc != SQLITE_DONE)
        return m_db.fail(rc);
    return {};
}

std::unique_ptr<View> SqliteFile::view(const ViewSpec& viewSpec, Error& error) {
    if (!m_open) {
        error = Error{FileNotOpen, {}};
        return nullptr;
    }
    auto v = std::make_unique<SqliteView>(*this, viewSpec, error);
    if (!error.ok()) return nullptr;
    return v;
}

Error SqliteFile::assignRange(const std::string& filter, int column, const Value& value,
                              Position after, int limit, Position& last, std::int64_t& changed) {
    changed = 0;
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    if (column < 0 || column >= int(m_def.columns.size()))
        return Error{FunctionNotSupported, "no such column"};
    CompiledFilter f = compileFilter(filter, m_def, m_sql.folded);
    if (!f.ok()) return Error{FunctionNotSupported, "filter: " + f.error};
    const std::string where = "rowid > ?" + (f.sql.empty() ? std::string() : " AND " + f.sql);
    const std::string chosen =
        "SELECT rowid FROM " + qualifiedTable() + " WHERE " + where + " ORDER BY rowid LIMIT ?";
    Error e;
    SharedRead* upto = sharedRead("SELECT max(rowid), count(*) FROM (" + chosen + ")", e);
    if (!upto) return e;
    const auto fold = std::find(m_sql.folded.begin(), m_sql.folded.end(), column);
    const bool folded = fold != m_sql.folded.end();
    SharedRead* assign = sharedRead(
        "UPDATE " + qualifiedTable() + " SET " +
            quoteIdentifier(m_def.columns[size_t(column)].name) + " = ?, " +
            (folded ? m_sql.foldNames[size_t(fold - m_sql.folded.begin())] + " = ?, " : "") +
            "_version = _version + 1 WHERE rowid > ? AND rowid <= ?" +
            (f.sql.empty() ? std::string() : " AND " + f.sql),
        e);
    if (!assign) return e;
    Position end = 0;
    {
        Statement& st = upto->statement;
        StatementUse use(st);
        int i = 1;
        st.bind(i++, Value{std::int64_t(after)});
        for (const auto& v : f.binds) st.bind(i++, v);
        st.bind(i++, Value{std::int64_t(limit)});
        m_db.arm();
        int rc = st.step();
        if (rc != SQLITE_ROW) return m_db.fail(rc);
        if (sqlite3_column_int64(st.get(), 1) == 0) return {};
        end = sqlite3_column_int64(st.get(), 0);
    }
    upto->baseBound = false;
    Statement& st = assign->statement;
    StatementUse use(st);
    int i = 1;
    st.bind(i++, value);
    if (folded) {
        const auto* t = std::get_if<std::string>(&value);
        st.bind(i++, Value{t ? runtime::foldedKey(*t) : std::string()});
    }
    st.bind(i++, Value{std::int64_t(after)});
    st.bind(i++, Value{std::int64_t(end)});
    for (const auto& v : f.binds) st.bind(i++, v);
    assign->baseBound = false;
    bool scoped = false;
    if (e = beginIndexed(scoped); !e.ok()) return e;
    e = runWrite(st);
    const std::int64_t n = e.ok() ? sqlite3_changes(m_db.handle()) : 0;
    if (e.ok() && scoped && n > 0 && m_def.columns[size_t(column)].search != Search::None)
        e = indexRange(after, end);
    if (e = endIndexed(scoped, e, n > 0); !e.ok()) return e;
    changed = n;
    last = end;
    return {};
}

std::int64_t SqliteFile::recordCount() {
    if (!m_open) return -1;
    Error e;
    Statement& st = cached(
        m_count, [&] { return "SELECT count(*) FROM " + qualifiedTable(); }, e);
    if (!e.ok()) return -1;
    StatementUse use(st);
    m_db.arm();
    return st.step() == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

}  // namespace vx::storage::sqlite
