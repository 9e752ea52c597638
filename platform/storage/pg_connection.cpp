#include "pg_connection.h"

#include <charconv>

namespace vx::storage::pg {

std::string ServerSettings::describe() const {
    std::string s = "server " + (host.empty() ? std::string("(default)") : host);
    if (!port.empty()) s += " port " + port;
    if (!database.empty()) s += ", database " + database;
    return s;
}

std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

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
    m_prepared.clear();
    std::vector<const char*> keys, values;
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
        m_needsPassword = PQconnectionNeedsPassword(m_conn);
        m_passwordRefused = refused && !m_needsPassword && PQconnectionUsedPassword(m_conn);
        // libpq's message names the SSL it could not have; the setting that asked for it
        // is the station's SSLMode.
        if (!m_settings.sslmode.empty() &&
            (why.find("SSL") != std::string::npos || why.find("ssl") != std::string::npos ||
             why.find("certificate") != std::string::npos))
            why += " (SSLMode=" + m_settings.sslmode + " in [Storage])";
        PQfinish(m_conn);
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

Error Connection::run(const std::string& sql, const std::vector<Value>& params, Result& rows) {
    m_lastState.clear();
    if (!m_conn) return Error{DiskError, m_settings.describe() + ": not connected"};
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        std::string name = "s" + std::to_string(m_prepared.size() + 1);
        Result p(PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr));
        if (!p || PQresultStatus(p.get()) != PGRES_COMMAND_OK) return failure(p.get());
        it = m_prepared.emplace(sql, std::move(name)).first;
    }
    std::vector<std::string> texts(params.size());
    std::vector<const char*> ptrs(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
            texts[i] = std::to_string(*n);
            ptrs[i] = texts[i].c_str();
        } else {
            ptrs[i] = std::get<std::string>(params[i]).c_str();
        }
    }
    rows.reset(PQexecPrepared(m_conn, it->second.c_str(), int(params.size()), ptrs.data(), nullptr,
                              nullptr, 0));
    const auto st = rows ? PQresultStatus(rows.get()) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return {};
    Error e = failure(rows.get());
    rows.reset();
    return e;
}

}  // namespace vx::storage::pg
