#pragma once
// The server driver: the office's seven data files as seven tables of one schema of a
// PostgreSQL database, reached through libpq. Its meaning is the SQLite driver's:
//  - positions are an identity column (_pos), never given out again; versions (_version)
//    detect another station's rewrite;
//  - a key is an index (a partial one for a key that leaves out empty values); a text
//    key component is ordered by its fold, kept in a hidden column _fold_<NAME> in the
//    byte order of the "C" collation, so that the server orders exactly as the files do;
//    equal key values keep the order of insertion (_pos);
//  - a transaction over several files is one server transaction that takes the files'
//    write locks (SHARE ROW EXCLUSIVE: others read on, no other station writes) at its
//    start, waiting no longer than its limit (lock_timeout, statement_timeout); past the
//    limit it answers RecordHeld. Reserving a number (the highest, plus one, added) inside
//    one therefore cannot collide with another station's;
//  - reads page by the last key shown; no cursor is held on the server between calls.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "database.h"
#include "pg_connection.h"

namespace vx::storage::pg {

class PgFile;

class PgDatabase : public Database {
public:
    explicit PgDatabase(ServerSettings settings);
    ~PgDatabase() override;

    // Connects and checks that the office's schema is there. A failure is kept: opening
    // a file tries once more, and answers it if the server is still not there.
    Error connect();
    // Asked for the password when the server wants one that libpq did not find (at most
    // kPasswordAttempts times); without one, such a server refuses the login.
    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    // Every open answers `why` (the settings that chose this database cannot be followed).
    void refuse(Error why) { m_refused = std::move(why); }
    // Connected (again, if the last attempt failed); the cause when not.
    Error ensureConnected();

    DataFile* file(const TableDef& def) override;
    Error begin(const std::vector<DataFile*>& files, std::chrono::milliseconds limit) override;
    Error commit() override;
    Error rollback() override;
    bool inTransaction() const override { return m_inTransaction; }
    void setLockWait(std::chrono::milliseconds wait) override;
    // The drafts are the station's own: kept in its folder as with the files.
    std::unique_ptr<DraftStore> openDrafts(const std::string& stationFolder, Error& error) override;
    // The server's data is backed up and restored by the server's own tools (pg_dump,
    // pg_restore): FunctionNotSupported, saying so.
    Error backup(const std::vector<DataFile*>& files, const std::string& folder,
                 std::vector<BackupFile>& out) override;
    Error restore(const std::vector<DataFile*>& files, const std::string& folder) override;
    // A station in use is a session whose application name carries the office's schema and
    // the station's name; the server forgets it when the session ends, however it ends.
    Error markInUse(const std::string& name) override;
    std::vector<std::string> otherStations() override;

    // For the driver's own parts: one statement, with this station's rules around it
    // (the transaction's deadline, a transaction the server has ended, a lost connection
    // made again outside a transaction).
    Error run(const std::string& sql, const std::vector<Value>& params, Result& rows);
    Error run(const std::string& sql, const std::vector<Value>& params = {}) {
        Result r;
        return run(sql, params, r);
    }
    // One statement run for each entry of `params` at once (Connection::runMany), with the
    // rules of run().
    Error runMany(const std::string& sql, const std::vector<std::vector<Value>>& params,
                  std::vector<Result>& rows);
    Error exec(const std::string& sql);
    // Tells the stations listening on `channel` of a write: at once, or inside a
    // transaction once at its commit however many writes it holds (never for a rollback).
    Error tell(const std::string& channel);
    const std::string& schema() const { return m_schema; }  // quoted
    // The notification channel of a file of this office: the same name on every station
    // and every build, short enough for the server's identifiers.
    std::string channelOf(const std::string& label) const;
    // LISTEN (or UNLISTEN) on `channel`.
    Error listen(const std::string& channel, bool on);
    // Whether another session has notified `channel` since this was last asked; reads
    // what the server sent without waiting, keeping what it sent for the other channels.
    bool notified(const std::string& channel);
    const ServerSettings& settings() const { return m_settings; }
    std::chrono::milliseconds recoverWait() const { return m_recoverWait; }
    void setRecoverWait(std::chrono::milliseconds wait) { m_recoverWait = wait; }

private:
    Error sessionLimits();
    // Notes a failure inside a transaction: the server ends it, so what follows fails too.
    Error inTx(Error e);

    ServerSettings m_settings;  // never with a password: a prompt's stays in m_conn's
    Connection m_conn;
    PasswordPrompt m_prompt;
    std::string m_schema;
    std::map<std::string, std::unique_ptr<PgFile>> m_files;
    std::chrono::milliseconds m_lockWait{2000};
    std::chrono::milliseconds m_recoverWait{10000};
    std::chrono::steady_clock::time_point m_deadline;
    bool m_inTransaction = false;
    std::optional<Error> m_txLost;
    std::optional<Error> m_refused;
    bool m_connected = false;
    std::set<std::string> m_notified;   // channels notified by others, not yet asked for
    std::set<std::string> m_listening;  // the channels of the open files
    std::set<std::string> m_toTell;     // the channels the running transaction wrote to
    std::string m_stationName;  // the application name markInUse() gave the session  // why the
                                // server ended the running transaction
};

}  // namespace vx::storage::pg

namespace vx::storage {
// The office's database on a server; nullptr and `error` (naming the server and the
// cause) when it cannot be reached, the password is refused or the schema is missing.
std::unique_ptr<Database> openPostgresDatabase(const pg::ServerSettings& settings, Error& error,
                                               pg::PasswordPrompt prompt = {});
}  // namespace vx::storage
