#include "pg_database.h"

#include <cstdio>

#include "pg_file.h"

namespace vx::storage::pg {

PgDatabase::PgDatabase(ServerSettings settings)
    : m_settings(std::move(settings)), m_schema(quoteIdentifier(m_settings.schema)) {}

PgDatabase::~PgDatabase() {
    if (m_inTransaction) m_conn.exec("ROLLBACK");
    m_files.clear();
}

Error PgDatabase::ensureConnected() {
    if (m_refused) return *m_refused;
    if (m_connected && !m_conn.lost()) return {};
    return connect();
}

Error PgDatabase::connect() {
    m_connected = false;
    if (m_refused) return *m_refused;
    // A password the user gave stays with the connection, which connects with it again.
    if (Error e = m_conn.hasPassword() ? m_conn.reconnect() : m_conn.connect(m_settings); !e.ok()) {
        if (!m_prompt || !m_conn.needsPassword()) return e;
        // The user is asked; the answer goes to the connection only, which keeps it for
        // connecting again after a restart of the server and wipes it at its end.
        for (int attempt = 1;; ++attempt) {
            ServerSettings withPassword = m_settings;
            if (!m_prompt(m_settings.describe(), attempt, withPassword.password)) {
                wipe(withPassword.password);
                // Not asked again at every open: the station ends as on a file it cannot open.
                m_refused = Error{AccessDenied, m_settings.describe() + ": no password was given"};
                return *m_refused;
            }
            e = m_conn.connect(withPassword);
            wipe(withPassword.password);
            if (e.ok()) break;
            if (!m_conn.passwordRefused() || attempt == kPasswordAttempts) {
                if (m_conn.passwordRefused()) m_refused = e;
                return e;
            }
        }
    }
    Result rows;
    Error e = m_conn.run("SELECT 1 FROM pg_namespace WHERE nspname = $1",
                         {Value{settings().schema}}, rows);
    if (!e.ok()) return Error{e.code, settings().describe() + ": " + e.detail};
    if (PQntuples(rows.get()) == 0)
        return Error{PathNotFound,
                     settings().describe() + ": no schema " + settings().schema + " on the server"};
    e = sessionLimits();
    m_connected = e.ok();
    return e;
}

Error PgDatabase::sessionLimits() {
    // Single reads and writes wait for another station's lock as long as the lock wait.
    Error e = m_conn.exec("SET lock_timeout = " + std::to_string(m_lockWait.count()));
    // A station marked as in use stays marked on a new session.
    if (e.ok() && !m_stationName.empty())
        e = m_conn.run("SELECT set_config('application_name', $1, false)", {Value{m_stationName}});
    // And the open files' changes are told on it again (a session's LISTENs end with it).
    for (const std::string& channel : m_listening)
        if (e.ok()) e = m_conn.exec("LISTEN " + quoteIdentifier(channel));
    return e;
}

void PgDatabase::setLockWait(std::chrono::milliseconds wait) {
    m_lockWait = wait;
    if (!m_inTransaction) sessionLimits();
}

DataFile* PgDatabase::file(const TableDef& def) {
    auto& slot = m_files[def.label];
    if (!slot) slot = std::make_unique<PgFile>(*this, def);
    return slot.get();
}

Error PgDatabase::inTx(Error e) {
    if (!e.ok() && m_inTransaction && !m_txLost) m_txLost = e;
    return e;
}

Error PgDatabase::run(const std::string& sql, const std::vector<Value>& params, Result& rows) {
    if (m_inTransaction) {
        if (m_txLost) return *m_txLost;
        if (std::chrono::steady_clock::now() >= m_deadline)
            return inTx(Error{RecordHeld, "the transaction ran past its limit"});
        return inTx(m_conn.run(sql, params, rows));
    }
    Error e = m_conn.run(sql, params, rows);
    if (!e.ok() && m_conn.lost()) {
        // The server went away and may be back: outside a transaction nothing was half
        // done, so the statement is tried once more on a new connection.
        if (m_conn.reconnect().ok() && sessionLimits().ok()) return m_conn.run(sql, params, rows);
        return Error{e.code, settings().describe() + ": " + e.detail};
    }
    return e;
}

Error PgDatabase::runMany(const std::string& sql, const std::vector<std::vector<Value>>& params,
                          std::vector<Result>& rows) {
    if (m_inTransaction) {
        if (m_txLost) return *m_txLost;
        if (std::chrono::steady_clock::now() >= m_deadline)
            return inTx(Error{RecordHeld, "the transaction ran past its limit"});
        return inTx(m_conn.runMany(sql, params, rows));
    }
    return m_conn.runMany(sql, params, rows);
}

Error PgDatabase::tell(const std::string& channel) {
    if (m_inTransaction) {
        if (m_txLost) return *m_txLost;
        m_toTell.insert(channel);
        return {};
    }
    return run("SELECT pg_notify($1, '')", {Value{channel}});
}

Error PgDatabase::exec(const std::string& sql) {
    if (m_inTransaction) {
        if (m_txLost) return *m_txLost;
        return inTx(m_conn.exec(sql));
    }
    return m_conn.exec(sql);
}

Error PgDatabase::begin(const std::vector<DataFile*>& files, std::chrono::milliseconds limit) {
    if (m_inTransaction) return Error{TransactionRunning, {}};
    std::string tables;
    for (DataFile* f : files) {
        auto* pf = dynamic_cast<PgFile*>(f);
        if (!pf || &pf->database() != this)
            return Error{FunctionNotSupported, "not this database's"};
        if (!pf->isOpen() || pf->mode() != OpenMode::ReadWriteShared)
            return Error{FunctionNotSupported, pf->def().label + " is not open for writing"};
        tables += (tables.empty() ? "" : ", ") + pf->qualifiedTable();
    }
    if (m_conn.lost()) {
        Error e = m_conn.reconnect();
        if (!e.ok()) return e;
        sessionLimits();
    }
    const std::string ms = std::to_string(std::max<std::int64_t>(1, limit.count()));
    Error e = m_conn.exec("BEGIN");
    if (e.ok()) e = m_conn.exec("SET LOCAL lock_timeout = " + ms);
    if (e.ok()) e = m_conn.exec("SET LOCAL statement_timeout = " + ms);
    if (e.ok() && !tables.empty())
        e = m_conn.exec("LOCK TABLE " + tables + " IN SHARE ROW EXCLUSIVE MODE");
    if (!e.ok()) {
        m_conn.exec("ROLLBACK");
        return e;
    }
    m_inTransaction = true;
    m_txLost.reset();
    m_toTell.clear();
    m_deadline = std::chrono::steady_clock::now() + limit;
    for (auto& [label, f] : m_files) f->transactionBegan();
    return {};
}

Error PgDatabase::commit() {
    if (!m_inTransaction) return Error{FunctionNotSupported, "no transaction"};
    m_inTransaction = false;
    if (m_txLost) {
        m_conn.exec("ROLLBACK");
        Error cause = *m_txLost;
        m_txLost.reset();
        return cause;
    }
    // The notifications go out with the commit, as the server sends them.
    Error e;
    for (const std::string& channel : m_toTell)
        if (e.ok()) e = m_conn.run("SELECT pg_notify($1, '')", {Value{channel}});
    m_toTell.clear();
    if (!e.ok()) {
        m_conn.exec("ROLLBACK");
        return e;
    }
    // A COMMIT the server refuses has rolled the transaction back.
    e = m_conn.exec("COMMIT");
    if (!e.ok() && !m_conn.lost()) m_conn.exec("ROLLBACK");
    return e;
}

Error PgDatabase::rollback() {
    if (!m_inTransaction) return Error{FunctionNotSupported, "no transaction"};
    m_inTransaction = false;
    m_txLost.reset();
    m_toTell.clear();
    return m_conn.exec("ROLLBACK");
}

std::unique_ptr<DraftStore> PgDatabase::openDrafts(const std::string& stationFolder, Error& error) {
    return openSqliteDraftStore(stationFolder + "/drafts.db", error);
}

Error PgDatabase::backup(const std::vector<DataFile*>&, const std::string&,
                         std::vector<BackupFile>&) {
    return Error{FunctionNotSupported, "the office's data is on " + settings().describe() +
                                           ": its backups are the server's (pg_dump)"};
}

Error PgDatabase::restore(const std::vector<DataFile*>&, const std::string&) {
    return Error{FunctionNotSupported, "the office's data is on " + settings().describe() +
                                           ": it is restored with the server's tools (pg_restore)"};
}

namespace {
// "vx:<schema's hash>:" leads the application name of every station of the office: the
// server keeps 63 bytes of it, so the schema goes in as a short hash (FNV-1a, the same in
// every build) and the station's name has the rest.
std::string stationTag(const std::string& schema) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : schema) h = (h ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", h);
    return std::string("vx:") + hex + ":";
}
}  // namespace

