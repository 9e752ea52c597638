#include "contacts/call_queue.h"

#include <QProcess>

#include "data/data_fixture.h"

namespace vx::contacts {
namespace {

using namespace data;
using data::testing::DataTest;

constexpr runtime::DayNumber kToday = 739000;

class CallQueueTest : public DataTest {
protected:
    void SetUp() override {
        // The base class has to set up first, because the file managers used on the next line come
        // from it.
        DataTest::SetUp();
        m_files->contacts().rm.open();
        // The clock is a function that reads m_day when called, so a test can let days pass
        // without building a new queue.
        m_q = std::make_unique<CallQueue>(*m_files, [this] { return m_day; });
        // Due (earliest first: 4, 1, 6), future, hidden, no date, and HOT ones.
        add(1, "Due today", "", kToday);
        add(2, "Future", "HOT", kToday + 3);
        add(3, "Hidden", "Hide", kToday - 5);
        add(4, "Overdue", "", kToday - 10);
        add(5, "No date", "HOT", 0);
        add(6, "Due hot", "HOT", kToday - 1);
    }
    void TearDown() override { m_files->contacts().rm.close(); }

    void add(std::int64_t pid, const std::string& name, const std::string& cat,
             runtime::DayNumber rc) {
        auto& c = m_files->contacts();
        // Clearing first keeps the previous contact's fields, such as a remark, out of the new
        // record.
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        c.buffer.setText(con::CONTACT, name);
        c.buffer.setText(con::LEADCAT, cat);
        c.buffer.setDate(con::RCDATE, rc);
        // ASSERT_EQ works in functions returning void and leaves just this helper on failure;
        // load() returns a buffer and therefore uses EXPECT_EQ.
        ASSERT_EQ(c.fm.insert(), Outcome::Ok);
        // The position is known once the record is stored. Tests pass it to start() the way a
        // browse passes its highlighted row.
        m_positions[pid] = c.buffer.position();
    }
    RecordBuffer& load(std::int64_t pid) {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        EXPECT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
        // This is the shared buffer, not a copy: the next load() overwrites it, so a value needed
        // later has to be copied out first.
        return c.buffer;
    }
    std::int64_t pid(const CallQueue& q) { return q.current().integer(con::PID); }
    // The numbers the queue steps through from its start.
    std::vector<std::int64_t> walk(CallQueue& q) {
        std::vector<std::int64_t> seen;
        if (!q.hasCurrent()) return seen;
        // The current contact is noted before stepping, as the queue already stands on one after
        // start(). The walk leaves the queue on its last contact, which the checks after it rely
        // on.
        do seen.push_back(pid(q));
        while (q.next());
        return seen;
    }

