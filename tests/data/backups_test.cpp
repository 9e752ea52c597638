// Backup sets: what a set holds (every data file there is, checked, with a manifest of
// records and checksums), how many are kept, a folder that is missing or full, and another
// station saving over several files while sets are taken, as a real process.

#include "data/backups.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <set>

#include "data_fixture.h"
#include "support/small_disk.h"

namespace vx::data::testing {
namespace {

// Rows of `table` in the SQLite file `path` with `column` = `value`, read as any tool would.
std::int64_t countIn(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

class BackupsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(m_root.path()));
        auto& c = m_files->contacts();
        c.rm.open();
        for (std::int64_t pid = 1; pid <= 5; ++pid)
            addContact(pid, "Company " + std::to_string(pid));
        auto& i = m_files->issue();
        i.rm.open();
        for (int n = 0; n < 3; ++n) {
            i.buffer.clear();
            i.buffer.setNumber(iss::CONPID, 1);
            ASSERT_EQ(i.fm.reserveNumber(), Outcome::Ok);
            i.buffer.setText(iss::DESC, "task " + std::to_string(n));
            ASSERT_EQ(i.fm.insert(), Outcome::Ok);
        }
        i.rm.close();
        c.rm.close();
    }
    std::string root() const { return m_root.path().toStdString(); }
    QTemporaryDir m_root;
};

TEST_F(BackupsTest, ASetHoldsEveryFileCheckedWithItsManifest) {
    Backups backups(*m_files, root());
    BackupSet made;
    std::string error;
    ASSERT_TRUE(backups.take(0, made, error)) << error;
    const auto sets = backups.list();
    ASSERT_EQ(sets.size(), 1u);
    const BackupSet& s = sets[0];
    EXPECT_EQ(s.name, made.name);
    EXPECT_EQ(s.folder, made.folder);
    // The files the office has, and no other made for the set.
    std::set<std::string> labels;
    for (const auto& f : s.files) labels.insert(f.label);
    EXPECT_EQ(labels, (std::set<std::string>{"Contacts", "Issue"}));
    for (const auto& f : s.files) {
        const std::string copy = s.folder + "/" + f.fileName;
        EXPECT_EQ(f.sha256, fileChecksum(copy));
        EXPECT_EQ(f.bytes, QFileInfo(QString::fromStdString(copy)).size());
        if (f.label == "Contacts") {
            EXPECT_EQ(f.records, 5);
            EXPECT_EQ(countIn(copy, "SELECT count(*) FROM Contacts WHERE COMPANY = 'Company 3'"),
                      1);
        }
        if (f.label == "Issue") {
            EXPECT_EQ(f.records, 3);
        }
    }
    EXPECT_TRUE(Backups::verify(s, error)) << error;
    EXPECT_FALSE(
        QDir(QString::fromStdString(root())).exists(QString::fromStdString(s.name + ".partial")));

    // A copy changed since does not pass.
    QFile copy(QString::fromStdString(s.folder + "/CONTACTS.TPS"));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    copy.seek(copy.size() - 10);
    copy.write("x");
    copy.close();
    EXPECT_FALSE(Backups::verify(s, error));
    EXPECT_NE(error.find("CONTACTS.TPS"), std::string::npos);
}

TEST_F(BackupsTest, OnlyTheNewestAreKept) {
    Backups backups(*m_files, root());
    BackupSet made;
    std::string error, newest;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(backups.take(2, made, error)) << error;
        newest = made.name;
    }
    const auto sets = backups.list();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, newest);
    EXPECT_GE(sets[0].takenAt, sets[1].takenAt);
    // What is not a set of ours stays.
    ASSERT_TRUE(QDir(QString::fromStdString(root())).mkdir("photos"));
    ASSERT_TRUE(backups.take(1, made, error)) << error;
    EXPECT_EQ(backups.list().size(), 1u);
    EXPECT_TRUE(QDir(QString::fromStdString(root())).exists("photos"));
}

