// The driver's search index: what it finds, that every write keeps it in step, and that
// a change made by another tool is found at open.
#include <sqlite3.h>

#include <set>

#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

TableDef cardsDef() {
    TableDef t;
    t.label = "Cards";
    t.fileName = "CARDS";
    t.columns = {
        {"PID", ColumnType::Integer, 0, false, Search::Words},  // 0
        {"NAME", ColumnType::Text, 30, false, Search::Words},   // 1
        {"PHONE", ColumnType::Text, 20, false, Search::Phone},  // 2
        {"CODE", ColumnType::Text, 10, false, Search::None},    // 3
        {"MEMO", ColumnType::Text, 200, true, Search::Words},   // 4
    };
    t.keys = {{"crd:KeyPID", {{0, false}}, true, true}};
    return t;
}

Record card(std::int64_t pid, std::string name, std::string phone = "", std::string code = "",
            std::string memo = "") {
    Record r;
    r.values = {pid, std::move(name), std::move(phone), std::move(code), std::move(memo)};
    return r;
}

class SearchIndexTest : public StorageTest {
protected:
    void SetUp() override {
        m_def = cardsDef();
        StorageTest::SetUp();
    }
    std::set<std::int64_t> pids(std::vector<std::string> words, std::string digits = "") {
        SearchQuery q;
        q.words = std::move(words);
        q.digits = std::move(digits);
        q.limit = 10000;
        std::vector<Position> found;
        Error e = m_file->search(q, found);
        EXPECT_TRUE(e.ok()) << e.describe();
        std::set<std::int64_t> out;
        for (Position p : found) {
            Record r;
            EXPECT_TRUE(m_file->reget(p, r).ok());
            out.insert(r.integer(0));
        }
        return out;
    }
    Position add(Record r) {
        EXPECT_TRUE(m_file->add(r).ok());
        return r.position;
    }
    // What another tool does: its own connection, no defensive mode, no index kept.
    void outsideSql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_file->path().c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
};

TEST_F(SearchIndexTest, WordBeginningsFoldedAndPhoneDigitsAnywhere) {
    createAndOpen();
    add(card(1, "Whitfield Roofing", "(312) 555-0187"));
    add(card(2, "Hans Müller", "312.555.9999", "roofcode"));
    add(card(3, "Ann Muller-Lang", "", "", "called about the roof, \"urgent\""));
    add(card(4, "Cy", "+1 415 555 0187 x3"));
    add(card(5, "Große Straße Ofﬁce"));
    struct Case {
        std::vector<std::string> words;
        std::string digits;
        std::set<std::int64_t> want;
    } cases[] = {
        {{"roof"}, "", {1, 3}},         // a word's beginning, in a name or a memo
        {{"ROOFING"}, "", {1}},         // case
        {{"muller"}, "", {2, 3}},       // accents, and a word after a hyphen
        {{"MÜLL"}, "", {2, 3}},         // the query folded the same way
        {{"hans", "mul"}, "", {2}},     // every word must match
        {{"ann", "roof"}, "", {3}},     // in any searched column
        {{"field"}, "", {}},            // the middle of a word is not a beginning
        {{"roofcode"}, "", {}},         // a column not searched
        {{}, "5550187", {1, 4}},        // digits whatever the punctuation
        {{}, "0187", {1, 4}},           // the last digits
        {{}, "3125550187", {1}},        // the whole number
        {{}, "14155550187", {4}},       // with its country code
        {{"urgent\" OR \"x"}, "", {}},  // a quote typed is text, never an operator
        {{"2"}, "", {2}},               // a number column, as its digits
        // Folded as the keys fold (runtime::foldCaseAndAccents), not as the engine's
        // tokenizer alone would: a ligature is its letters, the capital sharp s the
        // small one, which is not "ss" for the keys either.
        {{"office"}, "", {5}},
        {{"STRAẞE"}, "", {5}},
        {{"strasse"}, "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pids(c.words, c.digits), c.want)
            << (c.words.empty() ? c.digits : c.words.front());
    }
    // Words and digits are two ways to match, either enough.
    EXPECT_EQ(pids({"cy"}, "9999"), (std::set<std::int64_t>{2, 4}));
}

TEST_F(SearchIndexTest, WholeWordsRankBeforeBeginnings) {
    createAndOpen();
    add(card(1, "Roofers Guild"));
    add(card(2, "Roof"));
    SearchQuery q;
    q.words = {"roof"};
    std::vector<Position> found;
    ASSERT_TRUE(m_file->search(q, found).ok());
    ASSERT_EQ(found.size(), 2u);
    Record r;
    ASSERT_TRUE(m_file->reget(found[0], r).ok());
    EXPECT_EQ(r.integer(0), 2);
}

TEST_F(SearchIndexTest, EveryWriteKeepsTheIndexInStep) {
    createAndOpen();
    add(card(1, "Alpha", "", "", "blue memo"));
    const Position second = add(card(2, "Beta"));
    Record r;
    ASSERT_TRUE(m_file->reget(second, r).ok());
    r.values[1] = std::string("Gamma");
    ASSERT_TRUE(m_file->put(r).ok());
    EXPECT_TRUE(pids({"beta"}).empty());
    EXPECT_EQ(pids({"gamma"}), (std::set<std::int64_t>{2}));

    // A rewrite read without its memos keeps the memo's words in the index.
    ASSERT_TRUE(m_file->setOrder(0).ok());
    ASSERT_TRUE(m_file->get(0, card(1, ""), r).ok());
    r.memosRead = false;
    r.values[4] = std::string();
    r.values[1] = std::string("Delta");
    ASSERT_TRUE(m_file->put(r).ok());
    EXPECT_EQ(pids({"blue"}), (std::set<std::int64_t>{1}));
    EXPECT_EQ(pids({"delta"}), (std::set<std::int64_t>{1}));

    // A bulk change of a searched column.
    Position last = 0;
    std::int64_t changed = 0;
    ASSERT_TRUE(m_file->assignRange("", 1, Value{std::string("Omega")}, 0, 10, last, changed).ok());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(pids({"omega"}), (std::set<std::int64_t>{1, 2}));
    EXPECT_TRUE(pids({"gamma"}).empty());

    ASSERT_TRUE(m_file->reget(second, r).ok());
    ASSERT_TRUE(m_file->remove(r).ok());
    EXPECT_EQ(pids({"omega"}), (std::set<std::int64_t>{1}));

    // Undone with the transaction it was written in.
    {
        Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.beginError().ok());
        add(card(5, "Epsilon"));
        EXPECT_EQ(pids({"epsilon"}), (std::set<std::int64_t>{5}));
        tx.rollback();
    }
    EXPECT_TRUE(pids({"epsilon"}).empty());

    // Through all of it the index stayed in step with the file: it opens as it is.
    m_file->close();
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
}

