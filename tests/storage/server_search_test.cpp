// The server driver's search index: the same hits as the files' index for the same data
// and queries, kept in step by every write, made at open where records lack their entries
// or the index is missing, and a missing extension named.

#include <QProcess>
#include <set>

#include "platform/storage/pg_database.h"
#include "search_cards.h"
#include "storage_fixture.h"

namespace vx::storage::testing {
namespace {

// The pids found, in the order found.
std::vector<std::int64_t> found(DataFile* f, std::vector<std::string> words,
                                std::string digits = "", int limit = 100) {
    SearchQuery q;
    q.words = std::move(words);
    q.digits = std::move(digits);
    q.limit = limit;
    std::vector<Position> at;
    Error e = f->search(q, at);
    EXPECT_TRUE(e.ok()) << e.describe();
    std::vector<std::int64_t> out;
    for (Position p : at) {
        Record r;
        EXPECT_TRUE(f->reget(p, r).ok());
        out.push_back(r.integer(0));
    }
    return out;
}

std::set<std::int64_t> asSet(const std::vector<std::int64_t>& v) { return {v.begin(), v.end()}; }

class ServerSearch : public DriverTest {
protected:
    ServerSearch() : DriverTest(Driver::Postgres) {}
    void SetUp() override {
        m_def = cardsDef();
        DriverTest::SetUp();
    }
    Position add(DataFile* f, Record r) {
        EXPECT_TRUE(f->add(r).ok());
        return r.position;
    }
    std::set<std::int64_t> pids(std::vector<std::string> words, std::string digits = "") {
        return asSet(found(m_file, std::move(words), std::move(digits)));
    }
};

TEST_F(ServerSearch, SameHitsAsTheFilesForTheSameQueries) {
    createAndOpen();
    QTemporaryDir dir;
    auto folder = openSqliteDatabase(dir.path().toStdString());
    DataFile* sqlite = folder->file(m_def);
    ASSERT_TRUE(sqlite->create().ok());
    ASSERT_TRUE(sqlite->open(OpenMode::ReadWriteShared).ok());
    const std::vector<Record> cards = {
        card(1, "Whitfield Roofing", "(312) 555-0187"),
        card(2, "Hans Müller", "312.555.9999", "roofcode"),
        card(3, "Ann Muller-Lang", "", "", "called about the roof, \"urgent\""),
        card(4, "Cy", "+1 415 555 0187 x3"),
        card(5, "Große Straße Ofﬁce"),
        card(6, "Roof", "", "", "roofing roof"),
        card(7, "Ann-Marie O'Hara", "0187", "", "50% off_season \\ back"),
        card(8, "Roofers Guild", "", "", "not ann"),
    };
    for (const auto& c : cards) {
        add(m_file, c);
        add(sqlite, c);
    }
    struct Case {
        std::vector<std::string> words;
        std::string digits;
    } cases[] = {
        {{"roof"}, ""},
        {{"ROOFING"}, ""},
        {{"muller"}, ""},
        {{"MÜLL"}, ""},
        {{"hans", "mul"}, ""},
        {{"ann", "roof"}, ""},
        {{"field"}, ""},
        {{"roofcode"}, ""},
        {{}, "5550187"},
        {{}, "0187"},
        {{}, "3125550187"},
        {{}, "14155550187"},
        {{"urgent\" OR \"x"}, ""},
        {{"2"}, ""},
        {{"office"}, ""},
        {{"STRAẞE"}, ""},
        {{"strasse"}, ""},
        {{"muller-lang"}, ""},
        {{"o'hara"}, ""},
        {{"50%"}, ""},
        {{"off_"}, ""},
        {{"%"}, ""},
        {{"_"}, ""},
        {{"\\"}, ""},
        {{"ann"}, ""},
        {{"cy"}, "9999"},
        {{"lang", "ann"}, ""},
    };
    for (const auto& c : cases) {
        const std::string what = c.words.empty() ? c.digits : c.words.front();
        const auto server = found(m_file, c.words, c.digits);
        const auto files = found(sqlite, c.words, c.digits);
        EXPECT_EQ(asSet(server), asSet(files)) << what;
    }
    // The ranking on a tie of beginnings and whole words: "Roof" and its memo's whole words
    // before the beginnings of "Roofing" and "Roofers".
    for (DataFile* f : {m_file, sqlite}) {
        const auto roof = found(f, {"roof"});
        ASSERT_EQ(roof.size(), 4u);
        EXPECT_EQ((std::set<std::int64_t>{roof[0], roof[1]}), (std::set<std::int64_t>{3, 6}));
    }

    // A word most records hold is read unranked, whole words still first.
    for (std::int64_t i = 0; i < 2010; ++i) {
        const Record r = card(100 + i, "Rooftop " + std::to_string(i));
        add(m_file, r);
        add(sqlite, r);
    }
    const auto server = found(m_file, {"roof"}, "", 3), files = found(sqlite, {"roof"}, "", 3);
    ASSERT_EQ(server.size(), 3u);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ((std::set<std::int64_t>{files[0], files[1]}), (std::set<std::int64_t>{3, 6}));
    EXPECT_EQ((std::set<std::int64_t>{server[0], server[1]}), (std::set<std::int64_t>{3, 6}));
}

TEST_F(ServerSearch, EveryWriteKeepsTheIndexInStep) {
    createAndOpen();
    add(m_file, card(1, "Alpha", "", "", "blue memo"));
    const Position second = add(m_file, card(2, "Beta", "555-0101"));
    Record r;
    ASSERT_TRUE(m_file->reget(second, r).ok());
    r.values[1] = std::string("Gamma");
    r.values[2] = std::string("555-0202");
    ASSERT_TRUE(m_file->put(r).ok());
    EXPECT_TRUE(pids({"beta"}).empty());
    EXPECT_EQ(pids({"gamma"}), (std::set<std::int64_t>{2}));
    EXPECT_EQ(pids({}, "0202"), (std::set<std::int64_t>{2}));
    EXPECT_TRUE(pids({}, "0101").empty());

    // A rewrite read without its memos keeps the memo's words.
    ASSERT_TRUE(m_file->get(0, card(1, ""), r).ok());
    r.memosRead = false;
    r.values[4] = std::string();
    r.values[1] = std::string("Delta");
    ASSERT_TRUE(m_file->put(r).ok());
    EXPECT_EQ(pids({"blue"}), (std::set<std::int64_t>{1}));
    EXPECT_EQ(pids({"delta"}), (std::set<std::int64_t>{1}));

    // A bulk change of a searched column, outside a transaction and inside one.
    Position last = 0;
    std::int64_t changed = 0;
    ASSERT_TRUE(m_file->assignRange("", 1, Value{std::string("Omega")}, 0, 10, last, changed).ok());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(pids({"omega"}), (std::set<std::int64_t>{1, 2}));
    EXPECT_TRUE(pids({"gamma"}).empty());
    {
        Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.beginError().ok());
        ASSERT_TRUE(
            m_file->assignRange("", 1, Value{std::string("Sigma")}, 0, 1, last, changed).ok());
        EXPECT_EQ(pids({"sigma"}), (std::set<std::int64_t>{1}));
        add(m_file, card(5, "Epsilon"));
        EXPECT_EQ(pids({"epsilon"}), (std::set<std::int64_t>{5}));
        tx.rollback();
    }
    EXPECT_TRUE(pids({"epsilon"}).empty());
    EXPECT_TRUE(pids({"sigma"}).empty());
    EXPECT_EQ(pids({"omega"}), (std::set<std::int64_t>{1, 2}));

