// What only the server driver has to show: that it orders keys exactly as the files do,
// that its failures to connect say where and why, and that stations reserve numbers on
// it without collisions.

#include <sys/stat.h>

#include <QProcess>
#include <fstream>
#include <thread>

#include "platform/storage/pg_database.h"
#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

class ServerDriver : public DriverTest {
protected:
    ServerDriver() : DriverTest(Driver::Postgres) {}
};

std::vector<std::string> namesInOrder(DataFile* f, int key) {
    std::vector<std::string> out;
    EXPECT_TRUE(f->setOrder(key).ok());
    Record r;
    while (f->next(r).ok()) out.push_back(r.text(1) + "#" + std::to_string(r.integer(0)));
    return out;
}

// Names that differ in case, accents and blanks, and texts with quotes and SQL in them,
// through both drivers: every key order, a locate and a lookup give the same records.
TEST_F(ServerDriver, KeysOrderAsTheFilesDo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto files = openSqliteDatabase(dir.path().toStdString());
    DataFile* local = files->file(m_def);
    ASSERT_TRUE(local->create().ok());
    ASSERT_TRUE(local->open(OpenMode::ReadWriteShared).ok());
    createAndOpen();
    const std::vector<std::string> names = {"anna",  "Anna", "ánna",   "Ånna",    "an na", " anna",
                                            "ANNA",  "Zoë",  "zoe",    "Émile",   "emile", "eMile",
                                            "ß",     "SS",   "o'Neil", "a''); x", "z",     "",
                                            "Ann a", "anna", "ÁNNA",   "éMILE"};
    std::int64_t pid = 1;
    for (const auto& n : names) {
        for (DataFile* f : {local, m_file}) {
            Record r = person(pid, n, pid % 3 ? "Oslo" : "oSLO", pid % 4, "", n);
            ASSERT_TRUE(f->add(r).ok()) << n;
        }
        ++pid;
    }
    for (int key = -1; key < int(m_def.keys.size()); ++key)
        EXPECT_EQ(namesInOrder(m_file, key), namesInOrder(local, key)) << "key " << key;

    for (const char* at : {"ANN", "anna", "Á", "é", "o'n", "zz"}) {
        Error e;
        ViewSpec viewSpec;
        viewSpec.key = 1;
        auto a = m_file->view(viewSpec, e);
        auto b = local->view(viewSpec, e);
        ASSERT_TRUE(a && b);
        std::vector<Record> pa, pb;
        ASSERT_TRUE(a->seek(person(0, at), 1, 3, pa).ok());
        ASSERT_TRUE(b->seek(person(0, at), 1, 3, pb).ok());
        ASSERT_EQ(pa.size(), pb.size()) << at;
        for (size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i].values, pb[i].values) << at;
        Record ga, gb;
        EXPECT_EQ(m_file->get(1, person(0, at), ga).code, local->get(1, person(0, at), gb).code);
        if (ga.position) {
            EXPECT_EQ(ga.values, gb.values) << at;
        }
    }
    // A filter's texts are values, never SQL.
    ViewSpec viewSpec;
    viewSpec.key = 0;
    viewSpec.filter = "ppl:name = 'a''''); x'";
    Error e;
    auto v = m_file->view(viewSpec, e);
    ASSERT_TRUE(v) << e.detail;
    std::vector<Record> page;
    ASSERT_TRUE(v->first(10, page).ok());
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].text(5), "a''); x");
}

TEST_F(ServerDriver, ConnectFailuresNameTheServerAndTheCause) {
    auto settings = m_schema->settings();
    Error e;
    settings.schema = "no_such_office";
    EXPECT_EQ(openPostgresDatabase(settings, e), nullptr);
    EXPECT_EQ(e.code, PathNotFound);
    EXPECT_NE(e.detail.find("no_such_office"), std::string::npos) << e.detail;
    EXPECT_NE(e.detail.find(settings.host), std::string::npos) << e.detail;

    settings = m_schema->settings();
    settings.password = "not the password";
    EXPECT_EQ(openPostgresDatabase(settings, e), nullptr);
    EXPECT_EQ(e.code, AccessDenied);
    EXPECT_NE(e.detail.find("password"), std::string::npos) << e.detail;

    settings = m_schema->settings();
    settings.host = "/nonexistent-socket-folder";
    EXPECT_EQ(openPostgresDatabase(settings, e), nullptr);
    EXPECT_EQ(e.code, DiskError);
    EXPECT_NE(e.detail.find("/nonexistent-socket-folder"), std::string::npos) << e.detail;
}