// The writes of a batch (one transaction): the index answers as one built afresh, and
// the file opens with it as it is.
TEST_F(SearchIndexTest, ABatchOfWritesLeavesTheIndexAsARebuildWould) {
    createAndOpen();
    {
        Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.beginError().ok());
        std::vector<Position> at;
        for (std::int64_t pid = 1; pid <= 300; ++pid)
            at.push_back(add(card(pid, "Name" + std::to_string(pid) + " beta",
                                  "312-555-" + std::to_string(1000 + pid))));
        // In no order of position, as a cascade or an import's matches write them.
        for (std::int64_t pid = 300; pid >= 1; pid -= 3) {
            Record r;
            ASSERT_TRUE(m_file->reget(at[size_t(pid - 1)], r).ok());
            // Every other one only changes the case of its words, which the index does not
            // tell.
            r.values[1] = pid % 2 ? "Name" + std::to_string(pid) + " gamma"
                                  : "NAME" + std::to_string(pid) + " BETA";
            ASSERT_TRUE(m_file->put(r).ok());
        }
        for (std::int64_t pid = 5; pid <= 300; pid += 10) {
            Record r;
            ASSERT_TRUE(m_file->reget(at[size_t(pid - 1)], r).ok());
            ASSERT_TRUE(m_file->remove(r).ok());
        }
        Record reused = card(301, "Zeta", "312-555-9999");
        ASSERT_TRUE(m_file->add(reused).ok());
        Position last = 0;
        std::int64_t changed = 0;
        ASSERT_TRUE(
            m_file->assignRange("PID <= 20", 1, Value{std::string("Omega")}, 0, 50, last, changed)
                .ok());
        ASSERT_EQ(changed, 18);  // two of the twenty removed
        ASSERT_TRUE(tx.commit().ok());
    }
    const std::vector<std::pair<std::vector<std::string>, std::string>> queries = {
        {{"beta"}, ""},  {{"gamma"}, ""},   {{"omega"}, ""}, {{"zeta"}, ""},  {{"name15"}, ""},
        {{"name3"}, ""}, {{"name298"}, ""}, {{}, "5551"},    {{}, "5559999"}, {{}, "1150"}};
    std::vector<std::set<std::int64_t>> kept;
    for (const auto& [words, digits] : queries) kept.push_back(pids(words, digits));
    EXPECT_EQ(kept[3], (std::set<std::int64_t>{301}));
    EXPECT_EQ(kept[1].count(297), 1u);
    EXPECT_EQ(kept[0].count(294), 1u);  // its case changed, its words did not
    EXPECT_EQ(kept[4].count(15), 0u);   // removed
    EXPECT_EQ(kept[4].count(151), 1u);
    EXPECT_EQ(kept[2].size(), 18u);
    m_file->close();
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    for (size_t i = 0; i < queries.size(); ++i)
        EXPECT_EQ(pids(queries[i].first, queries[i].second), kept[i]) << i;
}

