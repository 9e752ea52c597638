/*
 * Keeps one libpq connection, runs statements on it singly or in pipelined groups, and turns
 * server failures into the driver's codes. connect stores the settings and open uses them, which
 * lets reconnect repeat the attempt without being given them again. run and runMany both get their
 * statement name from prepared, which fills m_prepared on first use of an SQL text. Failures of
 * statements pass through failure, which leaves the SQLSTATE in m_lastState; each run, runMany or
 * exec clears it first.
 */
#include "pg_connection.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vx::storage::pg {

std::string ServerSettings::describe() const {
    std::string s = "server " + (host.empty() ? std::string("(default)") : host);
    if (!port.empty()) s += " port " + port;
    if (!database.empty()) s += ", database " + database;
    return s;
}

std::int64_t cellInt(const char* text) {
    std::int64_t v = 0;
    // from_chars stops at the first character that is no digit and leaves v alone when it fails:
    // "12 x" gives 12, while an empty text or a number too large for 64 bits gives 0. The text
    // must not be null.
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}

std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
        // early.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// States not listed end as DriverError. failure also passes in states of its own: "08006" comes
// out as DiskError, "XX000" as DriverError.
int mapState(const std::string& state) {
    if (state == "55P03" || state == "57014" || state == "40P01" || state == "40001")
        return RecordHeld;  // lock wait or statement past the limit, deadlock
    if (state == "23505") return CreatesDuplicateKey;
    if (state == "23514" || state == "22001") return FieldTooLong;
    if (state == "42P01" || state == "3F000") return FileNotFound;
    if (state == "42P07") return FileExists;
    if (state == "42501") return AccessDenied;
    if (state == "53100") return DiskFull;
    if (state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return DiskError;  // the server or the way to it failed
    if (state == "XX001" || state == "XX002") return FileDamaged;
    return DriverError;
}

void wipe(std::string& secret) {
    // Writes through a volatile pointer must be carried out even though the string is dropped
    // next. clear() has to follow the loop, whose bound is size().
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
    secret.shrink_to_fit();
}

Connection::~Connection() {
    if (m_conn) PQfinish(m_conn);
    wipe(m_settings.password);
}

Error Connection::connect(const ServerSettings& settings) {
    wipe(m_settings.password);
    m_settings = settings;
    return open();
}

Error Connection::open() {
    if (m_conn) PQfinish(m_conn);
    // Prepared statements belong to the server session that just ended; a name kept here would be
    // unknown to the new one.
    m_prepared.clear();
    std::vector<const char*> keys, values;
    // An empty setting is left out, so libpq falls back to its environment variables or defaults.
    // The arrays hold bare pointers into m_settings, which must stay unchanged until the connect
    // call returns.
    auto add = [&](const char* k, const std::string& v) {
        if (v.empty()) return;
        keys.push_back(k);
        values.push_back(v.c_str());
    };
    add("host", m_settings.host);
    add("port", m_settings.port);
    add("dbname", m_settings.database);
    add("user", m_settings.user);
    add("sslmode", m_settings.sslmode);
    add("password", m_settings.password);
    keys.push_back("application_name");
    values.push_back("vendrix");
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // libpq finds the end of both arrays by this null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_needsPassword = m_passwordRefused = false;
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!m_conn) return Error{DiskError, m_settings.describe() + ": out of memory"};
    if (PQstatus(m_conn) != CONNECTION_OK) {
        std::string why = PQerrorMessage(m_conn);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        const bool refused = why.find("password") != std::string::npos ||
                             why.find("authentication") != std::string::npos;
        // Both answers, like the message above, are taken before PQfinish frees the connection.
        // Needing a password means that none was at hand; refused means that one was sent and
        // turned down, so the two are never both true.
        m_needsPassword = PQconnectionNeedsPassword(m_conn);
        m_passwordRefused = refused && !m_needsPassword && PQconnectionUsedPassword(m_conn);
        // libpq's message names the SSL it could not have; the setting that asked for it
        // is the station's SSLMode.
        if (!m_settings.sslmode.empty() &&
            (why.find("SSL") != std::string::npos || why.find("ssl") != std::string::npos ||
             why.find("certificate") != std::string::npos))
            why += " (SSLMode=" + m_settings.sslmode + " in [Storage])";
        PQfinish(m_conn);
        // Left null, so lost() answers true and later statements report "not connected" instead of
        // using a freed connection.
        m_conn = nullptr;
        return Error{refused ? AccessDenied : DiskError, m_settings.describe() + ": " + why};
    }
    // The server's notices (what a DROP ... CASCADE took with it) are for a console, not
    // for a station's error output.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    return {};
}

Error Connection::reconnect() { return open(); }

Error Connection::failure(const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    // Without a result, or with one that carries no SQLSTATE, the state is made up from the
    // connection: "08006" when it is lost, otherwise "XX000".
    m_lastState = state ? state : (lost() ? "08006" : "XX000");
    std::string msg = r ? PQresultErrorMessage(r) : "";
    if (msg.empty() && m_conn) msg = PQerrorMessage(m_conn);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return Error{mapState(m_lastState), msg};
}

Error Connection::exec(const std::string& sql) {
    m_lastState.clear();
    if (!m_conn) return Error{DiskError, m_settings.describe() + ": not connected"};
    Result r(PQexec(m_conn, sql.c_str()));
    const auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return {};
    return failure(r.get());
}

