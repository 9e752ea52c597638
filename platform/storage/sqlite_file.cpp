#include "sqlite_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "filter_expression.h"
#include "platform/runtime/text.h"
#include "sqlite_database.h"
#include "sqlite_view.h"

namespace fs = std::filesystem;

namespace vx::storage::sqlite {

namespace {

std::string uriPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Write access as a user would see it. Root may write anywhere, but a file whose write
// bits are all off is read-only by intent, as a read-only attribute is.
bool writable(const std::string& path) {
    if (::access(path.c_str(), W_OK) != 0) return false;
    std::error_code ec;
    auto p = fs::status(path, ec).permissions();
    if (ec) return false;
    return (p & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) !=
           fs::perms::none;
}

}  // namespace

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
}

SqliteFile::~SqliteFile() { close(); }

std::string SqliteFile::qualifiedTable() const { return m_schema + "." + m_sql.table; }

Statement SqliteFile::prepare(const std::string& sql, Error& error) {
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
    for (auto* s : {&m_insert, &m_delete, &m_reget, &m_count, &m_versionOf}) s->reset();
    m_putByColumns.clear();
    m_sharedReads.clear();
    for (auto* v : {&m_get, &m_last, &m_dup})
        for (auto& s : *v) s.reset();
    for (auto* v : m_views) v->dropStatements();
    m_cursorView = nullptr;
    m_cursorViews.clear();
    m_ahead.clear();
    m_anchor.reset();
    m_seekFrom.reset();
}

Error SqliteFile::attach(OpenMode mode) {
    std::string uri = uriPath(fs::absolute(m_path).lexically_normal().string()) +
                      (mode == OpenMode::ReadOnlyShared ? "?mode=ro" : "?mode=rw");
    Statement st(m_db.handle(), "ATTACH DATABASE ?1 AS ?2");
    if (!st.valid()) return m_db.fail(st.prepareCode());
    st.bind(1, uri);
    st.bind(2, m_def.label);
    m_db.arm();
    int rc = st.step();
    st.reset();
    if (rc != SQLITE_DONE) return m_db.fail(rc);
    m_open = true;
    m_mode = mode;
    if (mode != OpenMode::ReadOnlyShared &&
        sqlite3_db_readonly(m_db.handle(), m_def.label.c_str()) == 1) {
        detach();
        return Error{AccessDenied, "the file can only be read"};
    }
    return {};
}

void SqliteFile::detach() {
    dropStatements();
    if (!m_open) return;
    Statement st(m_db.handle(), "DETACH DATABASE ?1");
    if (st.valid()) {
        st.bind(1, m_def.label);
        st.step();
    }
    m_open = false;
}

Error SqliteFile::checkSchema() {
    Error err;
    Statement st = prepare("SELECT type, name, sql FROM " + m_schema + ".sqlite_master", err);
    if (!err.ok()) return err;
    m_db.arm();
    bool tableOk = false;
    std::set<std::string> indexSql;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        const unsigned char* sql = sqlite3_column_text(st.get(), 2);
        std::string text = sql ? reinterpret_cast<const char*>(sql) : "";
        if (type == "table" && text == m_sql.createTable) tableOk = true;
        if (type == "index") indexSql.insert(text);
    }
    st.reset();
    if (rc != SQLITE_DONE) return m_db.fail(rc);
    if (!tableOk) return Error{NotADataFile, "no table " + m_def.label + " of this layout"};

    Statement ver = prepare("PRAGMA " + m_schema + ".user_version", err);
    if (!err.ok()) return err;
    if (ver.step() == SQLITE_ROW && sqlite3_column_int(ver.get(), 0) > m_def.schemaVersion) {
        return Error{NotADataFile, "written by a newer version of the program"};
    }
    ver.reset();
    for (const auto& k : m_sql.keys)
        if (!indexSql.count(k.createIndex)) return Error{KeysMustBeRebuilt, {}};
    return {};
}

