// Moving an office: the files into a schema and back, checked, the files untouched; a
// target that holds data refused.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "data/dictionary.h"
#include "migrate/office_copy.h"
#include "platform/storage/pg_database.h"
#include "support/pg_test_server.h"

namespace vx::migrate {
namespace {

using storage::Record;
using storage::Value;

// The definitions keep the order of data::allFiles(). That order matters to the round trip test,
// which reads result.tables by position and expects the contacts' count at 0 and the issues' count
// at 3.
std::vector<storage::TableDef> everyTable() {
    std::vector<storage::TableDef> t;
    for (const auto* f : data::allFiles()) t.push_back(f->table);
    return t;
}

// A record of the layout with every column empty, then the given values.
Record blank(const storage::TableDef& def) {
    Record r;
    // One value per column, in layout order, is what lets the callers write
    // r.values[columnIndex(...)]. A column that is not Text gets the integer 0, so the value has
    // the kind its column expects.
    for (const auto& c : def.columns)
        r.values.push_back(c.type == storage::ColumnType::Text ? Value{std::string()}
                                                               : Value{std::int64_t(0)});
    return r;
}

// Sorting by name makes the digest independent of the order in which the system lists the folder.
// Names are hashed along with contents, so a renamed, added or removed file shows up as well as a
// changed one. Subfolders are not entered.
QByteArray folderDigest(const QString& dir) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const auto& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(dir + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        h.addData(name.toUtf8());
        h.addData(f.readAll());
    }
    return h.result();
}

// SetUp gives a test its own source folder and its own schema, with the settings file for the
// migrate tool beside the data. A skip or a failed ASSERT in SetUp keeps the test body from
// running, so the bodies can count on the schema and the 1499 contacts being there.
class Migrate : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vx::test::testServer().available) GTEST_SKIP() << vx::test::testServer().why;
        ASSERT_TRUE(m_files.isValid() && m_back.isValid());
        m_schema = std::make_unique<vx::test::TestSchema>("migrate");
        ASSERT_TRUE(m_schema->error().ok()) << m_schema->error().detail;
        const auto& s = m_schema->settings();
        m_ini = m_files.path() + "/server.INI";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before another process reads it. It lies in the source folder and so counts
        // in folderDigest, which the tests take only after SetUp.
        std::ofstream(m_ini.toStdString())
            << "[Storage]\nDriver=PostgreSQL\nHost=" << s.host << "\nPort=" << s.port
            << "\nDatabase=" << s.database << "\nSchema=" << s.schema << "\nUser=" << s.user
            << "\n";
        // An office of a few contacts (texts of every kind, a memo) and their issues; the
        // other files do not exist yet.
        auto db = storage::openSqliteDatabase(m_files.path().toStdString());
        const auto& contacts = data::contactsDef().table;
        const auto& issues = data::issueDef().table;
        auto* c = db->file(contacts);
        auto* i = db->file(issues);
        for (auto* f : {c, i}) {
            ASSERT_TRUE(f->create().ok());
            ASSERT_TRUE(f->open(storage::OpenMode::ReadWriteShared).ok());
        }
        const int pid = contacts.columnIndex("PID"), company = contacts.columnIndex("COMPANY"),
                  memo = contacts.columnIndex("MEMO");
        const int conpid = issues.columnIndex("CONPID"), num = issues.columnIndex("NUM");
        // The indexes are checked before the casts to size_t below, where a negative one would
        // turn into a huge position.
        ASSERT_GE(pid, 0);
        ASSERT_GE(company, 0);
        ASSERT_GE(memo, 0);
        ASSERT_GE(conpid, 0);
        ASSERT_GE(num, 0);
        // The names cover letters outside ASCII, an apostrophe, an empty text, and a pair that
        // differs only in case.
        const char* names[] = {"Acme", "Åsa Øvrebø AB", "o'Neil & Sons", "", "ÉLAN", "élan"};
        // Contact 15, for example, gets names[3], the empty one, a memo of two lines because 15
        // divides by 5, and issue 5 with CONPID "15" because it divides by 3. The loop leaves 1500
        // contacts and 500 issues.
        for (int n = 1; n <= 1500; ++n) {
            Record r = blank(contacts);
            r.values[size_t(pid)] = std::int64_t(n);
            r.values[size_t(company)] = std::string(names[n % 6]);
            r.values[size_t(memo)] =
                n % 5 ? std::string() : "line one\nline two " + std::to_string(n);
            ASSERT_TRUE(c->add(r).ok());
            if (n % 3 == 0) {
                Record is = blank(issues);
                is.values[size_t(conpid)] = std::to_string(n);
                is.values[size_t(num)] = std::int64_t(n / 3);
                ASSERT_TRUE(i->add(is).ok());
            }
        }
        // A record deleted leaves a gap in the positions, which the copy need not keep.
        Record gone;
        // Only a contact is removed, so the tests expect 1499 contacts and still 500 issues.
        ASSERT_TRUE(c->reget(10, gone).ok());
        ASSERT_TRUE(c->remove(gone).ok());
    }

    QTemporaryDir m_files, m_back;
    QString m_ini;
    std::unique_ptr<vx::test::TestSchema> m_schema;
};

