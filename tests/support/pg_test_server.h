#pragma once
// The PostgreSQL server the test run starts for itself (tests/support/pg_test_server.sh,
// a CTest fixture): where it listens, and a schema of a test's own on it.

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <string>

#include "platform/storage/pg_connection.h"

namespace vx::test {

struct TestServer {
    bool available = false;
    std::string why;  // why there is none
    storage::pg::ServerSettings settings;
    std::string bindir, datadir;
    std::string tcp;  // the TLS server's TCP address (settings.host is its socket)
};

// From the file a fixture wrote (the variable `envVar` names it).
inline TestServer readTestServer(const char* envVar) {
    {
        TestServer s;
        const char* path = std::getenv(envVar);
        if (!path) {
            s.why = "no test server: run the test through ctest, which starts one";
            return s;
        }
        std::ifstream in(path);
        if (!in) {
            s.why = std::string("no test server: ") + path + " is missing (did it start?)";
            return s;
        }
        std::map<std::string, std::string> kv;
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
        }
        if (kv.count("skip")) {
            s.why = kv["skip"];
            return s;
        }
        s.settings.host = kv["host"];
        s.settings.port = kv["port"];
        s.settings.user = kv["user"];
        s.settings.database = kv["database"];
        s.bindir = kv["bindir"];
        s.datadir = kv["datadir"];
        s.tcp = kv["tcp"];
        // The password comes from the run's password file, as a station's comes from its own.
        ::setenv("PGPASSFILE", kv["passfile"].c_str(), 1);
        s.available = true;
        return s;
    }
}

// Read once from the file the fixture wrote (VX_PG_ENV names it).
inline const TestServer& testServer() {
    static const TestServer server = readTestServer("VX_PG_ENV");
    return server;
}

// A schema of its own for one test (tests run in parallel on one server), dropped with
// everything in it at the end.
class TestSchema {
public:
    explicit TestSchema(const std::string& hint) {
        static std::atomic<int> counter{0};
        m_settings = testServer().settings;
        std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_";
        for (char c : hint)
            if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < 60)
                name += char(std::tolower(c));
        m_settings.schema = name;
        m_error = m_admin.connect(m_settings);
        if (m_error.ok())
            m_error = m_admin.exec("CREATE SCHEMA " + storage::pg::quoteIdentifier(name));
    }
    ~TestSchema() {
        if (m_admin.lost()) m_admin.reconnect();  // the server may have been restarted
        if (m_admin.get())
            m_admin.exec("DROP SCHEMA IF EXISTS " +
                         storage::pg::quoteIdentifier(m_settings.schema) + " CASCADE");
    }
    const storage::Error& error() const { return m_error; }
    const storage::pg::ServerSettings& settings() const { return m_settings; }
    storage::pg::Connection& admin() { return m_admin; }

private:
    storage::pg::ServerSettings m_settings;
    storage::pg::Connection m_admin;
    storage::Error m_error;
};

}  // namespace vx::test