Error SqliteFile::open(OpenMode mode) {
    if (m_open) return Error{FileAlreadyOpen, {}};
    std::error_code ec;
    if (!fs::exists(m_path, ec)) return Error{FileNotFound, m_path};
    if (mode != OpenMode::ReadOnlyShared && !writable(m_path)) return Error{AccessDenied, m_path};
    Error e = attach(mode);
    if (!e.ok()) return e;
    e = checkSchema();
    if (!e.ok() && e.code != KeysMustBeRebuilt) {
        detach();
        return e;
    }
    if (mode != OpenMode::ReadOnlyShared) {
        // Rollback journal: atomic over attached files, and safe on a network share.
        m_db.exec("PRAGMA " + m_schema + ".journal_mode=DELETE");
        m_db.exec("PRAGMA " + m_schema + ".synchronous=FULL");
    }
    // The file stays open when its keys must be rebuilt, so that rebuildKeys can run.
    return e;
}

Error SqliteFile::create() {
    if (m_open) return Error{FileAlreadyOpen, {}};
    std::error_code ec;
    if (fs::exists(m_path, ec)) return Error{FileExists, m_path};
    // Built under a name of its own on a private connection, then linked into place:
    // another station never sees a half-made file, and link() never replaces one that
    // appeared meanwhile.
    const std::string tmp = m_path + ".new-" + std::to_string(::getpid()) + "-" +
                            std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xffffff);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        ::unlink(tmp.c_str());
        return Error{errno == ENOENT ? PathNotFound : AccessDenied, m_path};
    }
    std::string script = "PRAGMA journal_mode=DELETE; BEGIN;" + m_sql.createTable + ";";
    for (const auto& k : m_sql.keys) script += k.createIndex + ";";
    script += "PRAGMA user_version=" + std::to_string(m_def.schemaVersion) + "; COMMIT;";
    rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    Error e;
    if (rc != SQLITE_OK) e = Error{mapResultCode(rc), sqlite3_errmsg(db)};
    sqlite3_close(db);
    if (e.ok() && ::link(tmp.c_str(), m_path.c_str()) != 0)
        e = errno == EEXIST ? Error{FileExists, m_path} : Error{AccessDenied, m_path};
    ::unlink(tmp.c_str());
    return e;
}

void SqliteFile::close() { detach(); }

Error SqliteFile::rebuildKeys() {
    if (!m_open) return Error{FileNotOpen, {}};
    if (m_mode == OpenMode::ReadOnlyShared) return Error{AccessDenied, {}};
    dropStatements();
    std::string script = "SAVEPOINT rebuild;";
    for (size_t i = 0; i < m_sql.keys.size(); ++i) {
        script += "DROP INDEX IF EXISTS " + m_schema + "." +
                  quoteIdentifier(m_def.keys[i].indexName()) + ";";
        const auto& sql = m_sql.keys[i].createIndex;
        std::string head = m_def.keys[i].unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
        script += head + m_schema + "." + sql.substr(head.size()) + ";";
    }
    script += "RELEASE rebuild;";
    m_db.arm(std::chrono::seconds(30));
    int rc = m_db.exec(script);
    if (rc != SQLITE_OK) {
        Error e = m_db.fail(rc);
        m_db.exec("ROLLBACK TO rebuild; RELEASE rebuild;");
        return e;
    }
    return {};
}

Error SqliteFile::driverString(std::string_view s) {
    std::string upper(s);
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("RECOVER=", 0) == 0) {
        int seconds = std::atoi(upper.c_str() + 8);
        // A stopped station's locks vanish with its process here; the number only
        // bounds how long a call waits for a live one.
        if (seconds > 0) m_db.setLockWait(std::chrono::seconds(std::min(seconds, 10)));
        return {};
    }
    if (upper.rfind("QUICKSCAN=", 0) == 0) {
        m_readAhead = upper.substr(10) == "ON" ? 500 : 50;
        return {};
    }
    return Error{FunctionNotSupported, std::string(s)};
}