TEST_F(Migrate, FilesToTheServerAndBackAreTheSameAndTheFilesUntouched) {
    const QByteArray before = folderDigest(m_files.path());
    QProcess p;
    p.start(VX_MIGRATE, {"to-server", m_files.path(), m_ini});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Reading the output empties the process's buffer, so it is kept in a variable for the checks
    // that follow.
    const QByteArray out = p.readAllStandardOutput();
    ASSERT_EQ(p.exitCode(), 0) << out.constData() << p.readAllStandardError().constData();
    EXPECT_TRUE(out.contains("Contacts: 1499 records")) << out.constData();  // the progress line
    EXPECT_TRUE(out.contains("copied and checked"));
    EXPECT_EQ(folderDigest(m_files.path()), before);

    // Back into files, through the library, and the same checksums on every side.
    storage::Error e;
    auto server = storage::openPostgresDatabase(m_schema->settings(), e);
    ASSERT_TRUE(server) << e.detail;
    auto back = storage::openSqliteDatabase(m_back.path().toStdString());
    const auto result = copyOffice(*server, *back, everyTable(), nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.tables.size(), data::allFiles().size());
    auto original = storage::openSqliteDatabase(m_files.path().toStdString());
    for (const auto& t : result.tables) {
        SCOPED_TRACE(t.label);
        const auto& def = data::findFile(t.label)->table;
        storage::DataFile* f = original->file(def);
        // SetUp created only the contacts and issues files. For the rest the open reports
        // FileNotFound, and the copy must have counted 0 records.
        if (f->open(storage::OpenMode::ReadOnlyShared).code == storage::FileNotFound) {
            EXPECT_EQ(t.records, 0);  // made empty on the server, and so in the files
            continue;
        }
        std::int64_t n = 0;
        std::uint64_t sum = 0;
        // The sum is computed afresh from the source folder, while t.checksum comes from the copy
        // back. Equal values mean that the records came through both the tool's copy and the
        // library's.
        ASSERT_TRUE(checksumOf(*f, n, sum).ok());
        EXPECT_EQ(t.records, n);
        EXPECT_EQ(t.checksum, sum);
        f->close();
    }
    EXPECT_EQ(result.tables[0].records, 1499);
    EXPECT_EQ(result.tables[3].records, 500);
}

TEST_F(Migrate, ATargetThatHoldsDataIsRefusedAndLeftAsItWas) {
    storage::Error e;
    auto server = storage::openPostgresDatabase(m_schema->settings(), e);
    ASSERT_TRUE(server) << e.detail;
    auto files = storage::openSqliteDatabase(m_files.path().toStdString());
    // The first copy succeeds because the schema is still empty. It is also what makes the schema
    // a target that holds data for the second.
    ASSERT_TRUE(copyOffice(*files, *server, everyTable(), nullptr).ok);
    const auto again = copyOffice(*files, *server, everyTable(), nullptr);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.error.find("already holds Contacts"), std::string::npos) << again.error;
    // Nor into a folder that holds a data file.
    const QByteArray before = folderDigest(m_files.path());
    const auto intoFiles = copyOffice(*server, *files, everyTable(), nullptr);
    EXPECT_FALSE(intoFiles.ok);
    EXPECT_NE(intoFiles.error.find("already holds"), std::string::npos) << intoFiles.error;
    EXPECT_EQ(folderDigest(m_files.path()), before);
    storage::DataFile* c = server->file(data::contactsDef().table);
    ASSERT_TRUE(c->open(storage::OpenMode::ReadOnlyShared).ok());
    // A refused copy that had still added its records would show here as more than 1499.
    EXPECT_EQ(c->recordCount(), 1499);
}

}  // namespace
}  // namespace vx::migrate