Error Connection::prepared(const std::string& sql, const std::string*& name) {
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        // Names count up with the map: "s1", "s2" and so on. Entries are removed only all
        // together, in open, so a name is not given twice in a session. A statement that failed to
        // prepare is not stored and is tried again at the next call.
        std::string made = "s" + std::to_string(m_prepared.size() + 1);
        Result p(PQprepare(m_conn, made.c_str(), sql.c_str(), 0, nullptr));
        if (!p || PQresultStatus(p.get()) != PGRES_COMMAND_OK) return failure(p.get());
        it = m_prepared.emplace(sql, std::move(made)).first;
    }
    // Points into the map; std::map does not move its entries on insertion, so it holds until open
    // clears them.
    name = &it->second;
    return {};
}

namespace {
// The parameters as the texts libpq sends; `ptrs` points into `texts` and `params`.
void bindTexts(const std::vector<Value>& params, std::vector<std::string>& texts,
               std::vector<const char*>& ptrs) {
    // Sized in full before any pointer is taken, since growing later could move the strings. For
    // the values 42 and "AB", ptrs[0] points at "42" in texts and ptrs[1] straight into params, so
    // both must outlive the send.
    texts.resize(params.size());
    ptrs.resize(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
            texts[i] = std::to_string(*n);
            ptrs[i] = texts[i].c_str();
        } else {
            ptrs[i] = std::get<std::string>(params[i]).c_str();
        }
    }
}
}  // namespace

Error Connection::run(const std::string& sql, const std::vector<Value>& params, Result& rows) {
    m_lastState.clear();
    if (!m_conn) return Error{DiskError, m_settings.describe() + ": not connected"};
    const std::string* name = nullptr;
    if (Error e = prepared(sql, name); !e.ok()) return e;
    std::vector<std::string> texts;
    std::vector<const char*> ptrs;
    bindTexts(params, texts, ptrs);
    // The last 0 asks for results as text, the form cellInt reads. The null lengths and formats
    // mean that parameters are null-terminated texts.
    rows.reset(PQexecPrepared(m_conn, name->c_str(), int(params.size()), ptrs.data(), nullptr,
                              nullptr, 0));
    const auto st = rows ? PQresultStatus(rows.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return {};
    Error e = failure(rows.get());
    rows.reset();
    return e;
}

Error Connection::runMany(const std::string& sql, const std::vector<std::vector<Value>>& params,
                          std::vector<Result>& rows) {
    m_lastState.clear();
    rows.clear();
    // Sized up front so that rows[i] belongs to params[i]; entries stay null for statements that
    // failed or did not run.
    rows.resize(params.size());
    if (!m_conn) return Error{DiskError, m_settings.describe() + ": not connected"};
    const std::string* name = nullptr;
    // Has to come before pipeline mode, in which libpq refuses the blocking PQprepare.
    if (Error e = prepared(sql, name); !e.ok()) return e;
    // A group's answers (a few dozen bytes each) stay well within the socket's buffer, so
    // the server never waits on this side while this side is still sending.
    constexpr size_t kGroup = 256;
    if (PQenterPipelineMode(m_conn) != 1) return failure(nullptr);
    Error error;
    std::vector<std::string> texts;
    std::vector<const char*> ptrs;
    // 600 entries go as 0-255, 256-511 and 512-599. The sync after each group also ends the
    // implicit transaction, so without a BEGIN by the caller the groups before a failed one stay
    // committed.
    for (size_t from = 0; from < params.size() && error.ok(); from += kGroup) {
        const size_t to = std::min(params.size(), from + kGroup);
        size_t sent = from;
        for (; sent < to; ++sent) {
            // texts and ptrs can be reused for each statement because libpq copies the parameters
            // into its own buffer while sending.
            bindTexts(params[sent], texts, ptrs);
            if (PQsendQueryPrepared(m_conn, name->c_str(), int(ptrs.size()), ptrs.data(), nullptr,
                                    nullptr, 0) != 1)
                break;
        }
        // Sent even when the loop broke off early: the sync flushes what was queued and marks
        // where the server resumes after a failed statement.
        const bool synced = PQpipelineSync(m_conn) == 1;
        if (sent < to || !synced) error = failure(nullptr);
        // Every answer is read, up to the group's end, also after a failure: the
        // statements after a failed one answer that they were not run.
        bool gone = false;
        for (size_t i = from; i < sent && !gone; ++i) {
            Result r(PQgetResult(m_conn));
            if (!r) {
                if (error.ok()) error = failure(nullptr);
                gone = true;
                break;
            }
            const auto st = PQresultStatus(r.get());
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                rows[i] = std::move(r);
            else if (error.ok())
                error = failure(r.get());
            // Each statement's answer ends with a null result.
            while (PGresult* more = PQgetResult(m_conn)) PQclear(more);
        }
        // The sync has an answer of its own, which must be read before the next group is sent or
        // pipeline mode is left. A null result with the connection alive is just a separator and
        // is passed over; with the connection lost, the loop ends, as no sync answer will come.
        while (synced && !gone) {
            Result r(PQgetResult(m_conn));
            if (!r && lost()) break;
            if (r && PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
        }
    }
    // Back to normal mode, without which the PQexec and PQexecPrepared of later calls would fail.
    PQexitPipelineMode(m_conn);
    return error;
}

}  // namespace vx::storage::pg