void SqliteFile::readRow(sqlite3_stmt* st, Record& out, bool withMemos) const {
    out.position = sqlite3_column_int64(st, 0);
    out.version = sqlite3_column_int64(st, 1);
    out.memosRead = withMemos;
    const size_t n = m_def.columns.size();
    out.values.resize(n);
    for (size_t i = 0; i < n; ++i) {
        int col = int(i) + 2;
        if (m_def.columns[i].type == ColumnType::Integer) {
            out.values[i] = std::int64_t(sqlite3_column_int64(st, col));
        } else {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            int len = sqlite3_column_bytes(st, col);
            if (auto* s = std::get_if<std::string>(&out.values[i]))
                s->assign(t ? t : "", size_t(len));
            else
                out.values[i] = std::string(t ? t : "", size_t(len));
        }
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
    m_anchor.reset();
    m_seekFrom.reset();
    m_ahead.clear();
    m_aheadDir = 0;
    return e;
}

Error SqliteFile::setOrderFrom(int key, const Record& at) {
    Error e = setOrder(key);
    if (e.ok()) m_seekFrom = at;
    return e;
}

Error SqliteFile::fillCursor(bool forward) {
    std::vector<Record> page;
    Error e;
    if (forward) {
        if (m_anchor)
            e = m_cursorView->after(*m_anchor, m_readAhead, page);
        else if (m_seekFrom) {
            auto* v = static_cast<SqliteView*>(m_cursorView);
            e = m_cursorView->seek(*m_seekFrom, v->keyComponents(), m_readAhead, page);
        } else
            e = m_cursorView->first(m_readAhead, page);
        for (auto& r : page) m_ahead.push_back(std::move(r));
    } else {
        if (m_anchor)
            e = m_cursorView->before(*m_anchor, m_readAhead, page);
        else
            e = m_cursorView->last(m_readAhead, page);
        for (auto it = page.rbegin(); it != page.rend(); ++it) m_ahead.push_back(std::move(*it));
    }
    return e;
}

Error SqliteFile::next(Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_cursorView) return Error{FunctionNotSupported, "no order set"};
    if (m_aheadDir != 1) {
        m_ahead.clear();
        m_aheadDir = 1;
    }
    if (m_ahead.empty()) {
        Error e = fillCursor(true);
        if (!e.ok()) return e;
        if (m_ahead.empty()) return Error{RecordNotAvailable, {}};
    }
    out = std::move(m_ahead.front());
    m_ahead.pop_front();
    m_anchor = out;
    m_seekFrom.reset();
    return {};
}

Error SqliteFile::previous(Record& out) {
    if (!m_open) return Error{FileNotOpen, {}};
    if (!m_cursorView) return Error{FunctionNotSupported, "no order set"};
    if (m_aheadDir != -1) {
        m_ahead.clear();
        m_aheadDir = -1;
    }
    if (m_ahead.empty()) {
        Error e = fillCursor(false);
        if (!e.ok()) return e;
        if (m_ahead.empty()) return Error{RecordNotAvailable, {}};
    }
    out = std::move(m_ahead.front());
    m_ahead.pop_front();
    m_anchor = out;
    return {};
}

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
                where += std::string(i ? " AND " : "") +
                         quoteIdentifier(m_def.columns[size_t(ks.columns[i])].name) + " = ?";
            if (!ks.condition.empty()) where = ks.condition + " AND " + where;
            return "SELECT " + m_sql.selectList + " FROM " + qualifiedTable() + " WHERE " + where +
                   " ORDER BY " + ks.orderAsc + " LIMIT 1";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    for (size_t i = 0; i < ks.columns.size(); ++i)
        st.bind(int(i) + 1, at.values[size_t(ks.columns[i])]);
    m_db.arm();
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        readRow(st.get(), out, true);
        return {};
    }
    if (rc == SQLITE_DONE) return Error{RecordNotAvailable, {}};
    return m_db.fail(rc);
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
    m_db.arm();
    int rc = st.step();
    if (rc == SQLITE_ROW) {
        readRow(st.get(), out, true);
        return {};
    }
    if (rc == SQLITE_DONE) return Error{RecordNotAvailable, {}};
    return m_db.fail(rc);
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
    m_db.arm();
    int rc = st.step();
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
    return m_db.fail(rc == SQLITE_ROW ? SQLITE_ERROR : rc);
}

