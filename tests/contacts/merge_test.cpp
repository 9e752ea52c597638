// Merging contacts and undoing a merge, on the files and on the server: the values
// picked and joined, the issues and work records moved, another station's change
// stopping the merge, the merge log, and what refuses an undo.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <fstream>

#include "data/data_fixture.h"
#include "data/merge_contacts.h"
#include "data/merge_log.h"
#include "platform/storage/storage_choice.h"
#include "support/contact_children.h"
#include "support/pg_test_server.h"

namespace vx::data::testing {
namespace {

using storage::Record;
using storage::Value;

// Builds a contact in memory, no file involved. The values go in by column index with no
// conversion, so a caller must give the type the column holds. That is why the cases spell out
// std::int64_t(740000) and std::string("...").
Record contactOf(std::int64_t pid, std::initializer_list<std::pair<int, Value>> values) {
    RecordBuffer b(contactsDef());
    b.setNumber(con::PID, pid);
    for (const auto& [col, v] : values) b.record().values[size_t(col)] = v;
    return b.record();
}

TEST(MergePicks, TheKeptValueUnlessEmptyThenTheFirstOtherOne) {
    const std::vector<Record> contacts = {
        contactOf(5, {{con::CONTACT, std::string("Ann Lee")}, {con::EMAIL, std::string("")}}),
        contactOf(9, {{con::CONTACT, std::string("A. Lee")},
                      {con::EMAIL, std::string("  ")},
                      {con::RCDATE, std::int64_t(740000)}}),
        contactOf(12, {{con::EMAIL, std::string("ann@lee.example")},
                       {con::RCDATE, std::int64_t(741000)},
                       {con::CITY, std::string("Ely")}}),
    };
    // `kept` and `from` are positions in `contacts`, not contact numbers: 0, 1 and 2 stand for
    // contacts 5, 9 and 12. `field` is the column the case is about.
    struct Case {
        int kept, field, from;
    };
    const Case cases[] = {
        {0, con::CONTACT, 0},                    // both have one: the kept contact's
        {0, con::EMAIL, 2},                      // blanks are empty: the first with an address
        {0, con::RCDATE, 1},                     // no date is 0
        {0, con::CITY, 2},    {0, con::PID, 0},  // the number is the kept one's, whatever
        {2, con::CONTACT, 0},                    // kept has none: the first other in order
        {2, con::RCDATE, 2},  {1, con::PID, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(contactsDef().field(c.field).column + " kept " + std::to_string(c.kept));
        // Two rows traced: for EMAIL with 0 kept, position 0 holds "" and position 1 two blanks,
        // so position 2 is picked. For RCDATE position 1's 740000 wins although position 2 has the
        // later 741000, because the order of the contacts decides and not the size of the date.
        const MergeChoice choice = proposeMerge(contacts, c.kept);
        EXPECT_EQ(choice.pick[size_t(c.field)], c.from);
    }
    // The memo columns do not follow the rule of picking one contact. They are proposed as a join
    // even here, where none of the three contacts was given text in them.
    const MergeChoice choice = proposeMerge(contacts, 0);
    for (int memo : {con::MEMO, con::STATUSMEMO, con::REMARKS})
        EXPECT_EQ(choice.pick[size_t(memo)], kJoined);
    Record out;
    std::string refused;
    // The choice only names sources; mergedValues turns it into a record. Here that record draws
    // on all three contacts: number 5 from position 0, the address from position 2 and the date
    // from position 1.
    ASSERT_TRUE(mergedValues(contacts, choice, out, refused));
    EXPECT_EQ(out.values[con::PID], Value(std::int64_t(5)));
    EXPECT_EQ(out.values[con::EMAIL], Value(std::string("ann@lee.example")));
    EXPECT_EQ(out.values[con::RCDATE], Value(std::int64_t(740000)));
}

TEST(MergePicks, PartsJoinedOnceInOrder) {
    struct Case {
        std::vector<std::string> parts;
        std::string joined;
    };
    // Parts are compared with the blanks around them taken off, so " Same \n" is a repeat of
    // "Same" and is dropped. Only a whole part counts as a repeat: "Zweite Zeile" is added in the
    // last row although the part before it begins with the same words.
    const Case cases[] = {
        {{"Called twice", "", "Wants a quote"}, "Called twice\nWants a quote"},
        {{"Same", "Same", "Other", " Same \n"}, "Same\nOther"},
        {{"", "  ", ""}, ""},
        {{"Zweite Zeile\nzwei", "Zweite Zeile"}, "Zweite Zeile\nzwei\nZweite Zeile"},
    };
    for (const Case& c : cases) EXPECT_EQ(joinParts(c.parts), c.joined);
}

TEST(MergePicks, AJoinThatDoesNotFitIsRefusedNotCut) {
    const int size = contactsDef().field(con::REMARKS).maxSize;
    // Each text fits the column alone, but together they have size - 10 + 20 = size + 10
    // characters, before the line break between them is counted.
    const std::vector<Record> contacts = {
        contactOf(1, {{con::REMARKS, std::string(size_t(size) - 10, 'a')}}),
        contactOf(2, {{con::REMARKS, std::string(20, 'b')}}),
    };
    // The proposal is still a join here. Whether it fits is found out only when mergedValues
    // builds the record, so a caller has to check that result before writing anything.
    MergeChoice choice = proposeMerge(contacts, 0);
    Record out;
    std::string refused;
    EXPECT_FALSE(mergedValues(contacts, choice, out, refused));
    // The refusal names the column, so the user can tell which field needs another pick.
    EXPECT_NE(refused.find("REMARKS"), std::string::npos) << refused;
    // Picking one of them instead fits.
    choice.pick[con::REMARKS] = 1;
    ASSERT_TRUE(mergedValues(contacts, choice, out, refused));
    EXPECT_EQ(out.values[con::REMARKS], Value(std::string(20, 'b')));
}

TEST(MergeLogRecord, ReadsBackWhatWasWrittenAndRefusesDamage) {
    MergeRecord m;
    // Quotes, a line break and letters outside ASCII are the characters a text encoding most
    // easily spoils, so the values carry all three.
    m.keptBefore = contactOf(3, {{con::MEMO, std::string("Zoë \"quoted\"\nline")}}).values;
    m.keptAfter = contactOf(3, {{con::RCDATE, std::int64_t(3652059)}}).values;
    m.merged = {contactOf(4, {}).values, contactOf(8, {{con::CITY, std::string("Åre")}}).values};
    // The second number of each pair is 4 or 8, the contacts in `merged`. None is 3, the kept
    // contact, whose own records do not move.
    m.issues = {{17, 4}, {18, 8}};
    m.work = {{2, 8}};
    MergeRecord back;
    std::string why;
    ASSERT_TRUE(decodeMergeRecord(encodeMergeRecord(m), back, why)) << why;
    EXPECT_EQ(back.keptBefore, m.keptBefore);
    EXPECT_EQ(back.keptAfter, m.keptAfter);
    EXPECT_EQ(back.merged, m.merged);
    EXPECT_EQ(back.issues, m.issues);
    EXPECT_EQ(back.work, m.work);
    // Four kinds of damage: no text at all, valid JSON that is not an object, an object with a
    // list too short and the other members absent, and text that is not JSON. Each must give
    // false, not a partly filled record that passes for a whole one.
    for (const std::string bad : {"", "[]", "{\"keptBefore\":[1,2]}", "{not json"})
        EXPECT_FALSE(decodeMergeRecord(bad, back, why)) << bad;
}

// An entry logged before the contacts had their import date (layout version 2) holds one
// value fewer a contact: it reads with the date empty, every other value in its place.
TEST(MergeLogRecord, AnEntryOfTheLayoutBeforeTheImportDateReadsWithTheDateEmpty) {
    MergeRecord m;
    m.keptBefore =
        contactOf(3, {{con::USER6, std::string("six")}, {con::MEMO, std::string("m")}}).values;
    m.keptAfter = m.keptBefore;
    m.merged = {contactOf(4, {{con::REMARKS, std::string("r")}}).values};
    // The missing date is expected back as the integer 0. Values compare by type as well as
    // content, so the expected lists must hold a std::int64_t here for the comparison below to
    // succeed.
    m.keptBefore[con::IMPDATE] = m.keptAfter[con::IMPDATE] = m.merged[0][con::IMPDATE] =
        std::int64_t(0);
    std::string text = encodeMergeRecord(m);
    // The same entry as version 2 wrote it: the import date's value taken out of each list.
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    // The array is taken by value, so the caller's stays whole. Removing one element moves each
    // later value one place down, and the decoder has to undo that shift. Using the column id as
    // the position relies on the list being in column order.
    auto older = [](QJsonArray a) {
        a.removeAt(con::IMPDATE);
        return a;
    };
    // toArray gives a copy, so the shortened list has to be assigned back to change the object.
    o["keptBefore"] = older(o["keptBefore"].toArray());
    o["keptAfter"] = older(o["keptAfter"].toArray());
    o["merged"] = QJsonArray{older(o["merged"].toArray()[0].toArray())};
    text = QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    MergeRecord back;
    std::string why;
    ASSERT_TRUE(decodeMergeRecord(text, back, why)) << why;
    EXPECT_EQ(back.keptBefore, m.keptBefore);
    EXPECT_EQ(back.merged, m.merged);
    EXPECT_EQ(std::get<std::string>(back.keptBefore[con::MEMO]), "m");
}

// ---- on the files and on the server --------------------------------------------------

enum class Driver { Files, Server };

// Runs each TEST_P below once on the files and once on the server, with the same expectations for
// both. SetUp leaves three contacts with issues and work records under them, and the files stay
// open until TearDown.
class Merge : public DataTest, public ::testing::WithParamInterface<Driver> {
protected:
    // For the server the schema and the INI must exist before DataTest::SetUp, because the files
    // are opened there through makeFiles, which reads the INI to choose the driver. The merge
    // object and the contacts come after, since they need open files.
    void SetUp() override {
        if (GetParam() == Driver::Server) {
            // A skip returns from SetUp before m_files is made, yet TearDown still runs. That is
            // the reason for the null check there.
            if (!vx::test::testServer().available) GTEST_SKIP() << vx::test::testServer().why;
            ASSERT_TRUE(m_dir.isValid());
            // The name of a parameterised test includes its instance, as in ".../Server", and the
            // schema is created under that name.
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            m_schema = std::make_unique<vx::test::TestSchema>(info->name());
            ASSERT_TRUE(m_schema->error().ok()) << m_schema->error().detail;
            const auto& s = m_schema->settings();
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before anything reads the INI.
            std::ofstream(path("korvan.INI"))
                << "[Storage]\nDriver=PostgreSQL\nHost=" << s.host << "\nPort=" << s.port
                << "\nDatabase=" << s.database << "\nSchema=" << s.schema << "\nUser=" << s.user
                << "\n";
        }
        DataTest::SetUp();
        m_merge = std::make_unique<ContactMerge>(*m_files, m_clock, MergeAuthor{"desk-2", "ann"});
        for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
            m_files->rm(id).open();
        // Each contact has something the others lack, so a merge that left one out would show: 1
        // has the company that is kept, 2 the only address, 3 the second remark. The children
        // number 1 + 2 + 3 = 6 issues and as many work records, of which 5 move when 1 is kept.
        addContact(1, "Lee Co");
        addContact(2, "");
        addContact(3, "Lee Company");
        setField(2, con::EMAIL, "ann@lee.example");
        setField(1, con::REMARKS, "Met at the fair");
        setField(3, con::REMARKS, "Prefers mail");
        addChildren(1, 1);
        addChildren(2, 2);
        addChildren(3, 3);
    }
    void TearDown() override {
        if (m_files)
            for (FileId id : {FileId::Contacts, FileId::Issue, FileId::Work, FileId::MergeLog})
                m_files->rm(id).close();
        // Taken down in the reverse order of use: the merge works on the files, and on the server
        // the files work in the schema, so the schema goes last.
        m_merge.reset();
        m_files.reset();
        m_schema.reset();
    }
    // Replaces the base fixture's way of opening the files, so that both drivers are opened by the
    // same two calls and only the INI differs.
    std::unique_ptr<DataFiles> makeFiles() override {
        return std::make_unique<DataFiles>(
            storage::openChosenDatabase(dir(), storage::readStorageChoice(path("korvan.INI"))),
            m_errors);
    }

    void setField(std::int64_t pid, int field, const std::string& text) {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        // The whole record is fetched before the one field is set, because update writes the
        // buffer: from a cleared buffer it would blank the other columns. The contact must exist.
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_EQ(c.fm.fetch(con::KeyPID), Outcome::Ok);
        c.buffer.setText(field, text);
        ASSERT_EQ(c.fm.update(ChangedText::Plain), Outcome::Ok);
    }
    void addChildren(std::int64_t pid, int n) { test::addChildren(*m_files, pid, n); }
    // Every record of a file, in key order.
    std::vector<Record> all(FileId id, int key) {
        storage::ViewSpec viewSpec;
        viewSpec.key = key;
        storage::Error e;
        auto view = m_files->fm(id).file()->view(viewSpec, e);
        std::vector<Record> out;
        // `view &&` keeps a view that could not be opened from being used. At most 1000 records
        // are read, far above what these tests create; a larger file would be cut short without a
        // failure.
        EXPECT_TRUE(view && view->first(1000, out).ok() && e.ok()) << e.detail;
        return out;
    }
    // Which contact each issue and work record is under, by its number.
    std::map<std::int64_t, std::int64_t> owners(FileId id) {
        std::map<std::int64_t, std::int64_t> out;
        // Meant for the issue and work files only: any other id would be read with the work
        // layout. Column 0 is taken as the record's own number in both.
        const bool issue = id == FileId::Issue;
        for (const Record& r : all(id, 0)) {
            RecordBuffer b(issue ? issueDef() : workDef());
            b.record() = r;
            out[b.number(0)] = b.number(issue ? int(iss::CONPID) : int(wrk::PID));
        }
        return out;
    }
    // A copy of all contacts in number order, taken before and after a step to show that nothing
    // changed. With the contacts from SetUp, index 0 is contact 1, index 1 is contact 2 and index
    // 2 is contact 3.
    std::vector<std::vector<Value>> contactValues() {
        std::vector<std::vector<Value>> out;
        for (const Record& r : all(FileId::Contacts, con::KeyPID)) out.push_back(r.values);
        return out;
    }
    // Merges the contacts with the proposed values, keeping the first.
    Outcome mergeAll(std::vector<std::int64_t> pids, std::int64_t* number = nullptr) {
        std::vector<Record> read;
        // The ASSERT macros need a function returning void, so a failed read is handed back as
        // Failed and the caller's own assertion reports it.
        if (m_merge->read(pids, read) != Outcome::Ok) return Outcome::Failed;
        Record kept;
        std::string refused;
        EXPECT_TRUE(mergedValues(read, proposeMerge(read, 0), kept, refused)) << refused;
        return m_merge->merge(read, kept, number);
    }
    // A second station, as a process of its own: "set PID FIELD VALUE" or "delete PID".
    void otherStation(QStringList args, const char* says) {
        QProcess p;
        // The directory goes in after the command: {"set", "1", "CON:CITY", "Ely"} becomes set DIR
        // 1 CON:CITY Ely. `args` is a copy, so the list in the case table is not altered.
        args.insert(1, QString::fromStdString(dir()));
        p.start(VX_STATION_TOOL, args);
        // Waiting for the process to end puts its change in the files before the test goes on. Its
        // output then shows that the change was made and not refused.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), says);
    }

    // The time stands still, so the log's DATE and UNDONE can be compared with exactly 745000.
    runtime::FixedClock m_clock{745000, 3600001};
    std::unique_ptr<vx::test::TestSchema> m_schema;
    std::unique_ptr<ContactMerge> m_merge;
};

TEST_P(Merge, KeepsOneContactWithEveryIssueAndWorkRecordAndLogsTheRest) {
    // These copies serve twice: the log entry must hold the same values as they do, and after the
    // undo the files must match them again.
    const auto before = contactValues();
    const auto issuesBefore = owners(FileId::Issue), workBefore = owners(FileId::Work);
    std::int64_t number = 0;
    ASSERT_EQ(mergeAll({1, 2, 3}, &number), Outcome::Ok);
    EXPECT_EQ(number, 1);

    const auto contacts = all(FileId::Contacts, con::KeyPID);
    ASSERT_EQ(contacts.size(), 1u);
    const Record& kept = contacts[0];
    EXPECT_EQ(kept.values[con::PID], Value(std::int64_t(1)));
    EXPECT_EQ(kept.values[con::COMPANY], Value(std::string("Lee Co")));
    EXPECT_EQ(kept.values[con::EMAIL], Value(std::string("ann@lee.example")));
    // Contact 2 has no remarks and leaves no empty line between the other two.
    EXPECT_EQ(kept.values[con::REMARKS], Value(std::string("Met at the fair\nPrefers mail")));
    for (const auto& [num, owner] : owners(FileId::Issue)) EXPECT_EQ(owner, 1) << num;
    for (const auto& [num, owner] : owners(FileId::Work)) EXPECT_EQ(owner, 1) << num;
    // The sizes are checked as well because the loops above would pass on an empty map.
    EXPECT_EQ(owners(FileId::Issue).size(), 6u);
    EXPECT_EQ(owners(FileId::Work).size(), 6u);

    const auto log = all(FileId::MergeLog, mrg::KeyNum);
    ASSERT_EQ(log.size(), 1u);
    RecordBuffer entry(mergeLogDef());
    entry.record() = log[0];
    EXPECT_EQ(entry.number(mrg::KEPT), 1);
    EXPECT_EQ(entry.text(mrg::MERGED), "2, 3");
    EXPECT_EQ(entry.text(mrg::STATION), "desk-2");
    EXPECT_EQ(entry.text(mrg::USER), "ann");
    EXPECT_EQ(entry.date(mrg::DATE), 745000);
    EXPECT_EQ(entry.date(mrg::UNDONE), 0);
    MergeRecord m;
    std::string why;
    ASSERT_TRUE(decodeMergeRecord(entry.memo(mrg::RECORDS), m, why)) << why;
    // The entry holds the kept contact twice, as it was and as the merge left it, and the merged
    // ones in full, since their records are gone from the contacts file and the undo needs them.
    EXPECT_EQ(m.keptBefore, before[0]);
    EXPECT_EQ(m.keptAfter, kept.values);
    ASSERT_EQ(m.merged.size(), 2u);
    EXPECT_EQ(m.merged[0], before[1]);
    EXPECT_EQ(m.merged[1], before[2]);
    // Only records that moved are logged: 2 from contact 2 and 3 from contact 3. Contact 1's own
    // was under the right number already.
    EXPECT_EQ(m.issues.size(), 5u);
    EXPECT_EQ(m.work.size(), 5u);

    // Undone: every contact as it was under its own number, every record back under it.
    ASSERT_EQ(m_merge->undo(number), Outcome::Ok)
        << (m_sink.messages().empty() ? "" : lastMessage().text);
    EXPECT_EQ(contactValues(), before);
    EXPECT_EQ(owners(FileId::Issue), issuesBefore);
    EXPECT_EQ(owners(FileId::Work), workBefore);
    std::vector<Record> page;
    ASSERT_TRUE(m_merge->page(nullptr, 10, page).ok());
    // An undo neither removes the entry nor adds another; it puts a date in UNDONE, which is 0
    // while the merge is in force.
    ASSERT_EQ(page.size(), 1u);
    entry.record() = page[0];
    EXPECT_EQ(entry.date(mrg::UNDONE), 745000);
    // Once only.
    EXPECT_EQ(m_merge->undo(number), Outcome::Failed);
    EXPECT_EQ(lastMessage().title, "Merge Not Undone");
    EXPECT_NE(lastMessage().text.find("undone already"), std::string::npos);
    EXPECT_EQ(contactValues(), before);
}

TEST_P(Merge, TheLogIsListedNewestFirstAPageAtATime) {
    // Ten contacts in five pairs make merges 1 to 5. In pages of two they come as 5 4, then 3 2,
    // then 1, and the empty page after that ends the loop.
    for (std::int64_t pid = 10; pid < 20; ++pid) addContact(pid, "Pair " + std::to_string(pid));
    for (std::int64_t pid = 10; pid < 20; pid += 2)
        ASSERT_EQ(mergeAll({pid, pid + 1}), Outcome::Ok);
    std::vector<std::int64_t> seen;
    std::vector<Record> page;
    ASSERT_TRUE(m_merge->page(nullptr, 2, page).ok());
    while (!page.empty()) {
        for (const Record& r : page) seen.push_back(std::get<std::int64_t>(r.values[mrg::NUM]));
        // A copy, not a reference into `page`: the next call fills `page` again while it still
        // needs the record to go on from.
        const Record last = page.back();
        ASSERT_TRUE(m_merge->page(&last, 2, page).ok());
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
}

TEST_P(Merge, AContactAnotherStationChangedOrDeletedStopsTheWholeMerge) {
    // Contact 2 has children, which restrict its delete: a childless one stands in.
    addContact(40, "");
    struct Case {
        const char* what;
        std::vector<std::int64_t> pids;
        QStringList station;
        const char* says;
    };
    // The cases run one after another on the same data. The refused merges remove no contact, so
    // 1, 2 and 3 are still there for the second case, with the city the first one gave contact 1.
    const Case cases[] = {
        {"the kept one changed", {1, 2, 3}, {"set", "1", "CON:CITY", "Ely"}, "saved"},
        {"another changed", {1, 2, 3}, {"set", "3", "CON:CITY", "Ely"}, "saved"},
        {"another deleted", {1, 40}, {"delete", "40"}, "deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Record> read;
        // The change must fall between this read and the merge. A read made after it would already
        // have the new value and the merge would go through.
        ASSERT_EQ(m_merge->read(c.pids, read), Outcome::Ok);
        otherStation(c.station, c.says);
        // Copied after the other station's change, so the checks below show both that the merge
        // wrote nothing and that the other station's value is still there.
        const auto before = contactValues();
        const auto issues = owners(FileId::Issue);
        Record kept;
        std::string refused;
        ASSERT_TRUE(mergedValues(read, proposeMerge(read, 0), kept, refused));
        m_sink.clear();
        // A contact deleted elsewhere gives the same outcome and the same message title as one
        // that was changed.
        EXPECT_EQ(m_merge->merge(read, kept), Outcome::Changed);
        EXPECT_EQ(titles(), std::vector<std::string>{"Record Was Not Updated"});
        EXPECT_EQ(contactValues(), before);
        EXPECT_EQ(owners(FileId::Issue), issues);
        EXPECT_TRUE(all(FileId::MergeLog, mrg::KeyNum).empty());
    }
}

TEST_P(Merge, AnUndoIsRefusedWithWhatBlocksItAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        const char* says;
    };
    // Each case is run between the merge and its undo. After the merge 2 and 3 are gone, so number
    // 3 can be given to someone else, and contact 1 is the kept one that must not have changed.
    const Case cases[] = {
        {"number taken", [this] { addContact(3, "Someone Else"); },
         "Number 3 is no longer free: contact 3 (Someone Else) has it now."},
        {"kept changed", [this] { setField(1, con::CITY, "Ely"); }, "(CITY)"},
        {"issue deleted",
         [this] {
             // The newest issue, one this merge moved.
             auto& i = m_files->issue();
             // Puts the issue with the highest number in the buffer, which remove then deletes.
             // Contact 3's child is added after contact 2's, so this issue was under 3 until the
             // merge moved it.
             ASSERT_TRUE(i.fm.file()->lastInKey(iss::KeyNum, i.buffer.record()).ok());
             ASSERT_EQ(i.fm.remove(), Outcome::Ok);
         },
         ", moved by the merge, was deleted since."},
    };
    // A refused undo leaves its merge in force, so the log grows by one entry a round and the
    // number has to be taken anew from each merge.
    std::int64_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mergeAll({1, 2, 3}, &number), Outcome::Ok);
        c.meanwhile();
        const auto before = contactValues();
        const auto issues = owners(FileId::Issue), work = owners(FileId::Work);
        m_sink.clear();
        EXPECT_EQ(m_merge->undo(number), Outcome::Failed);
        ASSERT_EQ(titles(), std::vector<std::string>{"Merge Not Undone"});
        EXPECT_NE(lastMessage().text.find(c.says), std::string::npos) << lastMessage().text;
        EXPECT_EQ(contactValues(), before);
        EXPECT_EQ(owners(FileId::Issue), issues);
        EXPECT_EQ(owners(FileId::Work), work);
        std::vector<Record> page;
        ASSERT_TRUE(m_merge->page(nullptr, 1, page).ok());
        // The newest entry is this round's merge. A refused undo must not mark it as undone.
        EXPECT_EQ(std::get<std::int64_t>(page[0].values[mrg::UNDONE]), 0);
        // Set up again for the next case: back to three contacts with their children.
        for (std::int64_t pid : {std::int64_t(2), std::int64_t(3)}) {
            auto& ct = m_files->contacts();
            ct.buffer.clear();
            ct.buffer.setNumber(con::PID, pid);
            // After the first case someone has number 3, while 2 is free, so the fetch decides
            // whether there is a contact to remove. It has no children to restrict its delete, as
            // the merge moved them to contact 1.
            if (ct.fm.fetch(con::KeyPID) == Outcome::Ok) {
                ASSERT_EQ(ct.fm.remove(), Outcome::Ok);
            }
            addContact(pid, "");
            addChildren(pid, 1);
        }
        // Takes back the city set by the second case. Contact 1 does keep the children moved to it
        // in earlier rounds, which is why the owners are compared with a copy and not with fixed
        // counts.
        setField(1, con::CITY, "");
    }
}

TEST_P(Merge, ReadRefusesAMissingOrRepeatedNumber) {
    std::vector<Record> read;
    EXPECT_EQ(m_merge->read({1, 77}, read), Outcome::Failed);
    EXPECT_NE(lastMessage().text.find("no contact 77"), std::string::npos);
    EXPECT_EQ(m_merge->read({1, 1}, read), Outcome::Failed);
    EXPECT_NE(lastMessage().text.find("named twice"), std::string::npos);
    // One contact alone is refused too: a merge needs at least two.
    EXPECT_EQ(m_merge->read({1}, read), Outcome::Failed);
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, Merge, ::testing::Values(Driver::Files, Driver::Server),
                         [](const auto& info) {
                             // Ends the test names in Files or Server instead of an index.
                             // GoogleTest accepts only letters, digits and underscores here.
                             return info.param == Driver::Files ? "Files" : "Server";
                         });

}  // namespace
}  // namespace vx::data::testing