// A server that wants a password libpq does not find: the station's prompt is asked, up
// to three times, and a cancel or a third refusal ends every open with the cause.
TEST_F(ServerDriver, APasswordIsAskedWhenTheServerWantsOneAndNoneIsFound) {
    const std::string passfile = std::getenv("PGPASSFILE");
    std::string password;
    {
        std::ifstream in(passfile);
        std::string line;
        std::getline(in, line);
        password = line.substr(line.rfind(':') + 1);
    }
    ASSERT_FALSE(password.empty());
    ::setenv("PGPASSFILE", (m_dir.path().toStdString() + "/none").c_str(), 1);
    ::unsetenv("PGPASSWORD");
    struct Restore {
        std::string file;
        ~Restore() { ::setenv("PGPASSFILE", file.c_str(), 1); }
    } restore{passfile};

    std::vector<int> attempts;
    std::vector<std::string> servers;
    auto answering = [&](std::vector<std::string> answers) {
        return [&, answers](const std::string& server, int attempt, std::string& out) {
            attempts.push_back(attempt);
            servers.push_back(server);
            if (size_t(attempt) > answers.size() || answers[size_t(attempt) - 1] == "<cancel>")
                return false;
            out = answers[size_t(attempt) - 1];
            return true;
        };
    };
    Error e;
    // Without a prompt the login is refused.
    EXPECT_EQ(openPostgresDatabase(m_schema->settings(), e), nullptr);
    EXPECT_EQ(e.code, AccessDenied);

    // Twice wrong, then right: connected, and a file opens on it.
    auto db = openPostgresDatabase(m_schema->settings(), e, answering({"no", "nope", password}));
    ASSERT_TRUE(db) << e.detail;
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(servers.front().find(m_schema->settings().host), std::string::npos);
    EXPECT_EQ(servers.front().find(password), std::string::npos);
    DataFile* f = db->file(m_def);
    ASSERT_TRUE(f->create().ok());
    ASSERT_TRUE(f->open(OpenMode::ReadWriteShared).ok());
    db.reset();

    // Three times wrong: the server's refusal, and no fourth question at the next open.
    attempts.clear();
    auto refused = std::make_unique<pg::PgDatabase>(m_schema->settings());
    refused->setPasswordPrompt(answering({"a", "b", "c", password}));
    e = refused->connect();
    EXPECT_EQ(e.code, AccessDenied);
    EXPECT_NE(e.detail.find("password authentication failed"), std::string::npos) << e.detail;
    EXPECT_EQ(refused->file(m_def)->open(OpenMode::ReadWriteShared).code, AccessDenied);
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3}));

    // Cancelled: every open answers that no password was given, and nothing more is asked.
    attempts.clear();
    auto cancelled = std::make_unique<pg::PgDatabase>(m_schema->settings());
    cancelled->setPasswordPrompt(answering({"<cancel>"}));
    EXPECT_EQ(cancelled->connect().code, AccessDenied);
    e = cancelled->file(m_def)->open(OpenMode::ReadWriteShared);
    EXPECT_EQ(e.code, AccessDenied);
    EXPECT_NE(e.detail.find("no password"), std::string::npos) << e.detail;
    EXPECT_EQ(attempts, (std::vector<int>{1}));

    // A password libpq finds is used, and nobody is asked.
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    attempts.clear();
    EXPECT_TRUE(openPostgresDatabase(m_schema->settings(), e, answering({})));
    EXPECT_TRUE(attempts.empty());
}

TEST_F(ServerDriver, ATableOfANewerLayoutOrAnotherShapeIsRefused) {
    createAndOpen();
    m_file->close();
    const std::string schema = pg::quoteIdentifier(m_schema->settings().schema);
    ASSERT_TRUE(
        m_schema->admin().exec("UPDATE " + schema + ".\"_vx_files\" SET version = 99").ok());
    const Error newer = m_file->open(OpenMode::ReadWriteShared);
    EXPECT_EQ(newer.code, NewerVersion);
    EXPECT_NE(newer.detail.find("layout version 99, this program knows up to " +
                                std::to_string(m_def.schemaVersion)),
              std::string::npos)
        << newer.detail;
    ASSERT_TRUE(m_schema->admin().exec("UPDATE " + schema + ".\"_vx_files\" SET version = 1").ok());
    ASSERT_TRUE(
        m_schema->admin().exec("ALTER TABLE " + schema + ".\"People\" DROP COLUMN \"CITY\"").ok());
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, NotADataFile);
    EXPECT_FALSE(m_file->isOpen());
    TableDef other = m_def;
    other.label = "Others";
    EXPECT_EQ(m_db->file(other)->open(OpenMode::ReadWriteShared).code, FileNotFound);
}