// An entry that cannot be written inside a transaction ends it: its record is not
// committed without it, and the commit tells the failure.
TEST_F(SearchIndexTest, AnEntryThatCannotBeWrittenEndsItsTransaction) {
    createAndOpen();
    const Position first = add(card(1, "Alpha"));
    // Another tool takes away a table the index keeps its entries' sizes in.
    outsideSql("DROP TABLE _search_docsize");
    {
        Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.beginError().ok());
        Record r;
        ASSERT_TRUE(m_file->reget(first, r).ok());
        r.values[3] = std::string("kept?");  // no entry to write
        ASSERT_TRUE(m_file->put(r).ok());
        Record second = card(2, "Beta");
        const Error failed = m_file->add(second);
        ASSERT_FALSE(failed.ok());
        const Error committed = tx.commit();
        EXPECT_FALSE(committed.ok());
        EXPECT_EQ(committed.code, failed.code) << committed.describe();
    }
    EXPECT_EQ(m_file->recordCount(), 1);
    Record r;
    ASSERT_TRUE(m_file->reget(first, r).ok());
    EXPECT_EQ(r.text(3), "");
}

TEST_F(SearchIndexTest, AnotherStationsWritesKeepItInStepAnotherToolsDoNot) {
    createAndOpen();
    add(card(1, "Alpha"));
    {
        auto other = station();
        DataFile* f = other->file(m_def);
        ASSERT_TRUE(f->open(OpenMode::ReadWriteShared).ok());
        Record r = card(2, "Beta");
        ASSERT_TRUE(f->add(r).ok());
        Transaction tx(*other, {f});
        Record s = card(3, "Gamma");
        ASSERT_TRUE(f->add(s).ok());
        s.values[1] = std::string("Gammas");
        ASSERT_TRUE(f->put(s).ok());
        ASSERT_TRUE(tx.commit().ok());
    }
    m_file->close();
    ASSERT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    EXPECT_EQ(pids({"gammas"}), (std::set<std::int64_t>{3}));
    m_file->close();

    outsideSql("UPDATE Cards SET NAME = 'Zeta' WHERE PID = 1");
    Error e = m_file->open(OpenMode::ReadWriteShared);
    EXPECT_EQ(e.code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->isOpen());
    std::vector<std::int64_t> seen;
    ASSERT_TRUE(m_file
                    ->rebuildSearch([&](std::int64_t done, std::int64_t total) {
                        seen.push_back(done);
                        return done <= total;
                    })
                    .ok());
    EXPECT_EQ(seen.back(), 3);
    EXPECT_EQ(pids({"zeta"}), (std::set<std::int64_t>{1}));
    EXPECT_TRUE(pids({"alpha"}).empty());
    m_file->close();
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    m_file->close();

    // A file another tool made, without any index, is given one.
    outsideSql("DROP TABLE _search; DROP TABLE _search_state");
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    // Stopped by the user: the next open asks again.
    EXPECT_FALSE(m_file->rebuildSearch([](std::int64_t, std::int64_t) { return false; }).ok());
    m_file->close();
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    EXPECT_EQ(pids({"beta"}), (std::set<std::int64_t>{2}));
}

