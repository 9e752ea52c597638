#pragma once
// The SQLite driver. One connection per station holds every data file of a directory
// attached as a schema named after the file's label, so that a change over several files
// is one transaction. SQLite makes a commit over attached files atomic only through a
// super-journal, which it writes only when the connection's main database is a file
// (not ":memory:"); so the main database is an empty file in the data directory
// (kStationFileName), shared by every station and never written, and the super-journal
// goes next to it. Rollback-journal mode only: WAL would not be atomic over attached
// files and does not work on a network share. Each data file stays a database of its
// own that the sqlite3 shell can read.
//
// Locks: every call waits for another station's lock until its deadline (the lock wait,
// or the transaction's limit) through a busy handler, then answers RecordHeld (43). A
// transaction takes the write locks of the files it names only, at its start. Inside a
// transaction a statement still running past the deadline is interrupted (a progress
// handler), so that no station keeps the others' locks much longer than their limit.
// Opening a file waits for a lock as long as the recovery time ("Recover=").

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "database.h"

namespace vx::storage::sqlite {

class SqliteFile;

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(std::string directory);
    ~SqliteDatabase() override;

    DataFile* file(const TableDef& def) override;
    Error begin(const std::vector<DataFile*>& files, std::chrono::milliseconds limit) override;
    Error commit() override;
    Error rollback() override;
    bool inTransaction() const override { return m_inTransaction; }
    void setLockWait(std::chrono::milliseconds wait) override { m_lockWait = wait; }

    // For the driver's own parts.
    sqlite3* handle() const { return m_db; }
    const std::string& directory() const { return m_dir; }
    std::chrono::milliseconds lockWait() const { return m_lockWait; }
    // How long opening a file waits for another station's lock ("Recover=").
    std::chrono::milliseconds recoverWait() const { return m_recoverWait; }
    void setRecoverWait(std::chrono::milliseconds wait) { m_recoverWait = wait; }
    // While a file is being opened, every call waits at least the recovery time.
    void setOpening(bool on) { m_opening = on; }
    // Whether the main database is the station file (and so multi-file commits atomic).
    bool atomicCommits() const { return m_atomicCommits; }
    // Starts the deadline for the next call; calls inside a transaction keep its deadline.
    void arm() { arm(m_lockWait); }
    void arm(std::chrono::milliseconds wait);
    // An Error for an SQLite result code, with the engine's message.
    Error fail(int rc) const;
    int exec(const std::string& sql);

private:
    static int busyHandler(void* self, int attempts);
    static int progressHandler(void* self);
    void openMain();

    std::string m_dir;
    sqlite3* m_db = nullptr;
    std::map<std::string, std::unique_ptr<SqliteFile>> m_files;
    std::chrono::milliseconds m_lockWait{2000};
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::milliseconds m_recoverWait{10000};
    std::chrono::milliseconds m_txLimit{2000};
    bool m_inTransaction = false;
    bool m_opening = false;
    // SQLite ended the transaction itself (an interrupted or failed write); what follows
    // runs in a stand-in transaction that commit() rolls back.
    bool m_txLost = false;
    bool m_interrupted = false;  // the progress handler stopped a statement
    bool m_atomicCommits = false;
};

// The connection's main database in the data directory: an empty file, never written.
inline constexpr const char* kStationFileName = "VXSTATION.DB";

// Maps an SQLite result code onto the driver's codes.
int mapResultCode(int rc);

}  // namespace vx::storage::sqlite