    ASSERT_TRUE(m_file->reget(second, r).ok());
    ASSERT_TRUE(m_file->remove(r).ok());
    EXPECT_EQ(pids({"omega"}), (std::set<std::int64_t>{1}));

    // Another station's writes are in it too, and the index opens as it is.
    {
        auto other = station();
        DataFile* f = other->file(m_def);
        ASSERT_TRUE(f->open(OpenMode::ReadWriteShared).ok());
        add(f, card(6, "Zeta"));
    }
    EXPECT_EQ(pids({"zeta"}), (std::set<std::int64_t>{6}));
    m_file->close();
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
}

TEST_F(ServerSearch, RecordsWithoutEntriesAndAMissingIndexAreMadeAtOpen) {
    createAndOpen();
    add(m_file, card(1, "Alpha"));
    m_file->close();
    auto& admin = m_schema->admin();
    const std::string table =
        pg::quoteIdentifier(m_schema->settings().schema) + "." + pg::quoteIdentifier("Cards");
    // What another tool does: a record without the program's hidden columns.
    ASSERT_TRUE(
        admin.exec("INSERT INTO " + table + " (\"PID\", \"NAME\") VALUES (2, 'Beta Outside')")
            .ok());
    // Read only, the file keeps what it has.
    ASSERT_TRUE(m_file->open(OpenMode::ReadOnlyShared).ok());
    EXPECT_TRUE(pids({"beta"}).empty());
    m_file->close();
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->isOpen());
    // Stopped by the user: the search says the index is not ready rather than answer
    // without the other tool's record, and the next opening asks again.
    EXPECT_EQ(m_file->rebuildSearch([](std::int64_t, std::int64_t) { return false; }).code,
              SearchMustBeRebuilt);
    std::vector<Position> none;
    EXPECT_EQ(m_file->search(SearchQuery{{"alpha"}, {}, 10}, none).code, SearchMustBeRebuilt);
    m_file->close();
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    std::int64_t seen = 0;
    ASSERT_TRUE(m_file
                    ->rebuildSearch([&](std::int64_t done, std::int64_t) {
                        seen = done;
                        return true;
                    })
                    .ok());
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(pids({"outside"}), (std::set<std::int64_t>{2}));
    m_file->close();
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
    m_file->close();