// A table of the first layout, made as a tool of that time made it (keys on the plain
// columns, no folds): opened only for reading it is refused, saying why; opened for
// writing it is brought up to this layout, its records kept at their positions, and then
// orders and finds as a file of the same records does.
TEST_F(ServerDriver, ATableOfTheFirstLayoutIsUpgradedWhenOpenedForWriting) {
    auto& admin = m_schema->admin();
    const std::string schema = pg::quoteIdentifier(m_schema->settings().schema);
    const std::string table = schema + ".\"People\"";
    for (const std::string& sql : {
             "CREATE TABLE " + schema +
                 ".\"_vx_files\" (label text PRIMARY KEY, version integer NOT NULL)",
             "INSERT INTO " + schema + ".\"_vx_files\" VALUES ('People', 1)",
             "CREATE TABLE " + table +
                 " (\"_pos\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, \"_version\" "
                 "bigint NOT NULL DEFAULT 0, \"PID\" bigint NOT NULL DEFAULT 0, \"NAME\" text NOT "
                 "NULL DEFAULT '', \"CITY\" text NOT NULL DEFAULT '', \"RCDATE\" bigint NOT NULL "
                 "DEFAULT 0, \"CAT\" text NOT NULL DEFAULT '', \"MEMO\" text NOT NULL DEFAULT '')",
             "CREATE UNIQUE INDEX \"People_KeyPID\" ON " + table +
                 " (\"PID\") WHERE (\"PID\" <> 0)",
             "CREATE INDEX \"People_KeyName\" ON " + table + " (\"NAME\", \"_pos\")",
             "CREATE INDEX \"People_KeyCityDate\" ON " + table +
                 " (\"CITY\", \"RCDATE\", \"_pos\") WHERE (\"CITY\" <> '' OR \"RCDATE\" <> 0)",
             "CREATE INDEX \"People_KeyNameDesc\" ON " + table +
                 " (\"NAME\" DESC, \"PID\", \"_pos\")",
             "CREATE UNIQUE INDEX \"People_KeyCat\" ON " + table +
                 " (\"CAT\") WHERE (\"CAT\" <> '')",
         })
        ASSERT_TRUE(admin.exec(sql).ok()) << sql;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto files = openSqliteDatabase(dir.path().toStdString());
    DataFile* local = files->file(m_def);
    ASSERT_TRUE(local->create().ok());
    ASSERT_TRUE(local->open(OpenMode::ReadWriteShared).ok());
    const std::vector<Record> people = {person(7, "anna", "Oslo", 3, "Gold", "first"),
                                        person(3, "Bob", "oslo", 2),
                                        person(9, "ánna", "Bergen", 1, "", "it's"),
                                        person(4, "ANNA", "", 0, "silver"),
                                        person(5, "bob", "OSLO", 2),
                                        person(6, "Émile", "bergen", 0)};
    std::vector<Position> positions;
    for (const Record& p : people) {
        pg::Result rows;
        ASSERT_TRUE(admin
                        .run("INSERT INTO " + table +
                                 " (\"_version\", \"PID\", \"NAME\", \"CITY\", \"RCDATE\", "
                                 "\"CAT\", \"MEMO\") VALUES (1, $1, $2, $3, $4, $5, $6) "
                                 "RETURNING \"_pos\"",
                             p.values, rows)
                        .ok());
        positions.push_back(std::stoll(PQgetvalue(rows.get(), 0, 0)));
        Record copy = p;
        ASSERT_TRUE(local->add(copy).ok());
    }

    const Error readOnly = m_file->open(OpenMode::ReadOnlyShared);
    EXPECT_EQ(readOnly.code, NotADataFile);
    EXPECT_NE(readOnly.detail.find("layout version 1"), std::string::npos) << readOnly.detail;
    ASSERT_FALSE(m_file->isOpen());

    const Error opened = m_file->open(OpenMode::ReadWriteShared);
    ASSERT_TRUE(opened.ok()) << opened.describe();
    pg::Result rows;
    ASSERT_TRUE(admin.run("SELECT version FROM " + schema + ".\"_vx_files\"", {}, rows).ok());
    EXPECT_EQ(PQgetvalue(rows.get(), 0, 0), std::to_string(m_def.schemaVersion));
    for (size_t i = 0; i < people.size(); ++i) {
        Record back;
        ASSERT_TRUE(m_file->reget(positions[i], back).ok()) << i;
        EXPECT_EQ(back.values, people[i].values) << i;
    }
    for (int key = -1; key < int(m_def.keys.size()); ++key)
        EXPECT_EQ(namesInOrder(m_file, key), namesInOrder(local, key)) << "key " << key;
    Record found;
    ASSERT_TRUE(m_file->get(4, person(0, "", "", 0, "GOLD"), found).ok());
    EXPECT_EQ(found.position, positions[0]);
    // Folded now: a category equal but for case is a duplicate, as in the files.
    Record same = person(8, "x", "", 0, "SILVER");
    EXPECT_EQ(m_file->add(same).code, CreatesDuplicateKey);

    // Another station opens it as it is now, for reading too.
    auto other = station();
    EXPECT_TRUE(other->file(m_def)->open(OpenMode::ReadOnlyShared).ok());
}

