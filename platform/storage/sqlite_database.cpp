#include "sqlite_database.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "os_files.h"
#include "sqlite_file.h"
#include "sqlite_journal_vfs.h"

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
        case SQLITE_INTERRUPT:  // past the transaction's deadline
            return RecordHeld;
        case SQLITE_FULL:
            return DiskFull;
        case SQLITE_IOERR:
            return rc == SQLITE_IOERR_NOMEM ? DriverError : DiskError;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return AccessDenied;
        case SQLITE_NOTADB:
            return NotADataFile;
        case SQLITE_CORRUPT:
            // A damaged index is rebuilt from the table; anything else is the file itself.
            return rc == SQLITE_CORRUPT_INDEX ? KeysMustBeRebuilt : FileDamaged;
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

SqliteDatabase::SqliteDatabase(std::string directory)
    : m_dir(std::move(directory)), m_random(std::random_device{}()) {
    if (m_dir.empty()) m_dir = ".";
    openMain();
    sqlite3_extended_result_codes(m_db, 1);
    // A data file is data, never code: no SQL may write the schema or pages behind the
    // engine's back, and a function or virtual table named in a file's schema runs only
    // if it is harmless. The program makes no trigger or view; a file holding any is
    // refused when opened (SqliteFile), and a trigger added by another tool while the file
    // is open is refused by the authorizer when a statement would have it write.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_set_authorizer(m_db, &SqliteDatabase::authorizer, this);
    sqlite3_busy_handler(m_db, &SqliteDatabase::busyHandler, this);
    sqlite3_commit_hook(m_db, &SqliteDatabase::commitHook, this);
    // Often enough to stop a long statement soon after its deadline, seldom enough to cost
    // nothing measurable.
    sqlite3_progress_handler(m_db, 1000, &SqliteDatabase::progressHandler, this);
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 10);
    // The widest value is a 32000-character memo; nothing longer may reach a file.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, 1 << 20);
}

namespace {
// Every connection of the program is used by one thread only (the GUI thread runs every
// window and batch), so neither the connection's mutex nor the library's memory
// statistics, whose global mutex every allocation takes, buys anything; their locks
// were 7% of a lead import's instructions. The statistics can be turned off only
// before the library is first used; once it was (by another part of the process), the
// call answers SQLITE_MISUSE and they stay on, which is harmless.
const int kConnectionFlags = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
}();
}  // namespace

void SqliteDatabase::openMain() {
    // Every file the connection attaches goes through the driver's file layer (its
    // journals gathered into large writes, sqlite_journal_vfs.h). The station file is only
    // a name for the super-journal to be made after: nothing is ever stored in it, so
    // every station may open the same one. A folder where it cannot be made (read-only)
    // can take no journal either, so nothing is lost by falling back to a main database
    // in memory there.
    const std::string station = (std::filesystem::path(m_dir) / kStationFileName).string();
    for (int flags : {SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, SQLITE_OPEN_READONLY}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(station.c_str(), &db, flags | kConnectionFlags, journalVfsName()) ==
                SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA main.schema_version", nullptr, nullptr, nullptr) ==
                SQLITE_OK) {
            m_db = db;
            m_atomicCommits = true;
            return;
        }
        sqlite3_close_v2(db);
    }
    sqlite3_open_v2(":memory:", &m_db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kConnectionFlags, nullptr);
}

