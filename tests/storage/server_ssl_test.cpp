// SSLMode reaches libpq as it is written: against a server with a certificate "require"
// connects over SSL and "verify-full" checks the certificate; against a server without
// SSL "require" is refused, naming the setting. The run's TLS server listens on 127.0.0.1
// (libpq uses no SSL on a Unix socket); without openssl the test skips, saying why.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/storage/pg_database.h"
#include "platform/storage/storage_choice.h"
#include "support/pg_test_server.h"

namespace vx::storage::testing {
namespace {

const test::TestServer& tlsServer() {
    static const test::TestServer server = test::readTestServer("VX_PG_TLS_ENV");
    return server;
}

// Whether a connection with `settings` is over SSL ("" when it failed: the cause).
std::string sslOf(const pg::ServerSettings& settings, Error& e) {
    pg::Connection c;
    e = c.connect(settings);
    if (!e.ok()) return "";
    pg::Result rows;
    e = c.run("SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()", {}, rows);
    return e.ok() ? PQgetvalue(rows.get(), 0, 0) : "";
}

TEST(ServerSsl, TheModeIsHonouredAsWritten) {
    const auto& server = tlsServer();
    if (!server.available) GTEST_SKIP() << server.why;
    pg::ServerSettings tcp = server.settings;
    tcp.host = server.tcp;

    Error e;
    tcp.sslmode = "require";
    EXPECT_EQ(sslOf(tcp, e), "true") << e.detail;
    tcp.sslmode = "disable";
    EXPECT_EQ(sslOf(tcp, e), "false") << e.detail;
    // verify-full checks the certificate: refused without the authority, connected with it.
    tcp.sslmode = "verify-full";
    ::setenv("PGSSLROOTCERT", (server.datadir + "/../none.crt").c_str(), 1);
    EXPECT_EQ(sslOf(tcp, e), "");
    EXPECT_EQ(e.code, DiskError);
    EXPECT_NE(e.detail.find("SSLMode=verify-full"), std::string::npos) << e.detail;
    ::setenv("PGSSLROOTCERT", (server.datadir + "/../server.crt").c_str(), 1);
    EXPECT_EQ(sslOf(tcp, e), "true") << e.detail;
    ::unsetenv("PGSSLROOTCERT");
    // Not a mode libpq knows: refused, naming it.
    tcp.sslmode = "always";
    EXPECT_EQ(sslOf(tcp, e), "");
    EXPECT_NE(e.detail.find("always"), std::string::npos) << e.detail;

    // The same server with SSL off: "require" is refused, saying which setting asked for it.
    pg::Connection admin;
    ASSERT_TRUE(admin.connect(server.settings).ok());
    ASSERT_TRUE(admin.exec("ALTER SYSTEM SET ssl = off").ok());
    ASSERT_TRUE(admin.exec("SELECT pg_reload_conf()").ok());
    struct Restore {
        pg::Connection& admin;
        ~Restore() {
            admin.exec("ALTER SYSTEM RESET ssl");
            admin.exec("SELECT pg_reload_conf()");
        }
    } restore{admin};
    tcp.sslmode = "prefer";
    for (int i = 0; i < 100 && sslOf(tcp, e) != "false"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(sslOf(tcp, e), "false") << e.detail;
    tcp.sslmode = "require";
    tcp.schema = "public";
    auto db = openPostgresDatabase(tcp, e);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(e.code, DiskError);
    EXPECT_NE(e.detail.find("SSL"), std::string::npos) << e.detail;
    EXPECT_NE(e.detail.find("SSLMode=require"), std::string::npos) << e.detail;
    EXPECT_NE(e.detail.find("127.0.0.1"), std::string::npos) << e.detail;
}

}  // namespace
}  // namespace vx::storage::testing