// A table of the version before a column's: opened for writing it gains the column, empty
// in every record, with the key over it, and keeps its records.
TEST_F(ServerDriver, ATableOfTheVersionBeforeGainsThatVersionsColumns) {
    TableDef later = m_def;
    later.schemaVersion = m_def.schemaVersion + 1;
    later.columns.push_back(
        {"SEEN", ColumnType::Integer, 0, false, Search::None, later.schemaVersion});
    later.keys.push_back({"ppl:KeySeen", {{6, false}}, false, true});
    auto seen = [](Record r, std::int64_t day) {
        r.values.push_back(day);
        return r;
    };
    std::vector<Record> people = {seen(person(1, "Ann", "Oslo"), 5), seen(person(2, "Bo"), 6)};
    {
        auto first = station();
        DataFile* f = first->file(later);
        ASSERT_TRUE(f->create().ok());
        ASSERT_TRUE(f->open(OpenMode::ReadWriteShared).ok());
        for (Record& r : people) ASSERT_TRUE(f->add(r).ok());
    }
    // As a station of the version before left it.
    const std::string schema = pg::quoteIdentifier(m_schema->settings().schema);
    ASSERT_TRUE(
        m_schema->admin().exec("ALTER TABLE " + schema + ".\"People\" DROP COLUMN \"SEEN\"").ok());
    ASSERT_TRUE(m_schema->admin()
                    .exec("UPDATE " + schema +
                          ".\"_vx_files\" SET version = " + std::to_string(m_def.schemaVersion))
                    .ok());

    auto next = station();
    DataFile* f = next->file(later);
    EXPECT_EQ(f->open(OpenMode::ReadOnlyShared).code, NotADataFile);
    const Error opened = f->open(OpenMode::ReadWriteShared);
    ASSERT_TRUE(opened.ok()) << opened.describe();
    for (const Record& r : people) {
        Record back;
        ASSERT_TRUE(f->reget(r.position, back).ok());
        Record expected = r;
        expected.values.back() = std::int64_t(0);
        EXPECT_EQ(back.values, expected.values);
    }
    Record third = seen(person(3, "Cy"), 7);
    ASSERT_TRUE(f->add(third).ok());
    Error e;
    ViewSpec bySeen;
    bySeen.key = int(later.keys.size()) - 1;
    auto v = f->view(bySeen, e);
    ASSERT_TRUE(v) << e.detail;
    std::vector<Record> page;
    ASSERT_TRUE(v->first(10, page).ok());
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].position, third.position);
}

// A statement that runs on past the limit by itself, not only one begun after it, is
// stopped by the server.
TEST_F(ServerDriver, AStatementThatOutrunsTheLimitIsStopped) {
    createAndOpen();
    auto& db = static_cast<pg::PgDatabase&>(*m_db);
    Transaction tx(*m_db, {m_file}, std::chrono::milliseconds(300));
    ASSERT_TRUE(tx.beginError().ok());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(db.run("SELECT pg_sleep(5)").code, RecordHeld);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(tx.commit().code, RecordHeld);
    EXPECT_FALSE(m_db->inTransaction());
}

// Stations that find a file missing at once all make it: one does, the others are told
// it exists (and then open it), never a failure of the server's own.
TEST_F(ServerDriver, StationsMakingOneFileAtOnceGetItOnce) {
    constexpr int kStations = 8;
    std::vector<std::unique_ptr<Database>> stations;
    for (int i = 0; i < kStations; ++i) stations.push_back(station());
    std::vector<Error> made(kStations);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStations; ++i)
        threads.emplace_back(
            [&, i] { made[size_t(i)] = stations[size_t(i)]->file(m_def)->create(); });
    for (auto& t : threads) t.join();
    int ok = 0;
    for (const auto& e : made) {
        if (e.ok())
            ++ok;
        else
            EXPECT_EQ(e.code, FileExists) << e.describe();
    }
    EXPECT_EQ(ok, 1);
    for (auto& s : stations) EXPECT_TRUE(s->file(m_def)->open(OpenMode::ReadWriteShared).ok());
}