TEST_F(BackupsTest, AMissingFolderSaysSo) {
    Backups backups(*m_files, root() + "/not-there");
    BackupSet made;
    std::string error;
    EXPECT_FALSE(backups.take(3, made, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(QDir(QString::fromStdString(root() + "/not-there")).exists());
}

TEST_F(BackupsTest, AFullFolderSaysSoAndLeavesTheOlderSets) {
    vx::testing::SmallDisk disk(512);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    Backups backups(*m_files, disk.path());
    BackupSet first, second;
    std::string error;
    ASSERT_TRUE(backups.take(1, first, error)) << error;
    disk.fill();
    EXPECT_FALSE(backups.take(1, second, error));
    EXPECT_NE(error.find("Disk Full"), std::string::npos) << error;
    disk.free();
    const auto sets = backups.list();
    ASSERT_EQ(sets.size(), 1u);  // the set before, whole, even with one set kept
    EXPECT_EQ(sets[0].name, first.name);
    EXPECT_TRUE(Backups::verify(sets[0], error)) << error;
    const QStringList left =
        QDir(QString::fromStdString(disk.path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QString::fromStdString(first.name)});
}

// Another station renumbers contact 1 back and forth, its issues following in the same
// transaction, while this one takes sets: none of its saves is refused, and every set
// holds the contact and its issues on one number.
TEST_F(BackupsTest, AnotherStationSavingDuringTheBackupIsNotRefused) {
    // Contacts grows past several copy steps, so that the other station's commits fall
    // between the steps of a copy and not only between the copies.
    {
        auto& c = m_files->contacts();
        c.rm.open();
        storage::Transaction tx(m_files->database(), {c.fm.file()}, std::chrono::seconds(30));
        for (std::int64_t pid = 10; pid < 1000; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setText(con::MEMO, std::string(29000, char('a' + pid % 26)));
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
        c.rm.close();
        ASSERT_GT(QFileInfo(QString::fromStdString(dir() + "/CONTACTS.TPS")).size(), 24 << 20);
    }
    QProcess station;
    station.start(VX_STATION_TOOL, {"flips", QString::fromStdString(dir()), "1", "1000", "600"});
    ASSERT_TRUE(station.waitForStarted());
    Backups backups(*m_files, root());
    int sets = 0;
    std::string error;
    while (station.state() != QProcess::NotRunning || sets == 0) {
        BackupSet made;
        ASSERT_TRUE(backups.take(0, made, error)) << error;
        ++sets;
        const std::string contacts = made.folder + "/CONTACTS.TPS",
                          issues = made.folder + "/ISSUE.TPS";
        const std::int64_t pid =
            countIn(contacts, "SELECT PID FROM Contacts WHERE COMPANY = 'Company 1'");
        ASSERT_TRUE(pid == 1 || pid == 1000) << pid;
        EXPECT_EQ(
            countIn(issues, "SELECT count(*) FROM Issue WHERE CONPID = " + std::to_string(pid)), 3)
            << "set " << sets << " is torn: the contact is " << pid;
        station.waitForFinished(20);
    }
    ASSERT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.readAllStandardOutput().trimmed(), QByteArray("flipped: 600 failed: 0"));
    EXPECT_GT(sets, 2);
}

TEST_F(BackupsTest, ARestoreKeepsTheFilesFirstAndCanItselfBeUndone) {
    Backups backups(*m_files, root());
    BackupSet first, kept, keptAgain;
    std::string error;
    std::vector<std::string> others;
    ASSERT_TRUE(backups.take(0, first, error)) << error;
    m_files->contacts().rm.open();
    addContact(6, "Company 6");
    m_files->contacts().rm.close();

    ASSERT_TRUE(backups.restore(first, kept, others, error)) << error;
    EXPECT_TRUE(others.empty());
    EXPECT_EQ(countIn(path("CONTACTS.TPS"), "SELECT count(*) FROM Contacts"), 5);
    EXPECT_EQ(countIn(path("ISSUE.TPS"), "SELECT count(*) FROM Issue"), 3);
    EXPECT_EQ(countIn(kept.folder + "/CONTACTS.TPS", "SELECT count(*) FROM Contacts"), 6);
    // The program goes on with what was put back, its search index as the set held it:
    // the opening does not build it again.
    int rebuilds = 0;
    m_files->contacts().fm.setRebuildProgress([&](std::int64_t, std::int64_t) {
        ++rebuilds;
        return true;
    });
    m_files->contacts().rm.open();
    EXPECT_EQ(m_files->contacts().fm.file()->recordCount(), 5);
    EXPECT_EQ(rebuilds, 0);
    storage::SearchQuery q;
    q.words = {"company"};
    std::vector<storage::Position> found;
    ASSERT_TRUE(m_files->contacts().fm.file()->search(q, found).ok());
    EXPECT_EQ(found.size(), 5u);
    m_files->contacts().rm.close();

    ASSERT_TRUE(backups.restore(kept, keptAgain, others, error)) << error;
    EXPECT_EQ(countIn(path("CONTACTS.TPS"), "SELECT count(*) FROM Contacts"), 6);
    EXPECT_EQ(backups.list().size(), 3u);

    // An open file is not replaced under the window that shows it.
    m_files->contacts().rm.open();
    ASSERT_TRUE(m_files->contacts().fm.file());
    EXPECT_FALSE(backups.restore(first, kept, others, error));
    EXPECT_NE(error.find("Close every window"), std::string::npos) << error;
    m_files->contacts().rm.close();
    EXPECT_EQ(countIn(path("CONTACTS.TPS"), "SELECT count(*) FROM Contacts"), 6);
}

TEST_F(BackupsTest, ARestoreWaitsUntilNoOtherStationUsesTheFiles) {
    Backups backups(*m_files, root());
    BackupSet set, kept;
    std::string error;
    std::vector<std::string> others;
    ASSERT_TRUE(backups.take(0, set, error)) << error;
    ASSERT_TRUE(m_files->database().markInUse("this desk").ok());
    QProcess other;
    other.start(VX_STATION_TOOL, {"present", QString::fromStdString(dir()), "front desk (pid 7)"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(other.waitForReadyRead(10000));
    EXPECT_FALSE(backups.restore(set, kept, others, error));
    EXPECT_EQ(others, std::vector<std::string>{"front desk (pid 7)"});
    EXPECT_EQ(backups.list().size(), 1u);  // nothing kept either: nothing was done
    // A station that dies leaves no mark behind.
    other.kill();
    ASSERT_TRUE(other.waitForFinished(5000));
    EXPECT_TRUE(backups.restore(set, kept, others, error)) << error;
    EXPECT_TRUE(others.empty());
}

}  // namespace
}  // namespace vx::data::testing
