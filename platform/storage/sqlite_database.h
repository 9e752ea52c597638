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
//
// Fairness: SQLite's lock wait across processes is polling, not a queue, and a station
// that has just committed takes the lock again within microseconds, long before a
// sleeping waiter looks. So the busy handler looks often, at jittered moments, the more
// often the longer it has waited (the longest waiter likeliest to win), and a station whose
// transactions come back to back leaves the lock free for a short, jittered moment before it begins
// the next one: every few transactions while it has recently met another station's lock, and less
// often otherwise (a waiter it has not met: a waiter's looks are too brief to be met reliably).

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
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
    // Told apart from every other transaction of this station.
    std::uint64_t transactionSerial() const { return m_serial; }
    void setLockWait(std::chrono::milliseconds wait) override { m_lockWait = wait; }
    std::unique_ptr<DraftStore> openDrafts(const std::string& stationFolder, Error& error) override;
    Error backup(const std::vector<DataFile*>& files, const std::string& folder,
                 std::vector<BackupFile>& out) override;
    Error markInUse(const std::string& name) override;
    std::vector<std::string> otherStations() override;
    Error restore(const std::vector<DataFile*>& files, const std::string& folder) override;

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
    // Ends the running transaction at once, for `cause`: a write that left the files
    // half changed (a record without its search entry). The caller goes on as after a
    // write the engine rolled back; its commit answers `cause`.
    void abandon(const Error& cause);
    // Before a write transaction begins: the pause that lets a waiting station in.
    void leaveLockFree();

private:
    static int busyHandler(void* self, int attempts);
    static int progressHandler(void* self);
    static int commitHook(void* self);
    static int authorizer(void* self, int action, const char*, const char*, const char* schema,
                          const char* within);
    // Why SQLite ended a transaction that could not commit.
    Error lostCause() const;
    void openMain();
    Error finish();  // the commit itself, without noting when it ended
    std::chrono::microseconds jitter(std::chrono::microseconds from, std::chrono::microseconds to);

    std::string m_dir;
    sqlite3* m_db = nullptr;
    std::map<std::string, std::unique_ptr<SqliteFile>> m_files;
    std::chrono::milliseconds m_lockWait{2000};
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::milliseconds m_recoverWait{10000};
    std::chrono::milliseconds m_txLimit{2000};
    bool m_inTransaction = false;
    std::uint64_t m_serial = 0;
    bool m_opening = false;
    // SQLite ended the transaction itself (an interrupted or failed write); what follows
    // runs in a stand-in transaction that commit() rolls back.
    bool m_txLost = false;
    bool m_interrupted = false;  // the progress handler stopped a statement
    bool m_atomicCommits = false;
    // The trigger or view the authorizer refused last, for the error that follows.
    mutable std::string m_denied;
    mutable Error m_txCause;  // the failure that ended the running transaction, if one did
    // When this station last ended a write (a commit or a rollback, or an automatic
    // commit began), last met another station's lock, and last left the lock free or
    // began a run of back-to-back writes.
    std::chrono::steady_clock::time_point m_lastWrite, m_lastContention, m_lastPause;
    std::chrono::steady_clock::time_point m_waitStart;  // the current lock wait's first look
    std::minstd_rand m_random;
    long m_mark = -1;  // the lock of this station's mark (kStationsFolder)
    std::string m_markPath;
};

// Waits between two looks at a lock another station holds, around a mean that falls from
// the slowest to the fastest over the aging time of a wait.
inline constexpr std::chrono::microseconds kPollSlowest{4000}, kPollFastest{500};
inline constexpr std::chrono::milliseconds kPollAging{1000};
// While holding a write lock: the first looks, and the wait between them.
inline constexpr int kQuickLooks = 20;
inline constexpr std::chrono::microseconds kQuickLook{100};
// A write transaction begun this soon after this station's last write is back to back.
inline constexpr std::chrono::milliseconds kBackToBack{20};
// How long a lock met counts as another station being at work.
inline constexpr std::chrono::milliseconds kContentionMemory{1000};
// How long the lock is left free; how long back-to-back writes go on between two such
// pauses while another station is at work, and while none has been met.
inline constexpr std::chrono::microseconds kPauseMin{3000}, kPauseMax{6000};
inline constexpr std::chrono::milliseconds kShareSlice{20}, kBurstSlice{100};

// The connection's main database in the data directory: an empty file, never written.
inline constexpr const char* kStationFileName = "VXSTATION.DB";

// The folder of the data directory where each station marks that it uses the files: a
// file named after the station, locked by it for as long as it runs.
inline constexpr const char* kStationsFolder = "VXSTATIONS";

// Maps an SQLite result code onto the driver's codes.
int mapResultCode(int rc);

}  // namespace vx::storage::sqlite
