#pragma once
// The SQLite driver. One connection per station holds every data file of a directory
// attached as a schema named after the file's label, so that a change over several files
// is one transaction (attached files commit atomically in rollback-journal mode; WAL
// would not, and does not work on a network share). Each data file stays a database of
// its own that the sqlite3 shell can read.
//
// Locks: every call waits for another station's lock until its deadline (the lock wait,
// or the transaction's limit) through a busy handler, then answers RecordHeld (43).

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
    bool inTransaction() const override { return m_depth > 0; }
    void setLockWait(std::chrono::milliseconds wait) override { m_lockWait = wait; }

    // For the driver's own parts.
    sqlite3* handle() const { return m_db; }
    const std::string& directory() const { return m_dir; }
    std::chrono::milliseconds lockWait() const { return m_lockWait; }
    // Starts the deadline for the next call; calls inside a transaction keep its deadline.
    void arm() { arm(m_lockWait); }
    void arm(std::chrono::milliseconds wait);
    // An Error for an SQLite result code, with the engine's message.
    Error fail(int rc) const;
    int exec(const std::string& sql);

private:
    static int busyHandler(void* self, int attempts);

    std::string m_dir;
    sqlite3* m_db = nullptr;
    std::map<std::string, std::unique_ptr<SqliteFile>> m_files;
    std::chrono::milliseconds m_lockWait{2000};
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::milliseconds m_txLimit{2000};
    int m_depth = 0;
};

// Maps an SQLite result code onto the driver's codes.
int mapResultCode(int rc);

}  // namespace vx::storage::sqlite