Error PgDatabase::markInUse(const std::string& name) {
    if (Error e = ensureConnected(); !e.ok()) return e;
    m_stationName = stationTag(m_settings.schema) + name;
    return run("SELECT set_config('application_name', $1, false)", {Value{m_stationName}});
}

std::vector<std::string> PgDatabase::otherStations() {
    std::vector<std::string> out;
    Result rows;
    const std::string tag = stationTag(m_settings.schema);
    if (!ensureConnected().ok() ||
        !run("SELECT application_name FROM pg_stat_activity WHERE datname = current_database() "
             "AND starts_with(application_name, $1) AND pid <> pg_backend_pid()",
             {Value{tag}}, rows)
             .ok())
        return out;
    for (int r = 0; r < PQntuples(rows.get()); ++r)
        out.push_back(std::string(PQgetvalue(rows.get(), r, 0)).substr(tag.size()));
    return out;
}

std::string PgDatabase::channelOf(const std::string& label) const {
    // The office's tag and the label: names from the dictionary, in the server's 63 bytes.
    return stationTag(m_settings.schema) + label;
}

Error PgDatabase::listen(const std::string& channel, bool on) {
    if (on)
        m_listening.insert(channel);
    else
        m_listening.erase(channel);
    m_notified.erase(channel);
    if (Error e = ensureConnected(); !e.ok()) return e;
    return exec((on ? "LISTEN " : "UNLISTEN ") + quoteIdentifier(channel));
}

bool PgDatabase::notified(const std::string& channel) {
    PGconn* conn = m_conn.get();
    if (!conn || m_conn.lost()) return false;
    // What the server sent meanwhile, read without waiting; the notifications libpq kept
    // while other statements ran come out too.
    PQconsumeInput(conn);
    const int self = PQbackendPID(conn);
    while (PGnotify* n = PQnotifies(conn)) {
        if (n->be_pid != self) m_notified.insert(n->relname);
        PQfreemem(n);
    }
    return m_notified.erase(channel) > 0;
}

}  // namespace vx::storage::pg

namespace vx::storage {
std::unique_ptr<Database> openPostgresDatabase(const pg::ServerSettings& settings, Error& error,
                                               pg::PasswordPrompt prompt) {
    auto db = std::make_unique<pg::PgDatabase>(settings);
    db->setPasswordPrompt(std::move(prompt));
    error = db->connect();
    if (!error.ok()) return nullptr;
    return db;
}
}  // namespace vx::storage
