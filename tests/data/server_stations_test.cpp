// Stations as processes on the office's schema on a PostgreSQL server (the test run's
// own): numbers reserved at once, two saves of one record, a station killed inside a
// cascade, and the server restarted under a running station.

#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "data_fixture.h"
#include "platform/storage/storage_choice.h"
#include "support/contact_children.h"
#include "support/pg_test_server.h"

namespace vx::data::testing {
namespace {

using storage::Value;
using storage::pg::quoteIdentifier;

// The tests here run several station processes against one PostgreSQL schema and check by SQL what
// those processes left behind. The fixture writes a korvan.INI that names the schema. This process
// and each started station read that same file, so they meet in the same tables. A test steers its
// stations through the lines they print, files they wait for, or a row it keeps locked. Results
// are read over the schema's admin connection, apart from the code under test.
class ServerStations : public DataTest {
protected:
    void SetUp() override {
        // A skip leaves m_schema empty. TearDown still runs after it, and resetting empty pointers
        // does nothing.
        if (!vx::test::testServer().available) GTEST_SKIP() << vx::test::testServer().why;
        ASSERT_TRUE(m_dir.isValid());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_schema = std::make_unique<vx::test::TestSchema>(info->name());
        ASSERT_TRUE(m_schema->error().ok()) << m_schema->error().detail;
        const auto& s = m_schema->settings();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(path("korvan.INI")) << "[Storage]\nDriver=PostgreSQL\nHost=" << s.host
                                          << "\nPort=" << s.port << "\nDatabase=" << s.database
                                          << "\nSchema=" << s.schema << "\nUser=" << s.user << "\n";
        // Comes last because makeFiles needs the finished INI to find the server.
        DataTest::SetUp();
    }
    void TearDown() override {
        // The files go first, while the schema their tables live in still exists.
        m_files.reset();
        m_schema.reset();
    }
    std::unique_ptr<DataFiles> makeFiles() override {
        return std::make_unique<DataFiles>(
            storage::openChosenDatabase(dir(), storage::readStorageChoice(path("korvan.INI"))),
            m_errors);
    }
    // The command must be args[0]: the directory goes in behind it, so {"adds", "1000"} becomes
    // "adds DIR 1000". The caller owns the process, and QProcess kills one still running when it
    // is destroyed, so a test that stops at an ASSERT leaves no station behind.
    std::unique_ptr<QProcess> start(QStringList args) {
        auto p = std::make_unique<QProcess>();
        args.insert(1, QString::fromStdString(dir()));
        p->start(VX_STATION_TOOL, args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Waits up to about 10 seconds (200 times 50 ms). If no line comes, readLine gives an empty
    // one and the comparison fails, but the test goes on.
    static void waitForLine(QProcess& p, const QByteArray& line) {
        for (int i = 0; i < 200 && !p.canReadLine(); ++i) p.waitForReadyRead(50);
        EXPECT_EQ(p.readLine().trimmed(), line);
    }
    // One number from the server, asked on the test's own connection.
    std::int64_t ask(const std::string& sql, std::vector<Value> params = {}) {
        storage::pg::Result rows;
        auto e = m_schema->admin().run(sql, params, rows);
        // Only a lost connection earns a second run; an SQL error is reported as it is.
        if (!e.ok() && m_schema->admin().lost() && m_schema->admin().reconnect().ok())
            e = m_schema->admin().run(sql, params, rows);  // the server was restarted
        EXPECT_TRUE(e.ok()) << e.detail;
        // -1 marks a failed query or no row, a value no count can have. The first column must be a
        // non-null integer, as stoll throws on the empty text PQgetvalue gives for NULL.
        return e.ok() && PQntuples(rows.get()) ? std::stoll(PQgetvalue(rows.get(), 0, 0)) : -1;
    }
    // Both parts are quoted because PostgreSQL folds unquoted names to lower case and would not
    // find "Contacts".
    std::string table(const char* label) const {
        return quoteIdentifier(m_schema->settings().schema) + "." + quoteIdentifier(label);
    }
    void addChildren(std::int64_t pid, int n) { test::addChildren(*m_files, pid, n); }

    std::unique_ptr<vx::test::TestSchema> m_schema;
};

TEST_F(ServerStations, EightStationsReserveAThousandNumbersEachWithoutADuplicate) {
    constexpr int kStations = 8, kAdds = 1000;
    m_files->contacts().rm.open();
    addContact(1, "first");  // the file exists before the stations race to it
    m_files->contacts().rm.close();
    std::vector<std::unique_ptr<QProcess>> stations;
    // All are started before the first is waited for; otherwise they would run one after another
    // and never compete.
    for (int i = 0; i < kStations; ++i) stations.push_back(start({"adds", QString::number(kAdds)}));
    int added = 0, failed = 0;
    for (auto& p : stations) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QByteArray out = p->readAllStandardOutput();
        int a = -1, f = -1;
        // Messages may come before the totals, so the scan starts at the last "added: ". Without
        // one, lastIndexOf gives -1, max makes it 0, and sscanf fails to match both numbers.
        ASSERT_EQ(std::sscanf(out.constData() + std::max(0, int(out.lastIndexOf("added: "))),
                              "added: %d failed: %d", &a, &f),
                  2)
            << out.constData();
        added += a;
        failed += f;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(added, kStations * kAdds);
    EXPECT_EQ(ask("SELECT count(*) FROM " + table("Contacts")), 1 + kStations * kAdds);
    EXPECT_EQ(ask("SELECT count(DISTINCT \"PID\") FROM " + table("Contacts")),
              1 + kStations * kAdds);
    // Rows, distinct numbers and the highest number are all 8001 (the first contact plus 8 times
    // 1000), so numbering from 1 left no gap.
    EXPECT_EQ(ask("SELECT max(\"PID\") FROM " + table("Contacts")), 1 + kStations * kAdds);
}

TEST_F(ServerStations, TheSecondToSaveOneContactIsToldItWasNotUpdated) {
    m_files->contacts().rm.open();
    addContact(7, "Acme");
    m_files->contacts().rm.close();
    const QString goA = QString::fromStdString(path("go-a")),
                  goB = QString::fromStdString(path("go-b"));
    auto a = start({"update", "7", "First Ltd", goA});
    auto b = start({"update", "7", "Second Inc", goB});
    // Both stations must have read the contact before either go file appears; otherwise the second
    // could read the first one's save and there would be no conflict.
    waitForLine(*a, "read");
    waitForLine(*b, "read");
    QFile(goA).open(QIODevice::WriteOnly);
    ASSERT_TRUE(a->waitForFinished(20000));
    EXPECT_EQ(a->readAllStandardOutput().trimmed(), "company: First Ltd");
    QFile(goB).open(QIODevice::WriteOnly);
    ASSERT_TRUE(b->waitForFinished(20000));
    // The refused station prints the first one's company, so its buffer was brought to the stored
    // version.
    EXPECT_EQ(b->readAllStandardOutput().trimmed(),
              "message: Record Was Not Updated\ncompany: First Ltd");
}

// A contact's new number goes to its issues and work in one server transaction. The
// station is stopped inside it (its rewrite of a work record waits for a row the test
// holds) and killed there: the server undoes all of it.
TEST_F(ServerStations, ACascadeKilledHalfwayLeavesNothingPartial) {
    constexpr int kChildren = 20;
    m_files->contacts().rm.open();
    addContact(1, "Acme");
    addChildren(1, kChildren);
    m_files->contacts().rm.close();
    auto& admin = m_schema->admin();
    // The row lock taken below lasts as long as this transaction, so it stays open until the
    // station is dead.
    ASSERT_TRUE(admin.exec("BEGIN").ok());
    // Only the work row with the highest position is locked; the other 19 stay free for the
    // station to rewrite before it stops.
    std::string lastWork =
        "SELECT \"_pos\" FROM " + table("Work") + " ORDER BY \"_pos\" DESC LIMIT 1 FOR UPDATE";
    ASSERT_TRUE(admin.exec(lastWork).ok());

    vx::test::TestSchema watcher("watch");  // a connection of its own to look with
    ASSERT_TRUE(watcher.error().ok());
    auto station = start({"renumber", "1", "2"});
    bool waiting = false;
    for (int i = 0; i < 300 && !waiting; ++i) {
        storage::pg::Result rows;
        ASSERT_TRUE(watcher.admin()
                        .run("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                             "AND wait_event_type = 'Lock' AND query LIKE $1",
                             {Value{std::string("UPDATE %")}}, rows)
                        .ok());
        waiting = std::string(PQgetvalue(rows.get(), 0, 0)) != "0";
        if (!waiting) QThread::msleep(5);
    }
    // Killing before the station waits on the lock could miss the transaction, and the checks
    // below would then prove nothing.
    ASSERT_TRUE(waiting) << "the station never reached the held row";
    ::kill(pid_t(station->processId()), SIGKILL);
    station->waitForFinished(10000);
    // Frees the row, so the dead station's server process stops waiting for it and can notice that
    // its client is gone.
    ASSERT_TRUE(admin.exec("ROLLBACK").ok());
    // The server ends the killed station's session and undoes its transaction.
    for (int i = 0;
         i < 200 && ask("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                        "AND backend_type = 'client backend' AND state <> 'idle'") > 0;
         ++i)
        QThread::msleep(10);
    EXPECT_EQ(ask("SELECT count(*) FROM " + table("Contacts") + " WHERE \"PID\" = 1"), 1);
    EXPECT_EQ(ask("SELECT count(*) FROM " + table("Contacts") + " WHERE \"PID\" = 2"), 0);
    // CONPID is text in Issue, hence '1', while Work keeps the number as an integer.
    EXPECT_EQ(ask("SELECT count(*) FROM " + table("Issue") + " WHERE \"CONPID\" = '1'"), kChildren);
    EXPECT_EQ(ask("SELECT count(*) FROM " + table("Work") + " WHERE \"PID\" = 1"), kChildren);
}

// The server restarted while a station adds contacts: it says so, goes on once the server
// is back, and every contact it said it saved is there.
TEST_F(ServerStations, AStationOutlivesARestartOfTheServer) {
    m_files->contacts().rm.open();
    addContact(1, "first");
    m_files->contacts().rm.close();
    // 80 adds at least 40 ms apart take 3.2 seconds or more, which leaves adds still to come when
    // the restart begins.
    auto station = start({"keepadding", "80", "40"});
    QByteArray out;
    // Counts over all the output so far, since one read may end in the middle of a line.
    while (out.count("number: ") < 10 && station->waitForReadyRead(10000))
        out += station->readAll();
    ASSERT_GE(out.count("number: "), 10) << out.constData();
    QProcess restart;
    // The script gets the folder of the VX_PG_ENV file: section drops the last part, so /a/b/env
    // gives /a/b.
    restart.start(
        VX_PG_SERVER_SCRIPT,
        {"restart",
         QString::fromStdString(std::string(std::getenv("VX_PG_ENV"))).section('/', 0, -2)});
    ASSERT_TRUE(restart.waitForFinished(60000));
    ASSERT_EQ(restart.exitCode(), 0) << restart.readAllStandardError().constData();
    ASSERT_TRUE(station->waitForFinished(120000));
    out += station->readAll();
    std::set<long long> saved;
    for (const auto& line : out.split('\n'))
        if (line.startsWith("number: ")) saved.insert(line.mid(8).toLongLong());
    EXPECT_NE(out.indexOf("message: "), -1) << "the station never said the server was gone\n"
                                            << out.constData();
    // Half of the 80 is enough, because adds that fail while the server is down are not repeated.
    EXPECT_GE(saved.size(), 40u) << out.constData();  // it went on after the restart
    // Looks up each number the station reported, so a save announced but lost in the restart shows
    // as 0. The restart cut the admin connection too; ask reconnects it.
    for (long long pid : saved)
        EXPECT_EQ(ask("SELECT count(*) FROM " + table("Contacts") + " WHERE \"PID\" = $1",
                      {Value{std::int64_t(pid)}}),
                  1)
            << pid;
}

}  // namespace
}  // namespace vx::data::testing
