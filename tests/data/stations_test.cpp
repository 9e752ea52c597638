// Two stations as two processes on the same files.
#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <cstdio>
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

// Another tool changed Contacts, so this station builds its search index again as it
// opens it; another station opens it meanwhile and saves: it neither waits for the whole
// build nor begins one of its own, none of its saves is refused, and what it saved is
// found once the build is done.
TEST_F(Stations, AnotherStationSavesWhileTheSearchIndexIsBuilt) {
    auto& c = m_files->contacts();
    c.rm.open();
    {
        ASSERT_EQ(c.fm.ensureOpen(), Outcome::Ok);
        storage::Transaction tx(m_files->database(), {c.fm.file()}, std::chrono::seconds(30));
        for (std::int64_t pid = 1; pid <= 6000; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setText(con::COMPANY, "Company " + std::to_string(pid));
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    c.rm.close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path("CONTACTS.TPS").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE Contacts SET COMPANY = 'Zeta' WHERE PID = 2", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    QByteArray saved;
    int steps = 0;
    c.fm.setRebuildProgress([&](std::int64_t, std::int64_t) {
        if (++steps == 1) {
            auto other = start({"saves", "5000", "5", "20"});
            other->waitForFinished(60000);
            saved = other->readAllStandardOutput().trimmed();
        }
        return true;
    });
    c.rm.open();
    ASSERT_EQ(c.fm.ensureOpen(), Outcome::Ok);
    EXPECT_EQ(saved, QByteArray("saved: 5 failed: 0"));
    EXPECT_GT(steps, 2);
    EXPECT_TRUE(m_sink.messages().empty());
    auto find = [&](const char* word) {
        storage::SearchQuery q;
        q.words = {word};
        std::vector<storage::Position> found;
        storage::Error e = c.fm.file()->search(q, found);
        EXPECT_TRUE(e.ok()) << e.describe();
        std::set<std::int64_t> pids;
        for (auto p : found) {
            storage::Record r;
            if (c.fm.file()->reget(p, r).ok()) pids.insert(r.integer(con::PID));
        }
        return pids;
    };
    EXPECT_EQ(find("zeta"), (std::set<std::int64_t>{2}));
    EXPECT_EQ(find("save"), (std::set<std::int64_t>{5000}));
    c.rm.close();
}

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

// Stations adding back to back share the lock: the waiting is fair enough that none waits
// past its two seconds three times over, although each takes the lock again at once.
TEST_F(Stations, StationsAddingBackToBackAllGetTheirTurn) {
    constexpr int kStations = 4, kAdds = 200;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < kStations; ++i) stations.push_back(start({"adds", QString::number(kAdds)}));
    int added = 0, failed = 0;
    QByteArray shown;  // what the stations printed, for a failure's report
    for (auto& p : stations) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QByteArray out = p->readAllStandardOutput();
        shown += out;
        int a = -1, f = -1;
        ASSERT_EQ(std::sscanf(out.constData() + std::max(0, int(out.lastIndexOf("added: "))),
                              "added: %d failed: %d", &a, &f),
                  2)
            << out.constData();
        added += a;
        failed += f;
    }
    EXPECT_EQ(failed, 0) << shown.constData();
    EXPECT_EQ(added, kStations * kAdds);
    auto& c = m_files->contacts();
    c.rm.open();
    ASSERT_EQ(c.fm.setOrder(con::KeyPID), Outcome::Ok);
    std::set<std::int64_t> numbers;
    int records = 0;
    while (c.fm.next() == Outcome::Ok) {
        ++records;
        numbers.insert(c.buffer.number(con::PID));
    }
    c.rm.close();
    EXPECT_EQ(records, kStations * kAdds);
    EXPECT_EQ(numbers.size(), size_t(records));
}

// A lock held for a few seconds, as by a station that lost the lottery several times
// over, is waited out within the recovery time: no "Auto Increment Error" is asked.
TEST_F(Stations, AReservationWaitsOutALockShorterThanTheRecoveryTime) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(1, "Acme");
    auto holder = start({"hold", "7000"});
    waitForLine(*holder, "held");
    c.buffer.clear();
    EXPECT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    EXPECT_EQ(titles(), std::vector<std::string>{});
    EXPECT_EQ(c.buffer.number(con::PID), 2);
    EXPECT_TRUE(holder->waitForFinished(20000));
    c.rm.close();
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
    EXPECT_EQ(c.rm.update(ChangedText::FromRecallForm), Outcome::Failed);
    EXPECT_EQ(titles(), std::vector<std::string>{"Transaction cancelled"});
    EXPECT_EQ(
        lastMessage().text,
        "Error: (Record Is Already Held (43)) attempting to frame the transaction on Contacts.");
    holder->kill();
    holder->waitForFinished();
    c.rm.close();
}