// Stations in use are seen by the others while their sessions live; the backups are the
// server's own, and the station is told so.
TEST_F(ServerDriver, StationsInUseAreSeenAndBackupsAreTheServers) {
    auto other = station();
    ASSERT_TRUE(m_db->markInUse("desk one (pid 1)").ok());
    ASSERT_TRUE(other->markInUse("desk two (pid 2)").ok());
    EXPECT_EQ(m_db->otherStations(), std::vector<std::string>{"desk two (pid 2)"});
    other.reset();
    for (int i = 0; i < 100 && !m_db->otherStations().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(m_db->otherStations().empty());
    std::vector<BackupFile> copies;
    const Error e = m_db->backup({m_file}, m_dir.path().toStdString(), copies);
    EXPECT_EQ(e.code, FunctionNotSupported);
    EXPECT_NE(e.detail.find("pg_dump"), std::string::npos);
    Error d;
    auto drafts = m_db->openDrafts(m_dir.path().toStdString(), d);
    EXPECT_TRUE(drafts) << d.detail;
}

// The role the packaging script makes works its own schema and nothing else.
TEST_F(ServerDriver, TheOfficeRoleHasRightsOnItsSchemaOnly) {
    const std::string schema = m_schema->settings().schema + "_office",
                      role = m_schema->settings().schema + "_clerk";
    QProcess script;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("PGHOST", QString::fromStdString(m_schema->settings().host));
    env.insert("PGPORT", QString::fromStdString(m_schema->settings().port));
    env.insert("PGUSER", QString::fromStdString(m_schema->settings().user));
    env.insert("PGDATABASE", QString::fromStdString(m_schema->settings().database));
    env.insert("PATH",
               QString::fromStdString(vx::test::testServer().bindir) + ":" + env.value("PATH"));
    script.setProcessEnvironment(env);
    script.setStandardInputFile(QProcess::nullDevice());
    script.start(VX_OFFICE_SCHEMA_SCRIPT,
                 {QString::fromStdString(schema), QString::fromStdString(role)});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().constData();
    auto& admin = m_schema->admin();
    // A password of the test's own, in a password file as a station keeps it.
    ASSERT_TRUE(
        admin.exec("ALTER ROLE " + pg::quoteIdentifier(role) + " PASSWORD 'clerk-test'").ok());
    const std::string passfile = m_dir.path().toStdString() + "/clerk.pgpass";
    std::ofstream(passfile) << "*:*:*:" << role << ":clerk-test\n"
                            << "*:*:*:" << m_schema->settings().user << ":"
                            << "\n";
    ::chmod(passfile.c_str(), 0600);
    const std::string previous = std::getenv("PGPASSFILE");
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    auto settings = m_schema->settings();
    settings.schema = schema;
    settings.user = role;
    Error e;
    auto db = openPostgresDatabase(settings, e);
    ::setenv("PGPASSFILE", previous.c_str(), 1);
    ASSERT_TRUE(db) << e.detail;
    DataFile* f = db->file(m_def);
    ASSERT_TRUE(f->create().ok());
    ASSERT_TRUE(f->open(OpenMode::ReadWriteShared).ok());
    Record r = person(1, "Ann");
    EXPECT_TRUE(f->add(r).ok());
    // Another office's schema (the test's) is closed to it, and so is public.
    settings.schema = m_schema->settings().schema;
    auto other = std::make_unique<pg::PgDatabase>(settings);
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    e = other->connect();
    ::setenv("PGPASSFILE", previous.c_str(), 1);
    ASSERT_TRUE(e.ok()) << e.detail;
    EXPECT_EQ(other->file(m_def)->create().code, AccessDenied);
    EXPECT_EQ(other->exec("CREATE TABLE public.x (a int)").code, AccessDenied);
    db.reset();
    other.reset();
    admin.exec("DROP SCHEMA " + pg::quoteIdentifier(schema) + " CASCADE");
    admin.exec("DROP OWNED BY " + pg::quoteIdentifier(role));
    admin.exec("DROP ROLE " + pg::quoteIdentifier(role));
}

}  // namespace
}  // namespace vx::storage::testing
