#pragma once
// A set of data files in one directory, as one station sees them: the files, and
// transactions that span several of them. The SQLite driver is the embedded default;
// a server driver would implement the same interface.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data_file.h"
#include "draft_store.h"

namespace vx::storage {

// One file of a backup set as it was copied and checked.
struct BackupFile {
    std::string label;     // the file's label ("Contacts")
    std::string fileName;  // its name in the set's folder ("CONTACTS.TPS")
    std::int64_t records = 0;
};

class Database {
public:
    virtual ~Database() = default;

    // The file of this layout in the directory (not opened). The same pointer for the
    // same label; owned by the database.
    virtual DataFile* file(const TableDef& def) = 0;

    // One transaction over the given files (each must be open for writing); it locks
    // those files and no other. Fails with RecordHeld when another station keeps the
    // files locked past `limit`, with FunctionNotSupported when a file cannot take part,
    // with TransactionRunning while this station's transaction has not ended: there is no
    // nesting, as an inner commit would be undone by an outer rollback after its caller
    // was told it succeeded. A statement still running past `limit` is interrupted
    // (RecordHeld), and the transaction can then only be rolled back.
    virtual Error begin(const std::vector<DataFile*>& files, std::chrono::milliseconds limit) = 0;
    virtual Error commit() = 0;  // on failure the transaction has been rolled back
    virtual Error rollback() = 0;
    virtual bool inTransaction() const = 0;

    // How long a single read or write waits for another station's lock.
    virtual void setLockWait(std::chrono::milliseconds wait) = 0;

    // Where this station keeps the drafts of its open forms: its own, never the shared
    // files. `stationFolder` is the user's own folder for them; a driver may keep them
    // elsewhere of the station's own.
    virtual std::unique_ptr<DraftStore> openDrafts(const std::string& stationFolder,
                                                   Error& error) = 0;

    // Copies `files` (each open) into `folder`, an existing folder, as one consistent set:
    // every copy holds the file as it was at one same moment, while other stations go on
    // saving (none is kept waiting longer than a copy of one file takes). Each copy is
    // checked whole before this answers; `out` lists them in the order given. On failure
    // (DiskFull, PathNotFound, FileDamaged for a copy that fails its check, ...) copies
    // already made may be left in `folder` for the caller to remove.
    virtual Error backup(const std::vector<DataFile*>& files, const std::string& folder,
                         std::vector<BackupFile>& out) = 0;

    // Marks this station as one using the files, under `name` ("host (pid 4711)"), for as
    // long as the database lives; a station that dies, however it dies, leaves no mark.
    virtual Error markInUse(const std::string& name) = 0;
    // The other stations that use the files now, by name, as far as the driver can tell.
    virtual std::vector<std::string> otherStations() = 0;
    // Puts the copies in `folder` (as backup() made them) back over `files`, none of them
    // open here, one after the other. Fails with FileAlreadyOpen when a file is open,
    // RecordHeld when another station holds one of them, and as backup() does otherwise;
    // files put back before a failure stay put back.
    virtual Error restore(const std::vector<DataFile*>& files, const std::string& folder) = 0;
};

// Files named without an extension get this one.
inline constexpr const char* kDefaultExtension = ".TPS";

std::unique_ptr<Database> openSqliteDatabase(const std::string& directory);

// Commits when asked; rolls back when it goes out of scope otherwise.
class Transaction {
public:
    Transaction(Database& db, const std::vector<DataFile*>& files,
                std::chrono::milliseconds limit = std::chrono::seconds(2))
        : m_db(db), m_error(db.begin(files, limit)) {}
    ~Transaction() {
        if (m_error.ok() && !m_done) m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const Error& beginError() const { return m_error; }
    bool active() const { return m_error.ok() && !m_done; }
    // Neither touches the database when begin failed: another transaction may be running.
    Error commit() {
        if (!active()) return m_error.ok() ? Error{FunctionNotSupported, "ended"} : m_error;
        m_done = true;
        return m_db.commit();
    }
    Error rollback() {
        if (!active()) return m_error.ok() ? Error{FunctionNotSupported, "ended"} : m_error;
        m_done = true;
        return m_db.rollback();
    }

private:
    Database& m_db;
    Error m_error;
    bool m_done = false;
};

}  // namespace vx::storage
