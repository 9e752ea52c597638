// Two stations as two processes on the same files.
#include <QFile>
#include <QProcess>
#include <set>

#include "data_fixture.h"

namespace vx::data::testing {
namespace {

class Stations : public DataTest {
protected:
    std::unique_ptr<QProcess> start(QStringList args) {
        auto p = std::make_unique<QProcess>();
        args.insert(1, QString::fromStdString(dir()));
        p->start(VX_STATION_TOOL, args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    static void waitForLine(QProcess& p, const QByteArray& line) {
        for (int i = 0; i < 200 && !p.canReadLine(); ++i) p.waitForReadyRead(50);
        EXPECT_EQ(p.readLine().trimmed(), line);
    }
    // Another station saves `company` into contact `pid` at once; what it printed.
    QByteArray saveAtAnotherStation(int pid, const char* company) {
        const QString go = QString::fromStdString(path("go-now"));
        QFile(go).open(QIODevice::WriteOnly);
        auto p = start({"update", QString::number(pid), company, go});
        EXPECT_TRUE(p->waitForFinished(20000));
        return p->readAllStandardOutput().trimmed();
    }
};

TEST_F(Stations, NumbersReservedAtTheSameTimeAreDistinct) {
    auto a = start({"reserve", "150"});
    auto b = start({"reserve", "150"});
    std::multiset<long long> numbers;
    for (auto* p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        // A station that waited too long for the other's lock is asked "Auto Increment
        // Error" and tries again; only the numbers it took count here.
        for (const auto& line : p->readAllStandardOutput().split('\n'))
            if (line.startsWith("number: ")) numbers.insert(line.mid(8).toLongLong());
    }
    ASSERT_EQ(numbers.size(), 300u);
    EXPECT_EQ(std::set<long long>(numbers.begin(), numbers.end()).size(), 300u);
    EXPECT_EQ(*numbers.rbegin(), 300);
}

TEST_F(Stations, TheSecondToSaveOneContactGetsTheFirstOnesVersion) {
    m_files->contacts().rm.open();
    addContact(7, "Acme");
    m_files->contacts().rm.close();
    const QString goA = QString::fromStdString(path("go-a")),
                  goB = QString::fromStdString(path("go-b"));
    auto a = start({"update", "7", "First Ltd", goA});
    auto b = start({"update", "7", "Second Inc", goB});
    waitForLine(*a, "read");
    waitForLine(*b, "read");
    QFile(goA).open(QIODevice::WriteOnly);
    ASSERT_TRUE(a->waitForFinished(20000));
    EXPECT_EQ(a->readAllStandardOutput().trimmed(), "company: First Ltd");
    QFile(goB).open(QIODevice::WriteOnly);
    ASSERT_TRUE(b->waitForFinished(20000));
    EXPECT_EQ(b->readAllStandardOutput().trimmed(),
              "message: Record Was Not Updated\ncompany: First Ltd");
}

TEST_F(Stations, ATransactionThatCannotBeginWithinTwoSecondsIsCancelled) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(7, "Acme");
    auto holder = start({"hold", "6000"});
    waitForLine(*holder, "held");
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 7);
    ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
    c.rm.beginChange();
    c.buffer.setText(con::COMPANY, "Changed");
    EXPECT_EQ(c.rm.update(), Outcome::Failed);
    EXPECT_EQ(titles(), std::vector<std::string>{"Transaction cancelled"});
    EXPECT_EQ(
        lastMessage().text,
        "Error: (Record Is Already Held (43)) attempting to frame the transaction on Contacts.");
    holder->kill();
    holder->waitForFinished();
    c.rm.close();
}

// A message that waits for the user holds no lock: while it is up, a save at another
// station goes through. Each case meets its message inside the change's transaction.
struct MessageCase {
    const char* name;
    const char* title;
    Outcome (*act)(DataFiles& files);
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessagesHoldNoLock : public Stations, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessagesHoldNoLock, AnotherStationSavesWhileTheMessageIsUp) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(7, "Acme");
    addContact(8, "Beta");
    auto& w = m_files->work();
    w.buffer.clear();
    ASSERT_EQ(w.fm.reserveNumber(), Outcome::Ok);
    w.buffer.setNumber(wrk::PID, 7);
    ASSERT_EQ(w.fm.insert(), Outcome::Ok);
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 7);
    ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
    c.rm.beginChange();

    std::string during;
    m_sink.setWhileShown([&](const runtime::Message& m) {
        if (m.title == GetParam().title)
            during = saveAtAnotherStation(8, "Saved meanwhile").toStdString();
    });
    EXPECT_NE(GetParam().act(*m_files), Outcome::Ok);
    m_sink.setWhileShown({});
    EXPECT_EQ(titles(), std::vector<std::string>{GetParam().title});
    EXPECT_EQ(during, "read\ncompany: Saved meanwhile");
    c.rm.close();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MessagesHoldNoLock,
    ::testing::Values(MessageCase{"UpdateOfARecordChangedElsewhere", "Record Was Not Updated",
                                  [](DataFiles& files) {
                                      // Another station saved contact 7 after this one read it.
                                      auto& c = files.contacts();
                                      storage::Record theirs = c.buffer.record();
                                      RecordBuffer other(c.fm.def());
                                      other.record() = theirs;
                                      other.setText(con::COMPANY, "Theirs");
                                      EXPECT_TRUE(c.fm.file()->put(other.record()).ok());
                                      c.buffer.setText(con::COMPANY, "Mine");
                                      return c.rm.update(true);
                                  }},
                      MessageCase{
                          "DeleteOfAContactWithWork", "Referential Integrity Delete Error",
                          [](DataFiles& files) { return files.contacts().rm.remove(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A save whose commit fails (another program's read outlasts the commit's wait) leaves
// the buffer at the version the file keeps: the next save succeeds when nobody else
// changed the record, and is refused when another station did.
class AFailedCommit : public Stations, public ::testing::WithParamInterface<bool> {};

TEST_P(AFailedCommit, LeavesTheBufferAtTheStoredVersion) {
    const bool otherStationSaves = GetParam();
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(7, "Acme");
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 7);
    ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
    c.rm.beginChange();
    c.buffer.setText(con::COMPANY, "Mine");

    auto reader = start({"read", "3000"});
    waitForLine(*reader, "reading");
    EXPECT_EQ(c.rm.update(true), Outcome::Failed);
    EXPECT_EQ(titles(), std::vector<std::string>{"Record was not updated"});
    ASSERT_TRUE(reader->waitForFinished(20000));
    m_sink.clear();
    if (otherStationSaves) EXPECT_EQ(saveAtAnotherStation(7, "Theirs"), "read\ncompany: Theirs");

    // The user presses OK again.
    c.rm.beginChange();
    c.buffer.setText(con::COMPANY, "Mine");
    EXPECT_EQ(c.rm.update(true), otherStationSaves ? Outcome::Changed : Outcome::Ok);
    EXPECT_EQ(titles().size(), otherStationSaves ? 1u : 0u);
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 7);
    ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
    EXPECT_EQ(c.buffer.text(con::COMPANY), otherStationSaves ? "Theirs" : "Mine");
    c.rm.close();
}

INSTANTIATE_TEST_SUITE_P(Stations, AFailedCommit, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ThenAnotherStationSaves" : "ThenNobodyElseSaves");
});

}  // namespace
}  // namespace vx::data::testing
