/*
 * Opens a connection to a data file, prepares statements on it and supplies the SQL pieces and row
 * reads that timings are built from. A failed open or prepare leaves a null handle and a message,
 * so ok() has to be asked before use. The pieces fit one another: touchRow() expects the columns
 * as columnList() orders them, and keyOrder() and keyTuple() name the key's columns alike.
 * writeSearchEntries() uses both classes to fill the search index in one transaction.
 */
#include "bench/direct_sql.h"

#include <chrono>

#include "platform/storage/sqlite_search.h"

namespace vx::bench {

DirectDb::DirectDb(const std::string& path) {
    // Without the connection's mutex, as the driver opens its own: one thread uses it, and
    // a mutex only one side takes would be counted against the other.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand back a connection even when the open fails, and its message has to be
        // copied before the close.
        m_error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, 2000);
    if (!exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL")) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// Statements on this connection have to be destroyed first, as sqlite3_close refuses while one is
// left unfinalized. After a failed open it gets null, which it ignores.
DirectDb::~DirectDb() { sqlite3_close(m_db); }

bool DirectDb::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    m_error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return false;
}

DirectStatement::DirectStatement(DirectDb& db, const std::string& sql) {
    if (sqlite3_prepare_v3(db.handle(), sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_stmt, nullptr) != SQLITE_OK) {
        m_error = std::string(sqlite3_errmsg(db.handle())) + " in: " + sql;
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

DirectStatement::~DirectStatement() { sqlite3_finalize(m_stmt); }

// Prepares the statement's own SQL again behind EXPLAIN QUERY PLAN, without its bound values, so
// the statement has to be ok(). If that fails the result is empty, which DirectPage takes as a
// plan without the index.
std::string DirectStatement::plan(DirectDb& db) const {
    std::string out;
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("EXPLAIN QUERY PLAN ") + sqlite3_sql(m_stmt);
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
    sqlite3_finalize(st);
    return out;
}

// Table columns start at 2, after the rowid and version. Rowid 7 and version 2 give 7 * 31 + 2 =
// 219, and an integer 5 then makes 219 * 31 + 5 = 6794; a text adds its length and first byte
// instead. Overflow wraps, as the number is unsigned.
std::uint64_t touchRow(sqlite3_stmt* st, const storage::TableDef& def) {
    std::uint64_t h = std::uint64_t(sqlite3_column_int64(st, 0)) * 31 +
                      std::uint64_t(sqlite3_column_int64(st, 1));
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const int col = int(i) + 2;
        if (def.columns[i].type == storage::ColumnType::Integer) {
            h = h * 31 + std::uint64_t(sqlite3_column_int64(st, col));
        } else {
            // As the driver reads a text: one call into the connection for the value,
            // then its bytes and length from the value.
            sqlite3_value* v = sqlite3_column_value(st, col);
            const unsigned char* t = sqlite3_value_text(v);
            const int len = sqlite3_value_bytes(v);
            h = h * 31 + std::uint64_t(len) + (len ? t[0] : 0);
        }
    }
    return h;
}

namespace {
// What the key's index holds: a text as its fold, in the hidden column beside it.
std::string column(const storage::TableDef& def, const storage::KeyPart& part) {
    const auto& c = def.columns[size_t(part.column)];
    return "\"" + (c.type == storage::ColumnType::Text ? "_fold_" + c.name : c.name) + "\"";
}
}  // namespace

std::string columnList(const storage::TableDef& def) {
    std::string out = "rowid, _version";
    for (const auto& c : def.columns) out += ", \"" + c.name + "\"";
    return out;
}

std::string keyCondition(const storage::TableDef& def, const storage::KeyDef& key) {
    if (!key.excludesEmpty) return {};
    std::string out;
    for (const auto& p : key.parts) {
        // Joined with OR, so a record is left out only when every part is empty: with an integer A
        // and a text B, A = 0 and B = 'x' stays in. The brackets let callers add AND.
        if (!out.empty()) out += " OR ";
        out +=
            "\"" + def.columns[size_t(p.column)].name + "\"" +
            (def.columns[size_t(p.column)].type == storage::ColumnType::Text ? " <> ''" : " <> 0");
    }
    return "(" + out + ")";
}

std::string keyOrder(const storage::TableDef& def, const storage::KeyDef& key) {
    std::string out;
    for (const auto& p : key.parts) out += column(def, p) + (p.descending ? " DESC, " : ", ");
    // The rowid settles the order of equal keys, which lets DirectPage::next() resume inside a
    // group.
    return out + "rowid";
}

std::string keyTuple(const storage::TableDef& def, const storage::KeyDef& key, bool withRowid) {
    std::string out = "(";
    for (size_t i = 0; i < key.parts.size(); ++i)
        out += (i ? ", " : "") + column(def, key.parts[i]);
    return out + (withRowid ? ", rowid)" : ")");
}

std::string placeholders(int count) {
    std::string out = "(";
    for (int i = 0; i < count; ++i) out += i ? ", ?" : "?";
    return out + ")";
}

double writeSearchEntries(DirectDb& db, const storage::TableDef& def, std::int64_t after,
                          std::string& why) {
    const auto start = std::chrono::steady_clock::now();
    std::string columns;
    for (const auto& c : def.columns) columns += ", \"" + c.name + "\"";
    // Takes the write lock at once, so that a busy file fails here and not at the first insert.
    if (!db.exec("BEGIN IMMEDIATE")) {
        why = db.error();
        return -1;
    }
    bool ok = true;
    {
        // The block finalizes both statements before the COMMIT or ROLLBACK; a read still open
        // would hold its lock past the commit.
        DirectStatement read(db, "SELECT rowid" + columns + " FROM \"" + def.label +
                                     "\" WHERE rowid > ? ORDER BY rowid");
        DirectStatement insert(db, "INSERT INTO _search(rowid, words, digits) VALUES (?, ?, ?)");
        ok = read.ok() && insert.ok();
        why = read.error() + insert.error();
        read.bind(1, after);
        storage::Record rec;
        rec.values.resize(def.columns.size());
        while (ok && read.step() == SQLITE_ROW) {
            for (size_t i = 0; i < def.columns.size(); ++i) {
                if (def.columns[i].type == storage::ColumnType::Integer) {
                    rec.values[i] = std::int64_t(sqlite3_column_int64(read.get(), int(i) + 1));
                } else {
                    const auto* t = sqlite3_column_text(read.get(), int(i) + 1);
                    rec.values[i] = std::string(t ? reinterpret_cast<const char*>(t) : "");
                }
            }
            // Bound without a copy, so both texts have to live until the insert has stepped.
            const std::string words = storage::sqlite::searchWords(def, rec);
            const std::string digits = storage::sqlite::searchDigits(def, rec);
            insert.bind(1, std::int64_t(sqlite3_column_int64(read.get(), 0)));
            insert.bind(2, words);
            insert.bind(3, digits);
            ok = insert.step() == SQLITE_DONE;
            insert.reset();
            if (!ok) why = db.error();
        }
    }
    ok = ok && db.exec("COMMIT");
    if (!ok) {
        // Taken before the ROLLBACK, which would replace the message if it failed itself.
        if (why.empty()) why = db.error();
        db.exec("ROLLBACK");
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vx::bench