// The count of rows of `table` in FILE where `where` holds for the bound number.
std::int64_t countWhere(const std::string& file, const std::string& sql, std::int64_t value) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, value);
            if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// A contact's new number reaches Contacts, Issue and Work in one commit. The station is
// killed at each file deletion of that commit in turn (the super-journal's, then each
// file's journal): afterwards the contact and its children are all on one number.
TEST_F(Stations, ARenumberingKilledAtAnyJournalDeletionLeavesNoPart) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace not installed";
    constexpr int kChildren = 30;
    {
        auto& c = m_files->contacts();
        c.rm.open();
        addContact(1, "Acme");
        auto& i = m_files->issue();
        auto& w = m_files->work();
        for (int n = 0; n < kChildren; ++n) {
            i.buffer.clear();
            ASSERT_EQ(i.fm.reserveNumber(), Outcome::Ok);
            i.buffer.setText(iss::CONPID, "1");
            ASSERT_EQ(i.fm.insert(), Outcome::Ok);
            w.buffer.clear();
            ASSERT_EQ(w.fm.reserveNumber(), Outcome::Ok);
            w.buffer.setNumber(wrk::PID, 1);
            ASSERT_EQ(w.fm.insert(), Outcome::Ok);
        }
        c.rm.close();
    }
    std::int64_t number = 1;
    int killed = 0;
    for (int deletion = 1; deletion <= 5; ++deletion) {
        SCOPED_TRACE("killed at file deletion " + std::to_string(deletion));
        const std::int64_t next = number + 1;
        QProcess p;
        // The leak checker cannot run in a traced process (a sanitized build's station
        // would fail at its exit); the station's leaks are checked where it runs untraced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        p.setProcessEnvironment(env);
        p.start(strace, {"-f", "-qq", "-o", "/dev/null", "-e", "trace=unlink", "-e",
                         QString("inject=unlink:signal=SIGKILL:when=%1").arg(deletion),
                         VX_STATION_TOOL, "renumber", QString::fromStdString(dir()),
                         QString::number(number), QString::number(next)});
        ASSERT_TRUE(p.waitForFinished(60000));
        if (p.readAllStandardOutput().trimmed() != "done") ++killed;
        const std::int64_t contactsOnNew =
            countWhere(path("CONTACTS.TPS"), "SELECT count(*) FROM Contacts WHERE PID = ?", next);
        const std::int64_t contactsOnOld =
            countWhere(path("CONTACTS.TPS"), "SELECT count(*) FROM Contacts WHERE PID = ?", number);
        ASSERT_EQ(contactsOnNew + contactsOnOld, 1);
        const std::int64_t now = contactsOnNew ? next : number;
        EXPECT_EQ(countWhere(path("ISSUE.TPS"),
                             "SELECT count(*) FROM Issue WHERE CAST(CONPID AS INTEGER) = ?", now),
                  kChildren);
        EXPECT_EQ(countWhere(path("WORK.TPS"), "SELECT count(*) FROM Work WHERE PID = ?", now),
                  kChildren);
        number = now;
    }
    // The kills did happen inside the commit: at least its journal deletions.
    EXPECT_GE(killed, 3);
}

// A transaction locks the files it names: with another station inside a contact
// transaction, a category is saved at once.
TEST_F(Stations, ACategoryIsSavedWhileAnotherStationHoldsAContactTransaction) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(7, "Acme");
    auto& cat = m_files->cat();
    cat.rm.open();
    ASSERT_EQ(cat.fm.ensureOpen(), Outcome::Ok);
    auto holder = start({"hold", "6000"});
    waitForLine(*holder, "held");
    {
        const auto t0 = std::chrono::steady_clock::now();
        storage::Transaction tx(m_files->database(), {cat.fm.file()});
        EXPECT_EQ(tx.beginError().code, storage::NoError) << tx.beginError().describe();
        cat.buffer.clear();
        cat.buffer.setText(cat::DESC, "Prospect");
        EXPECT_EQ(cat.fm.insert(), Outcome::Ok);
        EXPECT_TRUE(tx.commit().ok());
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    }
    EXPECT_TRUE(m_sink.messages().empty());
    holder->kill();
    holder->waitForFinished();
    cat.rm.close();
    c.rm.close();
}

// A file another station keeps locked for longer than the lock wait (a key rebuild) is
// waited for at its first open, as long as the recovery time, and the program goes on.
TEST_F(Stations, AFileLockedAtItsFirstOpenIsWaitedForNotFatal) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(7, "Acme");
    c.rm.close();
    m_files = makeFiles();  // a station starting now: nothing open yet
    auto holder = start({"exclusive", "CONTACTS.TPS", "3000"});
    waitForLine(*holder, "held");
    auto& mine = m_files->contacts();
    mine.rm.open();
    EXPECT_EQ(mine.fm.ensureOpen(), Outcome::Ok);
    EXPECT_EQ(m_fatals, 0);
    EXPECT_TRUE(m_sink.messages().empty());
    holder->waitForFinished();
    mine.rm.close();
}

