#include "sqlite_database.h"

#include <thread>

#include "sqlite_file.h"

namespace vx::storage::sqlite {

int mapResultCode(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return NoError;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return RecordHeld;
        case SQLITE_INTERRUPT:
            return RecordHeld;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return AccessDenied;
        case SQLITE_NOTADB:
            return NotADataFile;
        case SQLITE_CORRUPT:
            return KeysMustBeRebuilt;
        case SQLITE_CANTOPEN:
            return FileNotFound;
        case SQLITE_TOOBIG:
            return FieldTooLong;
        case SQLITE_CONSTRAINT:
            if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
                return CreatesDuplicateKey;
            if (rc == SQLITE_CONSTRAINT_CHECK) return FieldTooLong;
            return DriverError;
        default:
            return DriverError;
    }
}

SqliteDatabase::SqliteDatabase(std::string directory) : m_dir(std::move(directory)) {
    if (m_dir.empty()) m_dir = ".";
    // The main database is private to this station; the data files are attached to it.
    sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                    nullptr);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &SqliteDatabase::busyHandler, this);
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 10);
    // The widest value is a 32000-character memo; nothing longer may reach a file.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, 1 << 20);
}

SqliteDatabase::~SqliteDatabase() {
    if (m_depth > 0) exec("ROLLBACK");
    m_files.clear();  // closes and detaches every file first
    sqlite3_close_v2(m_db);
}

DataFile* SqliteDatabase::file(const TableDef& def) {
    auto& slot = m_files[def.label];
    if (!slot) slot = std::make_unique<SqliteFile>(*this, def);
    return slot.get();
}

void SqliteDatabase::arm(std::chrono::milliseconds wait) {
    if (m_depth == 0) m_deadline = std::chrono::steady_clock::now() + wait;
}

int SqliteDatabase::busyHandler(void* p, int attempts) {
    auto* self = static_cast<SqliteDatabase*>(p);
    if (std::chrono::steady_clock::now() >= self->m_deadline) return 0;
    // Short sleeps first: most locks are held for a single commit.
    std::this_thread::sleep_for(std::chrono::milliseconds(attempts < 10   ? 1
                                                          : attempts < 50 ? 5
                                                                          : 20));
    return 1;
}

Error SqliteDatabase::fail(int rc) const {
    Error e;
    e.code = mapResultCode(rc);
    if (e.code != NoError) e.detail = sqlite3_errmsg(m_db);
    return e;
}

int SqliteDatabase::exec(const std::string& sql) {
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

Error SqliteDatabase::begin(const std::vector<DataFile*>& files, std::chrono::milliseconds limit) {
    for (auto* f : files) {
        if (!f || !f->isOpen()) return Error{FileNotOpen, {}};
        if (f->mode() == OpenMode::ReadOnlyShared)
            return Error{AccessDenied, "the file is open read-only"};
    }
    if (m_depth > 0) {
        // Nested: a savepoint inside the transaction that is already running.
        int rc = exec("SAVEPOINT vx" + std::to_string(m_depth));
        if (rc != SQLITE_OK) return fail(rc);
        ++m_depth;
        return {};
    }
    m_txLimit = limit;
    m_deadline = std::chrono::steady_clock::now() + limit;
    // IMMEDIATE takes the write lock at once: a transaction that reads first and then
    // writes could otherwise fail at its first write, whatever the wait.
    int rc = exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        Error e = fail(rc);
        if (sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
        return e;
    }
    m_depth = 1;
    return {};
}

Error SqliteDatabase::commit() {
    if (m_depth == 0) return Error{FunctionNotSupported, "no transaction"};
    if (m_depth > 1) {
        --m_depth;
        int rc = exec("RELEASE vx" + std::to_string(m_depth));
        return rc == SQLITE_OK ? Error{} : fail(rc);
    }
    m_deadline = std::chrono::steady_clock::now() + m_txLimit;
    int rc = exec("COMMIT");
    m_depth = 0;
    if (rc != SQLITE_OK) {
        Error e = fail(rc);
        // A COMMIT that answers busy leaves the transaction open; end it here so that no
        // lock outlives the limit.
        if (sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
        return e;
    }
    return {};
}

Error SqliteDatabase::rollback() {
    if (m_depth == 0) return Error{FunctionNotSupported, "no transaction"};
    if (m_depth > 1) {
        --m_depth;
        std::string sp = "vx" + std::to_string(m_depth);
        int rc = exec("ROLLBACK TO " + sp);
        exec("RELEASE " + sp);
        return rc == SQLITE_OK ? Error{} : fail(rc);
    }
    m_depth = 0;
    int rc = exec("ROLLBACK");
    return rc == SQLITE_OK ? Error{} : fail(rc);
}

}  // namespace vx::storage::sqlite

namespace vx::storage {
std::unique_ptr<Database> openSqliteDatabase(const std::string& directory) {
    return std::make_unique<sqlite::SqliteDatabase>(directory);
}
}  // namespace vx::storage
