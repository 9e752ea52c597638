/*
 * Checks how a contact and the issue and work records that link to it are kept consistent when the
 * contact is renumbered, deleted, or given a reserved number that is then handed back. Each test
 * fills the files through small helpers, loads one contact into the buffer, runs one operation,
 * and then lists what is left in the files. A database wrapper makes a chosen write, delete or
 * read fail, and a message sink supplies the scripted answers and records the messages shown. The
 * helpers share one record buffer per file, so the order in which they are called matters.
 */
#include <sqlite3.h>

#include "data_fixture.h"
#include "faulty_database.h"

namespace vx::data::testing {
namespace {

using runtime::Answer;

class Relations : public DataTest {
protected:
    // The raw pointer is taken before the move, because db is null afterwards. DataFiles then owns
    // the database, so m_faulty may be used only while that object keeps it.
    std::unique_ptr<DataFiles> makeFiles() override {
        auto db = std::make_unique<FaultyDatabase>(storage::openSqliteDatabase(dir()));
        m_faulty = db.get();
        return std::make_unique<DataFiles>(std::move(db), m_errors);
    }
    void SetUp() override {
        DataTest::SetUp();
        m_files->contacts().rm.open();
    }
    void TearDown() override { m_files->contacts().rm.close(); }

    // The link to the contact is text here but a number in addWork. A failed ASSERT in these
    // helpers returns from the helper only, and the test itself runs on.
    void addIssue(const std::string& conpid, const std::string& type) {
        auto& i = m_files->issue();
        i.buffer.clear();
        ASSERT_EQ(i.fm.reserveNumber(), Outcome::Ok);
        i.buffer.setText(iss::CONPID, conpid);
        i.buffer.setText(iss::TYPE, type);
        ASSERT_EQ(i.fm.insert(), Outcome::Ok);
    }
    void addWork(std::int64_t pid, const std::string& company) {
        auto& w = m_files->work();
        w.buffer.clear();
        ASSERT_EQ(w.fm.reserveNumber(), Outcome::Ok);
        w.buffer.setNumber(wrk::PID, pid);
        w.buffer.setText(wrk::COMPANY, company);
        ASSERT_EQ(w.fm.insert(), Outcome::Ok);
    }
    // Fetches by key: the number is put into a cleared buffer and the fetch fills in the rest. The
    // update and remove calls in the tests work on the record loaded this way.
    void loadContact(std::int64_t pid) {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
    }
    // Every (link, text) pair of the two child files, in physical order.
    std::vector<std::string> children() {
        std::vector<std::string> out;
        auto& i = m_files->issue();
        // Order -1 selects no key, so a record keeps its place in the list even when its link
        // changes. Reading moves through the issue and work buffers and overwrites them, but
        // leaves a loaded contact alone.
        i.fm.setOrder(-1);
        while (i.fm.next() == Outcome::Ok)
            out.push_back("I" + i.buffer.padded(iss::CONPID) + i.buffer.text(iss::TYPE));
        auto& w = m_files->work();
        w.fm.setOrder(-1);
        while (w.fm.next() == Outcome::Ok)
            out.push_back("W" + std::to_string(w.buffer.number(wrk::PID)) +
                          w.buffer.text(wrk::COMPANY));
        return out;
    }
    // Lists the numbers in key order. This overwrites the contact buffer, so it must not come
    // between loadContact and the update or remove that uses the loaded record.
    std::vector<std::int64_t> contactPids() {
        std::vector<std::int64_t> out;
        auto& c = m_files->contacts();
        c.fm.setOrder(con::KeyPID);
        while (c.fm.next() == Outcome::Ok) out.push_back(c.buffer.number(con::PID));
        return out;
    }
    // Contact 5 gets two issues and two work records, with one of each for contact 6 in between. A
    // change to 5 therefore has to pass over a record that is not its own.
    void family() {
        addContact(5, "Acme");
        addContact(6, "Other");
        addIssue("5", "call back");
        addIssue("6", "quote");
        addIssue("5", "visit");
        addWork(5, "Acme");
        addWork(6, "Other");
        addWork(5, "Acme");
    }
    FaultyDatabase* m_faulty = nullptr;
};

// The user count shows how often a file is held open. Opening through Issue or Work raises all
// three counts from 1 to 2, and the close brings them back; Cat is not related and stays at 0.
TEST_F(Relations, OpeningAnyOfTheThreeOpensAllOfThemOnce) {
    // The fixture holds Contacts (so all three) open once already.
    for (FileId f : {FileId::Contacts, FileId::Issue, FileId::Work}) {
        EXPECT_EQ(m_files->fm(f).users(), 1);
    }
    for (FileId f : {FileId::Issue, FileId::Work}) {
        m_files->rm(f).open();
        EXPECT_EQ(m_files->fm(FileId::Contacts).users(), 2);
        EXPECT_EQ(m_files->fm(FileId::Issue).users(), 2);
        EXPECT_EQ(m_files->fm(FileId::Work).users(), 2);
        m_files->rm(f).close();
    }
    EXPECT_EQ(m_files->fm(FileId::Cat).users(), 0);
    EXPECT_EQ(m_files->fm(FileId::Work).users(), 1);
}

TEST_F(Relations, ANewContactNumberIsCarriedIntoItsIssuesAndWork) {
    family();
    loadContact(5);
    auto& c = m_files->contacts();
    // Called while the buffer still holds 5, before the new number is set: the children can be
    // found only by the old number.
    c.rm.beginChange();
    c.buffer.setNumber(con::PID, 1234567);
    ASSERT_EQ(c.rm.update(ChangedText::FromRecallForm), Outcome::Ok);
    // The issue link is padded to ten characters, so 1234567 is followed by three blanks and 6 by
    // nine. The records of contact 6 keep their number and their place.
    EXPECT_EQ(children(), (std::vector<std::string>{"I1234567   call back", "I6         quote",
                                                    "I1234567   visit", "W1234567Acme", "W6Other",
                                                    "W1234567Acme"}));
    EXPECT_EQ(contactPids(), (std::vector<std::int64_t>{6, 1234567}));
    EXPECT_TRUE(m_sink.messages().empty());
}

TEST_F(Relations, AFailureInTheMiddleOfTheCascadeLeavesEveryFileAsItWas) {
    family();
    const auto before = children();
    loadContact(5);
    auto& c = m_files->contacts();
    c.rm.beginChange();
    c.buffer.setNumber(con::PID, 9);
    // Work is done first; the second issue rewrite fails.
    m_faulty->faulty("Issue").failPutAt = m_faulty->faulty("Issue").puts + 2;
    // By the time this fails, both work records and the first issue have already been rewritten to
    // 9. Finding the children equal to the earlier list shows that those writes were undone too.
    // The failure point is the current put count plus 2, so the puts made while filling the files
    // do not matter.
    EXPECT_EQ(c.rm.update(ChangedText::FromRecallForm), Outcome::Failed);
    EXPECT_EQ(titles(), std::vector<std::string>{"Record was not updated"});
    EXPECT_EQ(children(), before);
    EXPECT_EQ(contactPids(), (std::vector<std::int64_t>{5, 6}));
}

struct DeleteCase {
    const char* name;
    bool work, issue;
    const char* refusedBy;  // nullptr: deleted
};

// Runs the delete with each mix of children. The confirmation comes first and is answered Yes, so
// a refusal shows up as a second message, and the contact must still be there.
class RestrictedDelete : public Relations, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(RestrictedDelete, AContactWithChildrenStays) {
    const auto& p = GetParam();
    addContact(5, "Acme");
    if (p.issue) addIssue("5", "call");
    if (p.work) addWork(5, "Acme");
    loadContact(5);
    m_sink.script({Answer::Yes});
    Outcome o = m_files->contacts().rm.remove(true);
    if (p.refusedBy) {
        EXPECT_EQ(o, Outcome::Failed);
        EXPECT_EQ(titles(), (std::vector<std::string>{"Confirm Delete",
                                                      "Referential Integrity Delete Error"}));
        EXPECT_EQ(lastMessage().text,
                  std::string("This record is referenced from the file ") + p.refusedBy +
                      ". This record cannot be deleted while these references exist.");
        EXPECT_EQ(contactPids(), std::vector<std::int64_t>{5});
    } else {
        EXPECT_EQ(o, Outcome::Ok);
        EXPECT_EQ(titles(), std::vector<std::string>{"Confirm Delete"});
        EXPECT_TRUE(contactPids().empty());
    }
}

// With both kinds of children the message names Work, as that file is checked before Issue and the
// first one with a reference ends the delete.
INSTANTIATE_TEST_SUITE_P(Children, RestrictedDelete,
                         ::testing::Values(DeleteCase{"WorkOnly", true, false, "Work"},
                                           DeleteCase{"IssuesOnly", false, true, "Issue"},
                                           DeleteCase{"Both", true, true, "Work"},
                                           DeleteCase{"None", false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Relations, NoToTheConfirmationLeavesAllAsItWas) {
    addContact(5);
    loadContact(5);
    m_sink.script({Answer::No});
    // Declining gives the same Failed outcome as an error, so a caller cannot tell the two apart
    // by the result.
    EXPECT_EQ(m_files->contacts().rm.remove(true), Outcome::Failed);
    EXPECT_EQ(contactPids(), std::vector<std::int64_t>{5});
}

TEST_F(Relations, AFailedDeleteIsOfferedAgainAndYesRepeatsIt) {
    addContact(5);
    loadContact(5);
    // Removes are counted from the start of the test. The first one fails, Ok closes the error
    // message, and Yes to the second message makes remove number 2, which succeeds.
    m_faulty->faulty("Contacts").failRemoveAt = 1;
    m_sink.script({Answer::Ok, Answer::Yes});
    EXPECT_EQ(m_files->contacts().rm.remove(false), Outcome::Ok);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Record was not deleted", "Record Delete Error"}));
    EXPECT_EQ(m_sink.messages()[0].text,
              "An error (Database Engine Error (99): disk I/O error (injected)) was experienced "
              "when deleting a record from the Contacts file.");
    EXPECT_TRUE(contactPids().empty());

    addContact(6);
    loadContact(6);
    // Removes 1 and 2 were used up above, so 3 is the first attempt on contact 6. The No ends it
    // there, with the contact kept.
    m_faulty->faulty("Contacts").failRemoveAt = 3;
    m_sink.script({Answer::Ok, Answer::No});
    EXPECT_EQ(m_files->contacts().rm.remove(false), Outcome::Failed);
    EXPECT_EQ(contactPids(), std::vector<std::int64_t>{6});
}

// A number is reserved under the write lock; a read failure there is told after it.
TEST_F(Relations, AReservationThatCannotReadTheHighestNumberTellsItAfterTheLock) {
    auto& w = m_files->work();
    ASSERT_EQ(w.fm.ensureOpen(), Outcome::Ok);
    m_faulty->faulty("Work").failLastAt = 1;
    // Starts as true so that the test also fails if no message is shown and the callback never
    // runs.
    bool lockedWhileShown = true;
    m_sink.setWhileShown(
        [&](const runtime::Message&) { lockedWhileShown = m_files->database().inTransaction(); });
    w.buffer.clear();
    EXPECT_EQ(w.fm.reserveNumber(), Outcome::Failed);
    // The callback refers to a local variable, so it is taken out before the test returns.
    m_sink.setWhileShown({});
    EXPECT_EQ(titles(), std::vector<std::string>{"Record Retrieval Error"});
    EXPECT_FALSE(lockedWhileShown);
    EXPECT_FALSE(w.fm.reservationPending());
}

// Issues and work records whose contact is gone (deleted at another station, or written
// by another tool): a new contact's number is none of theirs, and giving it back leaves
// them. The issue's link is a text, whose key orders "10" before "9".
struct CarriedNumbers {
    const char* name;
    std::vector<std::string> issues;
    std::vector<std::int64_t> work;
    std::int64_t expected;
};
// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const CarriedNumbers& c, std::ostream* os) { *os << c.name; }

class NumbersChildrenCarry : public Relations,
                             public ::testing::WithParamInterface<CarriedNumbers> {};

TEST_P(NumbersChildrenCarry, AreNotGivenToANewContact) {
    addContact(1, "One");
    addContact(2, "Two");
    for (const auto& i : GetParam().issues) addIssue(i, "orphan");
    for (std::int64_t w : GetParam().work) addWork(w, "orphan");
    const auto before = children();
    auto& c = m_files->contacts();
    // Cleared before the reservation, which leaves the new number in the buffer, where the next
    // check reads it.
    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    EXPECT_EQ(c.buffer.number(con::PID), GetParam().expected);
    EXPECT_EQ(c.fm.cancelReservation(), Outcome::Ok);
    EXPECT_EQ(children(), before);
    EXPECT_EQ(contactPids(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(m_sink.messages().empty());
}

// Contacts 1 and 2 exist, so 3 would be next. A work record moves the start past its own number: 9
// gives 10. Issue links are only stepped over while taken: with 3, 10 and 4, both 3 and 4 are
// skipped and 5 is free, although 10 is in use and sorts first as text.
INSTANTIATE_TEST_SUITE_P(
    Relations, NumbersChildrenCarry,
    ::testing::Values(CarriedNumbers{"IssueAndWorkOnTheNext", {"3"}, {3}, 4},
                      CarriedNumbers{"WorkFarPast", {}, {9}, 10},
                      CarriedNumbers{
                          "IssuesInARowAndOneOrderedBeforeThem", {"3", "10", "4"}, {}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Giving a number back takes what this station added under it while it was pending, as
// added or as it rewrote it since, and nothing another tool wrote under the same number.
TEST_F(Relations, GivingANumberBackDeletesOnlyTheChildrenAddedUnderIt) {
    addContact(1, "One");
    auto& c = m_files->contacts();
    c.buffer.clear();
    ASSERT_EQ(c.fm.reserveNumber(), Outcome::Ok);
    ASSERT_EQ(c.buffer.number(con::PID), 2);
    addIssue("2", "mine");
    addWork(2, "mine");
    addIssue("1", "of one");  // while the number is pending, for another contact
    // This station rewrites its issue once (the issue form's OK after a change).
    auto& i = m_files->issue();
    i.buffer.clear();
    i.buffer.setText(iss::CONPID, "2");
    // At this point only one issue carries "2", so the fetch by link can find no other. The record
    // written by the other tool comes later.
    ASSERT_EQ(i.fm.fetch(iss::KeyConPID), Outcome::Ok);
    i.buffer.setText(iss::TYPE, "mine again");
    ASSERT_EQ(i.fm.update(ChangedText::Plain), Outcome::Ok);
    // Another tool writes under the pending number.
    sqlite3* db = nullptr;
    // These rows go in through a separate connection, past the file managers, so this station has
    // no note of having added them. They differ from its own records in number and text but carry
    // the same link.
    for (const char* sql : {"INSERT INTO Issue (NUM, CONPID, TYPE) VALUES (90, '2', 'theirs')",
                            "INSERT INTO Work (NUM, PID, COMPANY) VALUES (90, 2, 'theirs')"}) {
        const std::string file =
            path(std::string(sql).find("Issue") != std::string::npos ? "ISSUE.TPS" : "WORK.TPS");
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(c.fm.cancelReservation(), Outcome::Ok);
    // The issue added here is gone even though its text changed after it was added, and so is the
    // work record. Both rows marked "theirs" stay, as does the issue of contact 1 that was added
    // while number 2 was pending.
    EXPECT_EQ(children(),
              (std::vector<std::string>{"I1         of one", "I2         theirs", "W2theirs"}));
    EXPECT_EQ(contactPids(), std::vector<std::int64_t>{1});
    EXPECT_TRUE(m_sink.messages().empty());
}

}  // namespace
}  // namespace vx::data::testing
