// A station merging contacts and undoing the merge, killed (SIGKILL) as a real process:
// at random moments, and at each file deletion of a merge's commit. After each kill the
// files hold the whole merge or none of it, and the merge log agrees with them.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <map>
#include <random>

#include "data/data_fixture.h"
#include "data/merge_contacts.h"
#include "data/merge_log.h"

namespace vx::data::testing {
namespace {

using storage::Record;
using storage::Value;

constexpr int kChildren = 40;

class MergeKilled : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
            m_files->rm(id).open();
        addContact(1, "Lee Co");
        addContact(2, "Lee Company");
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, 2);
        ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
        c.buffer.setText(con::EMAIL, "ann@lee.example");
        c.buffer.setText(con::REMARKS, std::string(3000, 'r'));
        ASSERT_EQ(c.fm.update(ChangedText::Plain), Outcome::Ok);
        auto& i = m_files->issue();
        auto& w = m_files->work();
        for (int k = 0; k < 2 * kChildren; ++k) {
            i.buffer.clear();
            ASSERT_EQ(i.fm.reserveNumber(), Outcome::Ok);
            i.buffer.setText(iss::CONPID, std::to_string(1 + k % 2));
            ASSERT_EQ(i.fm.insert(), Outcome::Ok);
            w.buffer.clear();
            ASSERT_EQ(w.fm.reserveNumber(), Outcome::Ok);
            w.buffer.setNumber(wrk::PID, 1 + k % 2);
            ASSERT_EQ(w.fm.insert(), Outcome::Ok);
        }
        m_contacts = contacts();
        m_issues = owners(FileId::Issue);
        m_work = owners(FileId::Work);
    }
    void TearDown() override {
        for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
            m_files->rm(id).close();
    }
    std::vector<Record> all(FileId id, int key) {
        storage::ViewSpec viewSpec;
        viewSpec.key = key;
        storage::Error e;
        auto view = m_files->fm(id).file()->view(viewSpec, e);
        std::vector<Record> out;
        EXPECT_TRUE(view && view->first(1000, out).ok()) << e.detail;
        return out;
    }
    std::vector<std::vector<Value>> contacts() {
        std::vector<std::vector<Value>> out;
        for (const Record& r : all(FileId::Contacts, con::KeyPID)) out.push_back(r.values);
        return out;
    }
    std::map<std::int64_t, std::int64_t> owners(FileId id) {
        std::map<std::int64_t, std::int64_t> out;
        const bool issue = id == FileId::Issue;
        for (const Record& r : all(id, 0)) {
            RecordBuffer b(issue ? issueDef() : workDef());
            b.record() = r;
            out[b.number(0)] = b.number(issue ? int(iss::CONPID) : int(wrk::PID));
        }
        return out;
    }

    // The files as a whole merge or none: every merge but the newest undone; the newest in
    // force exactly when contact 2 is gone, with everything under contact 1 and the log
    // holding what was there before. Answers whether the merge is in force.
    bool checkWhole() {
        const auto now = contacts();
        const auto log = all(FileId::MergeLog, mrg::KeyNum);
        RecordBuffer entry(mergeLogDef());
        for (size_t n = 0; n + 1 < log.size(); ++n) {
            entry.record() = log[n];
            EXPECT_NE(entry.date(mrg::UNDONE), 0) << "merge " << n + 1 << " still in force";
        }
        if (now.size() == 2) {
            EXPECT_EQ(now, m_contacts);
            EXPECT_EQ(owners(FileId::Issue), m_issues);
            EXPECT_EQ(owners(FileId::Work), m_work);
            if (!log.empty()) {
                entry.record() = log.back();
                EXPECT_NE(entry.date(mrg::UNDONE), 0);
            }
            return false;
        }
        EXPECT_EQ(now.size(), 1u);
        for (FileId id : {FileId::Issue, FileId::Work}) {
            const auto o = owners(id);
            EXPECT_EQ(o.size(), size_t(2 * kChildren));
            for (const auto& [num, owner] : o) EXPECT_EQ(owner, 1) << num;
        }
        EXPECT_FALSE(log.empty());
        if (log.empty() || now.empty()) return true;
        entry.record() = log.back();
        EXPECT_EQ(entry.date(mrg::UNDONE), 0);
        MergeRecord m;
        std::string why;
        EXPECT_TRUE(decodeMergeRecord(entry.memo(mrg::RECORDS), m, why)) << why;
        EXPECT_EQ(m.keptBefore, m_contacts[0]);
        EXPECT_EQ(m.keptAfter, now[0]);
        EXPECT_EQ(m.merged, std::vector<std::vector<Value>>{m_contacts[1]});
        EXPECT_EQ(m.issues.size() + m.work.size(), size_t(2 * kChildren));
        return true;
    }

    std::vector<std::vector<Value>> m_contacts;
    std::map<std::int64_t, std::int64_t> m_issues, m_work;
};

TEST_F(MergeKilled, AtRandomMomentsLeavesTheWholeMergeOrNone) {
    std::mt19937 random(20270104);
    int inForce = 0, undone = 0, steps = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess station;
        station.start(VX_MERGE_STATION, {"cycle", QString::fromStdString(dir()), "1000000"});
        ASSERT_TRUE(station.waitForStarted());
        QThread::msleep(30 + random() % 400);
        station.kill();
        ASSERT_TRUE(station.waitForFinished(10000));
        const QByteArray out = station.readAllStandardOutput();
        steps += int(out.count("step"));
        EXPECT_FALSE(out.contains("message")) << out.constData();
        if (checkWhole())
            ++inForce;
        else
            ++undone;
        if (::testing::Test::HasFailure()) break;
    }
    // The station did work between the kills, and was caught on both sides.
    EXPECT_GT(steps, 16);
    EXPECT_GT(inForce, 0);
    EXPECT_GT(undone, 0);
}

// Killed at each file deletion of one step's commit in turn (the super-journal's, then
// each file's journal): the step is whole or not there.
TEST_F(MergeKilled, AtAnyJournalDeletionOfItsCommitLeavesNoPart) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace not installed";
    int killed = 0;
    for (int deletion = 1; deletion <= 6; ++deletion) {
        for (int step = 0; step < 2; ++step) {  // a merge, then its undo
            SCOPED_TRACE("step " + std::to_string(step) + " killed at file deletion " +
                         std::to_string(deletion));
            const bool before = checkWhole();
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
            p.setProcessEnvironment(env);
            p.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink", "-e",
                             QString("inject=unlink:signal=SIGKILL:when=%1").arg(deletion),
                             VX_MERGE_STATION, "cycle", QString::fromStdString(dir()), "1"});
            ASSERT_TRUE(p.waitForFinished(60000));
            const bool done = p.readAllStandardOutput().contains("done");
            if (!done) ++killed;
            const bool after = checkWhole();
            // A step that finished turned the merge over; one killed may have or not.
            if (done) {
                EXPECT_NE(after, before);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GE(killed, 6);
}

}  // namespace
}  // namespace vx::data::testing