    runtime::DayNumber m_day = kToday;
    std::unique_ptr<CallQueue> m_q;
    CallQueue& m_queue() { return *m_q; }
    std::map<std::int64_t, storage::Position> m_positions;
};

TEST_F(CallQueueTest, DueListIsEarliestFirstWithoutFutureHiddenOrUndated) {
    ASSERT_TRUE(m_queue().start(CallList::Due));
    // Recall days of minus 10, minus 1 and 0 give 4, 6, 1. Contact 3 is overdue but hidden, 2 lies
    // ahead, and 5 has no date.
    EXPECT_EQ(walk(m_queue()), (std::vector<std::int64_t>{4, 6, 1}));
    // Stepping back from the end, and staying put at either end.
    EXPECT_FALSE(m_queue().next());
    EXPECT_TRUE(m_queue().previous());
    EXPECT_EQ(pid(m_queue()), 6);
    EXPECT_TRUE(m_queue().previous());
    EXPECT_FALSE(m_queue().previous());
    EXPECT_EQ(pid(m_queue()), 4);
}

// Another station, a process of its own, marks contact `pid` called on `day`.
bool markedCalledElsewhere(const std::string& dir, std::int64_t pid, runtime::DayNumber day) {
    QProcess p;
    p.start(VX_STATION_TOOL, {"set", QString::fromStdString(dir), QString::number(pid), "CON:LCL",
                              QString::number(day)});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_F(CallQueueTest, ContactsCalledAtAnotherStationSinceTheStartArePassedOverAndTold) {
    // Called today before the list was read.
    load(4).setDate(con::LCL, kToday);
    ASSERT_EQ(m_files->contacts().fm.update(ChangedText::Plain), Outcome::Ok);
    ASSERT_TRUE(m_queue().start(CallList::Due));
    EXPECT_EQ(pid(m_queue()), 4);
    EXPECT_FALSE(m_queue().currentCalledElsewhere());
    int told = 0;
    m_queue().setChangedElsewhere([&] { ++told; });

    // Another station marks the next contact called: the step passes over it and says so.
    ASSERT_TRUE(markedCalledElsewhere(dir(), 6, kToday));
    EXPECT_TRUE(m_files->contacts().watch.poll());
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(m_queue().next());
    EXPECT_EQ(pid(m_queue()), 1);
    ASSERT_EQ(m_queue().passedOver().size(), 1u);
    EXPECT_EQ(m_queue().passedOver().front().integer(con::PID), 6);
    // The contact shown called before is no such contact.
    ASSERT_TRUE(m_queue().previous());
    EXPECT_EQ(pid(m_queue()), 4);
    ASSERT_TRUE(m_queue().next());
    EXPECT_EQ(pid(m_queue()), 1);

    // Nor is one this queue called, nor one called elsewhere on another day.
    ASSERT_EQ(m_queue().called(), Outcome::Ok);
    ASSERT_TRUE(markedCalledElsewhere(dir(), 6, kToday - 3));
    EXPECT_TRUE(m_files->contacts().watch.poll());
    ASSERT_TRUE(m_queue().previous());
    EXPECT_EQ(pid(m_queue()), 6);
    EXPECT_TRUE(m_queue().passedOver().empty());
    ASSERT_TRUE(m_queue().next());
    EXPECT_EQ(pid(m_queue()), 1);
    EXPECT_FALSE(m_queue().currentCalledElsewhere());

    // The contact shown, marked called elsewhere meanwhile, says so at once.
    ASSERT_TRUE(m_queue().previous());
    EXPECT_FALSE(m_queue().currentCalledElsewhere());
    ASSERT_TRUE(markedCalledElsewhere(dir(), 6, kToday));
    EXPECT_TRUE(m_files->contacts().watch.poll());
    EXPECT_TRUE(m_queue().currentCalledElsewhere());
    EXPECT_EQ(m_queue().current().integer(con::LCL), kToday);
}

TEST_F(CallQueueTest, HotListInKeyOrderAndStartAtTheHighlightedContact) {
    ASSERT_TRUE(m_queue().start(CallList::Hot));
    // Contacts 2, 5 and 6 count here: the HOT list goes by category, so a future recall date or
    // none at all does not keep a contact out.
    EXPECT_EQ(walk(m_queue()).size(), 3u);
    ASSERT_TRUE(m_queue().start(CallList::Hot, m_positions[5]));
    EXPECT_EQ(pid(m_queue()), 5);
    // A highlighted contact that is not in the list starts it at its first.
    ASSERT_TRUE(m_queue().start(CallList::Due, m_positions[3]));
    EXPECT_EQ(pid(m_queue()), 4);
    ASSERT_TRUE(m_queue().start(CallList::Due, m_positions[6]));
    // Starting at 6 does not drop 4 from the list; the walk goes forward, so it just does not meet
    // it.
    EXPECT_EQ(walk(m_queue()), (std::vector<std::int64_t>{6, 1}));
}

// The place ("3 of 12") in a list with equal keys: several contacts due the same day,
// a hidden one among them, a category that only looks hidden ("hide") and one that only
// looks HOT ("Hot"). Counted once at the start anywhere in the list, then kept by the
// steps (skips included), it is each contact's place in the walk, for both lists.
TEST_F(CallQueueTest, ThePlaceIsTheContactsPlaceInTheWalkFromAnyStartAndThroughEverySkip) {
    add(7, "Tie a", "", kToday - 10);
    add(8, "Tie hidden", "Hide", kToday - 10);
    add(9, "Tie b", "hide", kToday - 10);
    add(10, "Hot not HOT", "Hot", kToday - 2);
    add(11, "Hot last", "HOT", kToday - 10);
    add(12, "Hidden later", "Hide", kToday - 1);
    for (CallList list : {CallList::Due, CallList::Hot}) {
        SCOPED_TRACE(list == CallList::Due ? "due" : "hot");
        ASSERT_TRUE(m_queue().start(list));
        const std::vector<std::int64_t> order = walk(m_queue());
        ASSERT_EQ(order.size(), list == CallList::Due ? 7u : 4u);  // 4 7 9 11 10 6 1; 2 5 6 11
        const auto n = std::int64_t(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_TRUE(m_queue().start(list, m_positions[order[i]]));
            EXPECT_EQ(m_queue().place(), std::nullopt);  // not counted yet
            m_queue().countPlace();
            EXPECT_EQ(m_queue().place(), std::int64_t(i + 1)) << "started at " << order[i];
            EXPECT_EQ(m_queue().count(), n);
        }
        ASSERT_TRUE(m_queue().start(list));
        m_queue().countPlace();
        for (size_t i = 1; i < order.size(); ++i) {
            ASSERT_TRUE(m_queue().next());
            EXPECT_EQ(m_queue().place(), std::int64_t(i + 1));
        }
        ASSERT_TRUE(m_queue().start(list));
        m_queue().countPlace();
        ASSERT_TRUE(m_queue().next());
        ASSERT_TRUE(m_queue().skip());  // the second left out: the third is shown
        EXPECT_EQ(m_queue().place(), 3);
        ASSERT_TRUE(m_queue().previous());  // back over the skipped one to the first
        EXPECT_EQ(m_queue().place(), 1);
        ASSERT_TRUE(m_queue().next());
        EXPECT_EQ(m_queue().place(), 3);
        EXPECT_EQ(m_queue().count(), n);
    }
}

// A contact recalled past today leaves the due list: the count drops, the contact has no
// place, and the next one takes the place it had. Another station's write counts again.
TEST_F(CallQueueTest, ThePlaceFollowsARecallHereAndAWriteAtAnotherStation) {
    ASSERT_TRUE(m_queue().start(CallList::Due));  // 4 6 1
    m_queue().countPlace();
    ASSERT_TRUE(m_queue().next());
    ASSERT_EQ(m_queue().place(), 2);
    ASSERT_EQ(m_queue().recallIn(5), Outcome::Ok);
    EXPECT_EQ(m_queue().place(), std::nullopt);
    EXPECT_EQ(m_queue().count(), 2);
    ASSERT_TRUE(m_queue().next());
    EXPECT_EQ(pid(m_queue()), 1);
    EXPECT_EQ(m_queue().place(), 2);
    ASSERT_TRUE(m_queue().previous());
    EXPECT_EQ(m_queue().place(), 1);

    // Another station gives the undated contact 5 a recall date before contact 4's.
    QProcess p;
    p.start(VX_STATION_TOOL, {"set", QString::fromStdString(dir()), "5", "CON:RCDATE",
                              QString::number(kToday - 20)});
    ASSERT_TRUE(p.waitForFinished(10000) && p.exitCode() == 0);
    EXPECT_TRUE(m_files->contacts().watch.poll());
    ASSERT_TRUE(m_queue().counting());  // in steps, as the window runs it
    ASSERT_TRUE(m_queue().next());      // a step taken meanwhile is kept: contact 1
    while (m_queue().countStep()) {
    }
    EXPECT_EQ(pid(m_queue()), 1);  // 5 4 1
    EXPECT_EQ(m_queue().place(), 3);
    EXPECT_EQ(m_queue().count(), 3);
}

TEST_F(CallQueueTest, SkippedContactsAreLeftOutOfTheRound) {
    ASSERT_TRUE(m_queue().start(CallList::Due));
    ASSERT_TRUE(m_queue().next());  // 6
    ASSERT_TRUE(m_queue().skip());
    // Skipping 6 moves straight on to 1, and stepping back from there lands on 4, as 6 is no
    // longer part of the round.
    EXPECT_EQ(pid(m_queue()), 1);
    ASSERT_TRUE(m_queue().previous());
    EXPECT_EQ(pid(m_queue()), 4);
    // Skipping the last one steps back.
    ASSERT_TRUE(m_queue().start(CallList::Due, m_positions[1]));
    ASSERT_TRUE(m_queue().skip());
    // Contact 6 was skipped in the round before and is back, so start() also forgets earlier
    // skips.
    EXPECT_EQ(pid(m_queue()), 6);
}

TEST_F(CallQueueTest, CalledAndRecallWriteTodayFromTheClockToTheCurrentContact) {
    ASSERT_TRUE(m_queue().start(CallList::Due));
    ASSERT_TRUE(m_queue().next());  // 6
    m_day = kToday + 3;             // the clock moved on since the list was opened
    EXPECT_EQ(m_queue().called(), Outcome::Ok);
    // The date written is 739003, today at the moment of the call, not the 739000 that held when
    // the list was started. Contact 4 shows that no neighbour was touched.
    EXPECT_EQ(load(6).date(con::LCL), kToday + 3);
    EXPECT_EQ(load(4).date(con::LCL), 0);
    EXPECT_EQ(m_queue().recallIn(14), Outcome::Ok);
    EXPECT_EQ(m_queue().recallDays(), 14);
    // The 14 days count from the moved clock: 739003 plus 14 is 739017, or kToday + 17. The chosen
    // number of days is also remembered.
    EXPECT_EQ(load(6).date(con::RCDATE), kToday + 17);
    EXPECT_EQ(load(6).date(con::LCL), kToday + 3);  // the first write is kept
    // It left the list, and the list goes on from where it stood: contact 1, then 2,
    // which fell due with the new day.
    EXPECT_EQ(walk(m_queue()), (std::vector<std::int64_t>{6, 1, 2}));
}

TEST_F(CallQueueTest, NoteIsAppendedWithItsDateAndRefusedWhenItDoesNotFit) {
    ASSERT_TRUE(m_queue().start(CallList::Due, m_positions[1]));
    EXPECT_EQ(m_queue().appendNote("left a message"), NoteOutcome::Appended);
    const std::string first = load(1).memo(con::REMARKS);
    // The 15 characters are the note's 14 and the space before it; what remains in front is the
    // date.
    EXPECT_EQ(first.substr(first.size() - 15), " left a message");
    EXPECT_EQ(first.find('\n'), std::string::npos);  // the first line needs no break
    EXPECT_EQ(m_queue().appendNote("call back"), NoteOutcome::Appended);
    const std::string date = first.substr(0, first.size() - 15);
    EXPECT_EQ(date, "04/24/2024") << "today by the clock, in the form's date picture";
    EXPECT_EQ(load(1).memo(con::REMARKS), first + "\n" + date + " call back");
    // A note of blanks counts as empty and is turned down before anything is written.
    EXPECT_EQ(m_queue().appendNote("   "), NoteOutcome::Empty);

    // Filled up to one character short of what the note needs: refused whole.
    const int max = m_files->contacts().buffer.def().field(con::REMARKS).maxSize;
    auto& c = load(4);
    c.setMemo(con::REMARKS, std::string(max - 20, 'x'));
    ASSERT_EQ(m_files->contacts().fm.update(ChangedText::Plain), Outcome::Ok);
    // The queue must start after the memo was filled, so that it works with the long remark and
    // counts the line break a further note needs.
    ASSERT_TRUE(m_queue().start(CallList::Due, m_positions[4]));
    // With 20 characters free, the break, the ten-character date and the space take 12, leaving 8
    // for the text. Nine are refused and eight fill the memo to exactly its maximum.
    const std::string fits(20 - m_queue().noteText("").size(), 'n');
    EXPECT_EQ(m_queue().appendNote(fits + "n"), NoteOutcome::TooLong);
    EXPECT_EQ(lastMessage().title, "Note Not Added");
    EXPECT_EQ(load(4).memo(con::REMARKS), std::string(max - 20, 'x'));
    EXPECT_EQ(m_queue().appendNote(fits), NoteOutcome::Appended);
    EXPECT_EQ(load(4).memo(con::REMARKS).size(), std::size_t(max));
}

TEST_F(CallQueueTest, AnotherStationsChangeIsShownAndNotOverwritten) {
    // The queue now holds contact 4 as it was before the other station's change, which is what the
    // later write is compared against.
    ASSERT_TRUE(m_queue().start(CallList::Due));  // 4, as read now
    {
        runtime::ScriptedSink sink;
        runtime::ErrorManager errors{&sink};
        // A second set of managers on the same directory has its own buffers, so its update stays
        // unknown to the queue until the queue next goes to the file.
        DataFiles other(storage::openSqliteDatabase(dir()), errors);
        auto& o = other.contacts();
        o.rm.open();
        o.buffer.setNumber(con::PID, 4);
        ASSERT_EQ(o.fm.fetch(con::KeyPID), Outcome::Ok);
        o.buffer.setText(con::COMPANY, "Theirs");
        o.buffer.setMemo(con::REMARKS, "their remark");
        ASSERT_EQ(o.fm.update(ChangedText::Plain), Outcome::Ok);
        o.rm.close();
    }
    // The refused write leaves the call date at 0, reports the conflict, and replaces the queue's
    // copy with the other station's record, so the user sees what changed.
    EXPECT_EQ(m_queue().called(), Outcome::Changed);
    EXPECT_EQ(lastMessage().title, "Record Was Not Updated");
    EXPECT_EQ(std::get<std::string>(m_queue().current().values[con::COMPANY]), "Theirs");
    EXPECT_EQ(load(4).date(con::LCL), 0);
    EXPECT_EQ(load(4).memo(con::REMARKS), "their remark");
    // Now showing their version, the next action writes over it.
    EXPECT_EQ(m_queue().appendNote("ok"), NoteOutcome::Appended);
    // By now the remarks are not empty, so noteText() begins with a line break; substr(1) drops it
    // because the expected text already spells it out.
    EXPECT_EQ(load(4).memo(con::REMARKS), "their remark\n" + m_queue().noteText("ok").substr(1));
    EXPECT_EQ(load(4).text(con::COMPANY), "Theirs");
}

}  // namespace
}  // namespace vx::contacts