// Creating a file in a folder the user may not write names that cause, read at the call
// that failed (it was "Path Not Found").
TEST_F(Stations, CreatingInAReadOnlyFolderSaysAccessDenied) {
    QFile::setPermissions(QString::fromStdString(dir()), QFile::ReadOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther |
                                                             QFile::ReadGroup | QFile::ExeGroup);
    auto p = start({"create"});
    ASSERT_TRUE(p->waitForFinished(20000));
    QFile::setPermissions(QString::fromStdString(dir()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray out = p->readAllStandardOutput();
    EXPECT_TRUE(out.contains("message: File Creation Error")) << out.toStdString();
    EXPECT_TRUE(out.contains("Access Denied (5)")) << out.toStdString();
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
                                      return c.rm.update(ChangedText::FromRecallForm);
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
    EXPECT_EQ(c.rm.update(ChangedText::FromRecallForm), Outcome::Failed);
    EXPECT_EQ(titles(), std::vector<std::string>{"Record was not updated"});
    ASSERT_TRUE(reader->waitForFinished(20000));
    m_sink.clear();
    if (otherStationSaves) {
        EXPECT_EQ(saveAtAnotherStation(7, "Theirs"), "read\ncompany: Theirs");
    }

    // The user presses OK again.
    c.rm.beginChange();
    c.buffer.setText(con::COMPANY, "Mine");
    EXPECT_EQ(c.rm.update(ChangedText::FromRecallForm),
              otherStationSaves ? Outcome::Changed : Outcome::Ok);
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

// Station B deletes contact 3 while this station's issue form is open on it; the issue
// and the work record this station saves afterwards are left under 3. A new contact does
// not get 3 and with it their history, and giving its number back leaves them.
TEST_F(Stations, ANumberADeleteAtAnotherStationLeftIssuesUnderIsNotGivenAgain) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(1, "One");
    addContact(2, "Two");
    addContact(3, "Three");
    auto b = start({"delete", "3"});
    ASSERT_TRUE(b->waitForFinished(20000));
    ASSERT_EQ(b->readAllStandardOutput().trimmed(), QByteArray("deleted"));
    auto& i = m_files->issue();
    i.buffer.clear();
    ASSERT_EQ(i.fm.reserveNumber(), Outcome::Ok);
    i.buffer.setText(iss::CONPID, "3");
    ASSERT_EQ(i.fm.insert(), Outcome::Ok);
    auto& w = m_files->work();
    w.buffer.clear();
    ASSERT_EQ(w.fm.reserveNumber(), Outcome::Ok);
    w.buffer.setNumber(wrk::PID, 3);
    ASSERT_EQ(w.fm.insert(), Outcome::Ok);

    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    EXPECT_EQ(c.buffer.number(con::PID), 4);
    EXPECT_EQ(c.fm.cancelReservation(), Outcome::Ok);
    EXPECT_EQ(i.fm.file()->recordCount(), 1);
    EXPECT_EQ(w.fm.file()->recordCount(), 1);
    EXPECT_TRUE(m_sink.messages().empty());
    c.rm.close();
}

// While this station's new contact 2 is pending, station B adds an issue under 2 (its
// user typed the number): giving 2 back takes this station's issue and leaves B's.
TEST_F(Stations, GivingANumberBackLeavesWhatAnotherStationAddedUnderIt) {
    auto& c = m_files->contacts();
    c.rm.open();
    addContact(1, "One");
    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    ASSERT_EQ(c.buffer.number(con::PID), 2);
    auto& i = m_files->issue();
    i.buffer.clear();
    ASSERT_EQ(i.fm.reserveNumber(), Outcome::Ok);
    i.buffer.setText(iss::CONPID, "2");
    i.buffer.setText(iss::TYPE, "mine");
    ASSERT_EQ(i.fm.insert(), Outcome::Ok);
    auto b = start({"issue", "2", "theirs"});
    ASSERT_TRUE(b->waitForFinished(20000));
    ASSERT_EQ(b->readAllStandardOutput().trimmed(), QByteArray("issue: 2"));

    EXPECT_EQ(c.fm.cancelReservation(), Outcome::Ok);
    i.buffer.clear();
    i.buffer.setText(iss::CONPID, "2");
    ASSERT_EQ(i.fm.fetch(iss::KeyConPID), Outcome::Ok);
    EXPECT_EQ(i.buffer.text(iss::TYPE), "theirs");
    EXPECT_EQ(i.fm.file()->recordCount(), 1);
    EXPECT_TRUE(m_sink.messages().empty());
    c.rm.close();
}

}  // namespace
}  // namespace vx::data::testing
