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

// Station A reserves 4; station B deletes that blank record and saves a contact of its
// own, which SQLite puts at the same position (and, the highest being 3 again, under the
// same number); A gives its number back: B's contact stays.
TEST_F(Stations, GivingANumberBackDeletesOnlyTheRecordThatWasReserved) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(3, "Three");
    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    const storage::Record held = c.buffer.record();
    ASSERT_EQ(c.buffer.number(con::PID), 4);
    auto b = start({"replace", "4", "Station B"});
    ASSERT_TRUE(b->waitForFinished(20000));
    ASSERT_EQ(b->exitCode(), 0);
    EXPECT_EQ(b->readAllStandardOutput().trimmed(),
              QByteArray("number: 4 at ") + QByteArray::number(qint64(held.position)));

    EXPECT_EQ(c.fm.cancelReservation(held), Outcome::Ok);
    EXPECT_FALSE(c.fm.reservationPending());
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 4);
    ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
    EXPECT_EQ(c.buffer.text(con::COMPANY), "Station B");
    EXPECT_TRUE(m_sink.messages().empty());
    c.rm.close();
}

// Another station holds the lock of Contacts (as a purge does) while a new contact is
// given up: the give-back is tried again, and when the lock outlasts the tries the user
// is told that the blank record stays; it goes at the next try once the lock is free.
TEST_F(Stations, AGivenBackNumberBehindAnotherStationsLockIsTriedAgainThenTold) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(3, "Three");
    auto reserve = [&] {
        c.buffer.clear();
        EXPECT_EQ(c.fm.reserveNumber(), Outcome::Ok);
        return c.buffer.record();
    };
    auto blanks = [&] { return c.fm.file()->recordCount() - 1; };

    // A lock for a little longer than one try's wait: a later try succeeds, silently.
    storage::Record held = reserve();
    auto shortHold = start({"hold", "3000"});
    waitForLine(*shortHold, "held");
    EXPECT_EQ(c.fm.cancelReservation(held), Outcome::Ok);
    EXPECT_TRUE(m_sink.messages().empty());
    EXPECT_EQ(blanks(), 0);
    shortHold->waitForFinished();

    // A lock that outlasts every try.
    held = reserve();
    auto longHold = start({"hold", "20000"});
    waitForLine(*longHold, "held");
    EXPECT_EQ(c.fm.cancelReservation(held), Outcome::Failed);
    EXPECT_EQ(titles(), std::vector<std::string>{"Record was not deleted"});
    EXPECT_TRUE(c.fm.reservationPending());
    longHold->kill();
    longHold->waitForFinished();
    EXPECT_EQ(blanks(), 1);
    EXPECT_EQ(c.fm.cancelReservation(held), Outcome::Ok);
    EXPECT_EQ(blanks(), 0);
    EXPECT_FALSE(c.fm.reservationPending());
    c.rm.close();
}

}  // namespace
}  // namespace vx::data::testing