SqliteDatabase::~SqliteDatabase() {
    if (m_inTransaction && sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
    m_files.clear();  // closes and detaches every file first
    sqlite3_close_v2(m_db);
    if (m_mark != -1) {
        os::removeFile(m_markPath);
        os::releaseLock(m_mark);
    }
}

DataFile* SqliteDatabase::file(const TableDef& def) {
    auto& slot = m_files[def.label];
    if (!slot) slot = std::make_unique<SqliteFile>(*this, def);
    return slot.get();
}

void SqliteDatabase::arm(std::chrono::milliseconds wait) {
    if (!m_inTransaction) {
        m_deadline =
            std::chrono::steady_clock::now() + (m_opening ? std::max(wait, m_recoverWait) : wait);
        return;
    }
    if (sqlite3_get_autocommit(m_db) != 0) {
        // SQLite rolled the transaction back itself (an interrupted or failed write). The
        // caller goes on until it commits; what it writes meanwhile must not be committed
        // statement by statement, so it goes into a stand-in that commit() rolls back.
        m_txLost = true;
        exec("BEGIN");
    }
}

void SqliteDatabase::abandon(const Error& cause) {
    if (!m_inTransaction) return;
    if (m_txCause.ok()) m_txCause = cause;
    if (sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
}

std::chrono::microseconds SqliteDatabase::jitter(std::chrono::microseconds from,
                                                 std::chrono::microseconds to) {
    std::uniform_int_distribution<std::int64_t> d(from.count(), to.count());
    return std::chrono::microseconds(d(m_random));
}

int SqliteDatabase::busyHandler(void* p, int attempts) {
    auto* self = static_cast<SqliteDatabase*>(p);
    const auto now = std::chrono::steady_clock::now();
    self->m_lastContention = now;
    if (attempts == 0) self->m_waitStart = now;
    if (now >= self->m_deadline) return 0;
    if (attempts < kQuickLooks && sqlite3_txn_state(self->m_db, nullptr) == SQLITE_TXN_WRITE) {
        // Holding a write lock, we most likely wait for a commit's exclusive lock, kept
        // from us only by other stations looking at the file for a moment: look again
        // soon, as every other station waits for us meanwhile.
        std::this_thread::sleep_for(self->jitter(kQuickLook / 2, kQuickLook * 3 / 2));
        return 1;
    }
    // The lock may be free only for the moment another station leaves it free. The longer
    // a station has waited, the more often it looks, so that the one that has waited
    // longest is likeliest to find it; the moments are jittered so that the waiters do
    // not all look at once.
    const double aged = std::min(1.0, std::chrono::duration<double>(now - self->m_waitStart) /
                                          std::chrono::duration<double>(kPollAging));
    const auto base = std::chrono::duration_cast<std::chrono::microseconds>(
        kPollSlowest - (kPollSlowest - kPollFastest) * aged);
    std::this_thread::sleep_for(self->jitter(base / 2, base * 3 / 2));
    return 1;
}

int SqliteDatabase::authorizer(void* p, int action, const char*, const char*, const char*,
                               const char* within) {
    // `within` names the trigger, view or common table expression whose code the statement
    // runs. Only a trigger can write from there: the program's own statements use
    // common table expressions, which only read.
    if (!within || (action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE))
        return SQLITE_OK;
    static_cast<SqliteDatabase*>(p)->m_denied = std::string("trigger ") + within;
    return SQLITE_DENY;
}

int SqliteDatabase::commitHook(void* p) {
    // Also reached by a write outside a transaction, which commits by itself.
    static_cast<SqliteDatabase*>(p)->m_lastWrite = std::chrono::steady_clock::now();
    return 0;
}

void SqliteDatabase::leaveLockFree() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastWrite >= kBackToBack) {  // the lock has been free a while already
        m_lastPause = now;
        return;
    }
    // Pausing before every transaction would hand the lock over after each one, and a
    // hand-over costs the time a waiter takes to wake: once per slice is enough for no
    // waiter to reach its limit.
    const bool contended = now - m_lastContention < kContentionMemory;
    if (now - m_lastPause < (contended ? kShareSlice : kBurstSlice)) return;
    std::this_thread::sleep_for(jitter(kPauseMin, kPauseMax));
    m_lastPause = std::chrono::steady_clock::now();
}

int SqliteDatabase::progressHandler(void* p) {
    auto* self = static_cast<SqliteDatabase*>(p);
    if (!self->m_inTransaction || std::chrono::steady_clock::now() < self->m_deadline) return 0;
    self->m_interrupted = true;
    return 1;
}