namespace {
// The program cuts texts to their width before they reach the driver; a value that
// still does not fit is refused here rather than by the engine's CHECK, with a clear code.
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
    st.bindAll(rec.values);
    // A deleted record's position is given to the next one added at the end of the
    // file. Its first version is taken from the clock, so a station still holding the
    // deleted record (at version 1, say) cannot pass the version check and overwrite
    // the new one.
    const std::int64_t version = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    st.bind(int(rec.values.size()) + 1, Value{version});
    e = runWrite(st);
    if (!e.ok()) return e;
    rec.position = sqlite3_last_insert_rowid(m_db.handle());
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
    // is the stored record. The one the cursor handed out last is such a copy when it is
    // this record (a pass that reads on and writes back); otherwise read it again.
    Record stored;
    const Record* before = nullptr;
    if (m_anchor && m_anchor->position == rec.position && m_anchor->version == rec.version &&
        m_anchor->memosRead) {
        before = &*m_anchor;
    } else {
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
        sql += "_version = _version + 1 WHERE rowid = ? AND _version = ?";
        slot = std::make_unique<Statement>(prepare(sql, e));
        if (!e.ok()) return e;
    }
    Statement& st = *slot;
    {
        StatementUse use(st);
        int n = 1;
        for (size_t i = 0; i < m_def.columns.size(); ++i)
            if (changed & (std::uint64_t(1) << i)) st.bind(n++, rec.values[i]);
        st.bind(n++, Value{std::int64_t(rec.position)});
        st.bind(n++, Value{std::int64_t(rec.version)});
        e = runWrite(st);
        if (!e.ok()) return e;
    }
    // Another station may have rewritten it between the read above and this write.
    if (sqlite3_changes(m_db.handle()) == 0) return Error{RecordChanged, {}};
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
    e = runWrite(st);
    if (!e.ok()) return e;
    if (sqlite3_changes(m_db.handle()) == 0) return Error{RecordNotAvailable, {}};
    return {};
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
            for (size_t i = 0; i < ks.columns.size(); ++i)
                where += quoteIdentifier(m_def.columns[size_t(ks.columns[i])].name) + " = ? AND ";
            if (!ks.condition.empty()) where = ks.condition + " AND " + where;
            return "SELECT 1 FROM " + qualifiedTable() + " WHERE " + where + "rowid <> ? LIMIT 1";
        },
        e);
    if (!e.ok()) return e;
    StatementUse use(st);
    for (size_t i = 0; i < ks.columns.size(); ++i)
        st.bind(int(i) + 1, rec.values[size_t(ks.columns[i])]);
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
    CompiledFilter f = compileFilter(filter, m_def);
    if (!f.ok()) return Error{FunctionNotSupported, "filter: " + f.error};
    const std::string where = "rowid > ?" + (f.sql.empty() ? std::string() : " AND " + f.sql);
    const std::string chosen =
        "SELECT rowid FROM " + qualifiedTable() + " WHERE " + where + " ORDER BY rowid LIMIT ?";
    Error e;
    SharedRead* upto = sharedRead("SELECT max(rowid), count(*) FROM (" + chosen + ")", e);
    if (!upto) return e;
    SharedRead* assign =
        sharedRead("UPDATE " + qualifiedTable() + " SET " +
                       quoteIdentifier(m_def.columns[size_t(column)].name) +
                       " = ?, _version = _version + 1 WHERE rowid > ? AND rowid <= ?" +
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
    st.bind(i++, Value{std::int64_t(after)});
    st.bind(i++, Value{std::int64_t(end)});
    for (const auto& v : f.binds) st.bind(i++, v);
    assign->baseBound = false;
    e = runWrite(st);
    if (!e.ok()) return e;
    changed = sqlite3_changes(m_db.handle());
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