// A rebuild of several steps while another station writes between them: its writes are
// not kept waiting, the index is not offered half-built, and what they changed ends up
// indexed as a fresh rebuild would index it.
TEST_F(SearchIndexTest, ARebuildInStepsLetsAnotherStationWriteAndIndexesItsChanges) {
    createAndOpen();
    {
        Transaction tx(*m_db, {m_file});
        for (std::int64_t pid = 1; pid <= 5000; ++pid)
            add(card(pid, "Name" + std::to_string(pid) + " common"));
        ASSERT_TRUE(tx.commit().ok());
    }
    m_file->close();
    outsideSql("UPDATE Cards SET NAME = 'Zeta common' WHERE PID = 2");
    ASSERT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);

    auto other = station();
    other->setLockWait(std::chrono::milliseconds(100));
    DataFile* f = other->file(m_def);
    ASSERT_EQ(f->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    auto rename = [f](std::int64_t pid, const std::string& name) {
        Record r;
        Error e = f->get(0, card(pid, ""), r);
        if (!e.ok()) return e;
        r.values[1] = name;
        return f->put(r);
    };
    int steps = 0;
    const Error built = m_file->rebuildSearch([&](std::int64_t, std::int64_t) {
        if (++steps != 1) return true;
        // Between the first step and the second: one record already indexed, one not yet.
        EXPECT_TRUE(rename(1, "Kappa common").ok());
        EXPECT_TRUE(rename(4500, "Lambda common").ok());
        Record gone;
        EXPECT_TRUE(f->get(0, card(4000, ""), gone).ok());
        EXPECT_TRUE(f->remove(gone).ok());
        Record added = card(9000, "Mu common");
        EXPECT_TRUE(f->add(added).ok());
        SearchQuery q;
        q.words = {"kappa"};
        q.limit = 10;
        std::vector<Position> found;
        EXPECT_EQ(m_file->search(q, found).code, SearchMustBeRebuilt);
        return true;
    });
    ASSERT_TRUE(built.ok()) << built.describe();
    EXPECT_GT(steps, 2);

    const std::vector<std::vector<std::string>> queries = {
        {"kappa"}, {"lambda"}, {"mu"}, {"zeta"}, {"name4000"}, {"name1"}, {"name2"}, {"name45"}};
    std::vector<std::set<std::int64_t>> afterSteps;
    for (const auto& q : queries) afterSteps.push_back(pids(q));
    EXPECT_EQ(afterSteps[0], (std::set<std::int64_t>{1}));
    EXPECT_EQ(afterSteps[1], (std::set<std::int64_t>{4500}));
    EXPECT_EQ(afterSteps[2], (std::set<std::int64_t>{9000}));
    EXPECT_EQ(afterSteps[3], (std::set<std::int64_t>{2}));
    EXPECT_TRUE(afterSteps[4].empty());
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    for (size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(pids(queries[i]), afterSteps[i]) << i;
    // Counted as every commit was: the file opens with its index as built.
    m_file->close();
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
}

// A rebuild stopped halfway: the search says the index is not ready, here and at another
// station, rather than answer from half an index; the next opening builds it whole.
TEST_F(SearchIndexTest, AStoppedRebuildIsNotReadyAndBuiltAgainAtTheNextOpening) {
    createAndOpen();
    {
        Transaction tx(*m_db, {m_file});
        for (std::int64_t pid = 1; pid <= 4500; ++pid) add(card(pid, "Name" + std::to_string(pid)));
        ASSERT_TRUE(tx.commit().ok());
    }
    m_file->close();
    outsideSql("UPDATE Cards SET NAME = 'Zeta' WHERE PID = 4400");
    ASSERT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    EXPECT_EQ(m_file->rebuildSearch([](std::int64_t, std::int64_t) { return false; }).code,
              SearchMustBeRebuilt);
    SearchQuery q;
    q.words = {"name1"};
    q.limit = 10;
    std::vector<Position> found;
    const Error here = m_file->search(q, found);
    EXPECT_EQ(here.code, SearchMustBeRebuilt);
    EXPECT_NE(here.detail.find("not ready"), std::string::npos) << here.detail;
    {
        auto other = station();
        DataFile* f = other->file(m_def);
        EXPECT_EQ(f->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
        EXPECT_EQ(f->search(q, found).code, SearchMustBeRebuilt);
    }
    m_file->close();
    ASSERT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    EXPECT_EQ(pids({"zeta"}), (std::set<std::int64_t>{4400}));
    EXPECT_EQ(pids({"name4499"}), (std::set<std::int64_t>{4499}));
    EXPECT_EQ(pids({"name1"}).size(), 1u + 10 + 100 + 1000);
}

TEST_F(SearchIndexTest, OnlyTheProgramsOwnVirtualTableIsAccepted) {
    createAndOpen();
    add(card(1, "Alpha"));
    m_file->close();
    outsideSql("CREATE VIRTUAL TABLE notes USING fts5(a)");
    Error e = m_file->open(OpenMode::ReadWriteShared);
    EXPECT_EQ(e.code, ObjectsNotOurs);
    EXPECT_EQ(e.detail, "virtual table notes");
    ASSERT_TRUE(m_file->dropForeignObjects().ok());
    // The tool that made it changed the file without the index.
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    m_file->close();

    // An index of the same name made otherwise (its own tokenizer) is not ours either.
    outsideSql("DROP TABLE _search; CREATE VIRTUAL TABLE _search USING fts5(words, digits)");
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, ObjectsNotOurs);
    Error dropped = m_file->dropForeignObjects();
    ASSERT_TRUE(dropped.ok()) << dropped.describe();
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    EXPECT_EQ(pids({"alpha"}), (std::set<std::int64_t>{1}));
}

TEST_F(SearchIndexTest, AnySqliteReadsTheIndex) {
    createAndOpen();
    add(card(7, "Whitfield Roofing", "555-0187"));
    m_file->close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_file->path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT PID FROM Cards WHERE rowid IN (SELECT rowid FROM "
                                 "_search WHERE _search MATCH 'roof* AND digits:0187*')",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 7);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
}  // namespace vx::storage::testing