Error SqliteDatabase::fail(int rc) const {
    Error e;
    e.code = mapResultCode(rc);
    if (e.code != NoError) e.detail = sqlite3_errmsg(m_db);
    if ((rc & 0xff) == SQLITE_AUTH && !m_denied.empty()) {
        e = Error{ObjectsNotOurs, m_denied};
        m_denied.clear();
    }
    // The failure after which the engine ended the transaction itself is the cause of it.
    if (m_inTransaction && e.code != NoError && m_txCause.ok() && sqlite3_get_autocommit(m_db))
        m_txCause = e;
    return e;
}

int SqliteDatabase::exec(const std::string& sql) {
    return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
}

Error SqliteDatabase::begin(const std::vector<DataFile*>& files, std::chrono::milliseconds limit) {
    std::vector<SqliteFile*> ours;
    for (auto* f : files) {
        if (!f || !f->isOpen()) return Error{FileNotOpen, {}};
        if (f->mode() == OpenMode::ReadOnlyShared)
            return Error{AccessDenied, "the file is open read-only"};
        auto* sf = dynamic_cast<SqliteFile*>(f);
        if (!sf || &sf->database() != this) return Error{FunctionNotSupported, "another database"};
        ours.push_back(sf);
    }
    // Refused rather than nested: an inner commit could only be a savepoint, which the
    // outer transaction's rollback would undo after its caller was told it succeeded.
    if (m_inTransaction)
        return Error{TransactionRunning, "this station's transaction has not ended yet"};
    leaveLockFree();
    m_txLimit = limit;
    m_deadline = std::chrono::steady_clock::now() + limit;
    m_txLost = false;
    m_interrupted = false;
    m_txCause = {};
    int rc = exec("BEGIN");
    if (rc != SQLITE_OK) return fail(rc);
    m_inTransaction = true;
    ++m_serial;
    // The write lock of each named file at once, and of no other: a transaction that read
    // first and wrote then could fail at its first write, whatever the wait, and one
    // begun IMMEDIATE would lock every attached file.
    for (auto* f : ours) {
        Error e = f->lockForWriting();
        if (!e.ok()) {
            exec("ROLLBACK");
            m_inTransaction = false;
            return e;
        }
    }
    return {};
}

Error SqliteDatabase::commit() {
    if (!m_inTransaction) return Error{FunctionNotSupported, "no transaction"};
    Error e = finish();
    m_lastWrite = std::chrono::steady_clock::now();
    return e;
}

Error SqliteDatabase::finish() {
    m_inTransaction = false;
    if (m_txLost) {
        if (sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
        return lostCause();
    }
    if (sqlite3_get_autocommit(m_db) != 0) return lostCause();
    m_deadline = std::chrono::steady_clock::now() + m_txLimit;
    int rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        Error e = fail(rc);
        // A COMMIT that answers busy leaves the transaction open; end it here so that no
        // lock outlives the limit.
        if (sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
        return e;
    }
    return {};
}

Error SqliteDatabase::lostCause() const {
    if (m_interrupted) return Error{RecordHeld, "the transaction ran past its time limit"};
    // The failure that made the engine end it (a full disk, say) is the cause to tell.
    if (!m_txCause.ok()) return m_txCause;
    return Error{DriverError, "the transaction was rolled back by the engine"};
}

Error SqliteDatabase::rollback() {
    if (!m_inTransaction) return Error{FunctionNotSupported, "no transaction"};
    m_inTransaction = false;
    if (sqlite3_get_autocommit(m_db) != 0) return {};
    int rc = exec("ROLLBACK");
    m_lastWrite = std::chrono::steady_clock::now();
    return rc == SQLITE_OK ? Error{} : fail(rc);
}

std::unique_ptr<DraftStore> SqliteDatabase::openDrafts(const std::string& stationFolder,
                                                       Error& error) {
    return openSqliteDraftStore(stationFolder + "/drafts.db", error);
}

}  // namespace vx::storage::sqlite

namespace vx::storage {
std::unique_ptr<Database> openSqliteDatabase(const std::string& directory) {
    return std::make_unique<sqlite::SqliteDatabase>(directory);
}
}  // namespace vx::storage
