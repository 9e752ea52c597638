#pragma once
// One station's connection to the database server, through libpq only. Every value goes
// to the server as a parameter of a statement prepared once per connection; no value is
// ever part of the SQL text. Identifiers come from the dictionary and are quoted here.

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "error_codes.h"
#include "record.h"

namespace vx::storage::pg {

// Where the office's data lives on a server. No password: libpq finds it in ~/.pgpass,
// PGPASSFILE or PGPASSWORD (or a prompt's answer kept in memory, given as `password`).
struct ServerSettings {
    std::string host;  // a host name, or the folder of a Unix socket
    std::string port;
    std::string database;
    std::string schema;  // one schema per office
    std::string user;
    std::string sslmode;   // libpq's sslmode; empty leaves libpq's default
    std::string password;  // only ever from a prompt, never from a setting

    std::string describe() const;  // "server /tmp/x port 5432, database vendrix"
};

// Asked for the password when the server wants one and libpq found none: `server` names
// it, `attempt` counts from 1 (a second is after a refused one). Answers false when the
// user gave none (cancelled). The answer is kept in memory only, for this connection.
using PasswordPrompt =
    std::function<bool(const std::string& server, int attempt, std::string& password)>;
inline constexpr int kPasswordAttempts = 3;

// Overwrites a secret's bytes before it is let go (the compiler may not drop the writes).
void wipe(std::string& secret);

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string quoteIdentifier(const std::string& name);
// A cell the server sent as text, read as the integer it holds (0 for none).
std::int64_t cellInt(const char* text);

class Connection {
public:
    ~Connection();
    // Connects; the error names the server and the cause.
    Error connect(const ServerSettings& settings);
    PGconn* get() const { return m_conn; }
    const ServerSettings& settings() const { return m_settings; }

    // Runs `sql` (with $1.. placeholders) with `params`, prepared once and kept. `rows`
    // receives the result of a statement that returns rows.
    Error run(const std::string& sql, const std::vector<Value>& params, Result& rows);
    Error run(const std::string& sql, const std::vector<Value>& params = {}) {
        Result r;
        return run(sql, params, r);
    }
    // Runs `sql` once per entry of `params` without waiting for each answer in turn
    // (libpq's pipeline mode), in groups whose answers the socket holds while the next
    // group is sent; `rows[i]` receives the i-th result. Stops at the first failure and
    // answers it: the statements after it are not run.
    Error runMany(const std::string& sql, const std::vector<std::vector<Value>>& params,
                  std::vector<Result>& rows);
    // A statement without parameters, not prepared (BEGIN, SET, DDL).
    Error exec(const std::string& sql);

    // Whether the last connect failed for a password: none was found (needsPassword) or
    // the one given was refused (passwordRefused).
    bool needsPassword() const { return m_needsPassword; }
    bool passwordRefused() const { return m_passwordRefused; }
    // Whether it connects with a password the user gave (a prompt's).
    bool hasPassword() const { return !m_settings.password.empty(); }
    // Whether the last failure lost the connection (the server went away).
    bool lost() const { return m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK; }
    // Connects again after the server came back; prepared statements are made again.
    Error reconnect();
    // SQLSTATE of the last failure ("" when none).
    const std::string& lastState() const { return m_lastState; }

private:
    Error failure(const PGresult* r);
    Error prepared(const std::string& sql, const std::string*& name);
    Error open();

    PGconn* m_conn = nullptr;
    ServerSettings m_settings;
    std::map<std::string, std::string> m_prepared;  // SQL text: statement name
    std::string m_lastState;
    bool m_needsPassword = false, m_passwordRefused = false;
};

// The driver's code for a server failure (SQLSTATE).
int mapState(const std::string& state);

}  // namespace vx::storage::pg