    // A table made before the index (or whose index was dropped) is given one.
    ASSERT_TRUE(admin.exec("ALTER TABLE " + table + " DROP COLUMN \"_search_words\"").ok());
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    std::vector<Position> at;
    EXPECT_EQ(m_file->search(SearchQuery{{"alpha"}, {}, 10}, at).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    EXPECT_EQ(pids({"alpha"}), (std::set<std::int64_t>{1}));
    m_file->close();
    ASSERT_TRUE(admin
                    .exec("DROP INDEX " + pg::quoteIdentifier(m_schema->settings().schema) +
                          ".\"Cards__search_digits\"")
                    .ok());
    EXPECT_EQ(m_file->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
    ASSERT_TRUE(m_file->rebuildSearch({}).ok());
    m_file->close();
    EXPECT_TRUE(m_file->open(OpenMode::ReadWriteShared).ok());
}

// A database without the trigram extension: the file is made and used, and its search
// index is refused naming the extension.
TEST_F(ServerSearch, AMissingExtensionIsNamed) {
    auto& admin = m_schema->admin();
    const std::string dbName = m_schema->settings().schema + "_db";
    ASSERT_TRUE(admin.exec("CREATE DATABASE " + pg::quoteIdentifier(dbName)).ok());
    auto settings = m_schema->settings();
    settings.database = dbName;
    {
        pg::Connection c;
        ASSERT_TRUE(c.connect(settings).ok());
        ASSERT_TRUE(c.exec("CREATE SCHEMA " + pg::quoteIdentifier(settings.schema)).ok());
    }
    {
        Error e;
        auto db = openPostgresDatabase(settings, e);
        ASSERT_TRUE(db) << e.detail;
        DataFile* f = db->file(m_def);
        ASSERT_TRUE(f->create().ok());
        EXPECT_EQ(f->open(OpenMode::ReadWriteShared).code, SearchMustBeRebuilt);
        Record r = card(1, "Alpha");
        EXPECT_TRUE(f->add(r).ok());
        e = f->rebuildSearch({});
        EXPECT_EQ(e.code, FunctionNotSupported);
        EXPECT_NE(e.detail.find("pg_trgm"), std::string::npos) << e.detail;
        std::vector<Position> at;
        EXPECT_EQ(f->search(SearchQuery{{"alpha"}, {}, 10}, at).code, SearchMustBeRebuilt);
    }
    EXPECT_TRUE(admin.exec("DROP DATABASE " + pg::quoteIdentifier(dbName) + " WITH (FORCE)").ok());
}

}  // namespace
}  // namespace vx::storage::testing
