// The duplicate finder on small files: each rule's pairs and the near misses that must
// not pair, groups and the order they are written in, the names compared within reach
// only, and Cancel leaving no file behind.

#include "data/duplicate_finder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>

#include "data/dictionary.h"
#include "data/field_ids.h"
#include "platform/storage/database.h"

namespace vx::data {
namespace {

namespace fs = std::filesystem;

struct Person {
    std::int64_t pid = 0;
    std::string contact, company, city, email;
    std::map<int, std::string> phones;  // field -> number as typed
};

// A Contacts file of the given people in a folder of its own, and a folder for results.
class DuplicateFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        fs::create_directory(results());
        fresh();
    }
    // An empty Contacts file in a folder of its own.
    void fresh() {
        m_file = nullptr;
        m_db.reset();
        const std::string folder = m_dir.path().toStdString() + "/data" + std::to_string(++m_made);
        fs::create_directory(folder);
        m_db = storage::openSqliteDatabase(folder);
        m_file = m_db->file(contactsDef().table);
        ASSERT_TRUE(m_file->create().ok());
        ASSERT_TRUE(m_file->open(storage::OpenMode::ReadWriteShared).ok());
    }
    std::string results() const { return m_dir.path().toStdString() + "/results"; }

    void add(const std::vector<Person>& people) {
        storage::Transaction tx(*m_db, {m_file});
        ASSERT_TRUE(tx.active());
        for (const Person& p : people) {
            storage::Record r;
            for (const auto& c : contactsDef().table.columns)
                r.values.push_back(c.type == storage::ColumnType::Integer
                                       ? storage::Value(std::int64_t(0))
                                       : storage::Value(std::string()));
            r.values[con::PID] = p.pid;
            r.values[con::CONTACT] = p.contact;
            r.values[con::COMPANY] = p.company;
            r.values[con::CITY] = p.city;
            r.values[con::EMAIL] = p.email;
            for (const auto& [field, number] : p.phones) r.values[std::size_t(field)] = number;
            const storage::Error e = m_file->add(r);
            ASSERT_TRUE(e.ok()) << e.describe();
        }
        ASSERT_TRUE(tx.commit().ok());
    }

    // Every row of the results: "group seq pidA pidB why".
    std::vector<std::string> rows(DuplicateResults& r) {
        storage::Error e;
        auto view = r.view(e);
        EXPECT_TRUE(view) << e.describe();
        std::vector<storage::Record> page;
        std::vector<std::string> out;
        if (!view) return out;
        for (e = view->first(1000, page); e.ok() && !page.empty();) {
            for (const auto& x : page)
                out.push_back(std::to_string(x.integer(dup::GRP)) + " " +
                              std::to_string(x.integer(dup::SEQ)) + " " +
                              std::to_string(x.integer(dup::PIDA)) + " " +
                              std::to_string(x.integer(dup::PIDB)) + " " + x.text(dup::WHY));
            const storage::Record last = page.back();
            e = view->after(last, 1000, page);
        }
        EXPECT_TRUE(e.ok()) << e.describe();
        return out;
    }

    std::unique_ptr<DuplicateResults> find() {
        DuplicateFinder finder(*m_file, results());
        EXPECT_TRUE(finder.run()) << finder.error().describe();
        return finder.takeResults();
    }

    QTemporaryDir m_dir;
    int m_made = 0;
    std::unique_ptr<storage::Database> m_db;
    storage::DataFile* m_file = nullptr;
};

TEST(DuplicateRules, FoldsDigitsAndDistances) {
    EXPECT_EQ(phoneDigits("(214) 555-0187 x12"), "214555018712");
    EXPECT_EQ(duplicateFold("  Müller  GmbH"), "mullergmbh");
    EXPECT_EQ(duplicateFold("ÉLAN Co"), duplicateFold("elan co"));
    struct Case {
        const char *a, *b;
        int limit, distance;
    } cases[] = {
        {"smith", "smith", 2, 0},   {"smith", "smyth", 2, 1},    {"krol", "korl", 2, 1},
        {"abcdef", "badcfe", 5, 3}, {"smith", "smithson", 2, 3}, {"jonsmith", "joansmyth", 1, 2},
        {"müller", "muller", 2, 1}, {"", "abc", 5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editDistance(c.a, c.b, c.limit), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(nameTolerance(3), 0);
    EXPECT_EQ(nameTolerance(4), 1);
    EXPECT_EQ(nameTolerance(12), 2);
}

// Two contacts a case: whether they pair, and why.
TEST_F(DuplicateFinderTest, PairsEachRuleAndNotTheNearMisses) {
    struct Case {
        const char* what;
        Person a, b;
        std::string why;  // empty: no pair
    } cases[] = {
        {"phone punctuation, other fields",
         {1, "Ann Archer", "", "", "", {{con::TP1, "(214) 555-0187"}}},
         {2, "Bea Brandt", "", "", "", {{con::WRKPH, "2145550187"}}},
         "phone"},
        {"seven digits is a number",
         {1, "Ann Archer", "", "", "", {{con::FAX, "555-0187"}}},
         {2, "Bea Brandt", "", "", "", {{con::SPOUSEWRKPH, "5550187"}}},
         "phone"},
        {"six digits is not",
         {1, "Ann Archer", "", "", "", {{con::TP1, "55-01-87"}}},
         {2, "Bea Brandt", "", "", "", {{con::TP2, "550187"}}},
         ""},
        {"one's number within the other's",
         {1, "Ann Archer", "", "", "", {{con::TP1, "214 555 0187"}}},
         {2, "Bea Brandt", "", "", "", {{con::TP1, "1 214 555 0187"}}},
         ""},
        {"e-mail case folded",
         {1, "Ann Archer", "", "", "Ann.Archer@Example.COM", {}},
         {2, "Bea Brandt", "", "", "ann.archer@example.com", {}},
         "e-mail"},
        {"e-mail one letter apart",
         {1, "Ann Archer", "", "", "ann@example.com", {}},
         {2, "Bea Brandt", "", "", "anne@example.com", {}},
         ""},
        {"company and name, case accents blanks",
         {1, "Hans Müller", "Müller GmbH", "", "", {}},
         {2, "HANS  MULLER", "muller gmbh", "", "", {}},
         "company and name"},
        {"same company, name one letter off",
         {1, "Katherine Johnson", "Acme Roofing", "", "", {}},
         {2, "Katharine Johnson", "ACME ROOFING", "", "", {}},
         "name, same company"},
        {"same city, a transposition",
         {1, "Ann Krol", "", "Tyler", "", {}},
         {2, "Ann Korl", "", "tyler", "", {}},
         "name, same city"},
        {"same city, accents only",
         {1, "José Pérez", "", "Waco", "", {}},
         {2, "Jose Perez", "", "Waco", "", {}},
         "name, same city"},
        {"close names in other cities",
         {1, "Jonathan Smith", "", "Dallas", "", {}},
         {2, "Jonathon Smith", "", "Austin", "", {}},
         ""},
        {"two edits on a short name",
         {1, "Jon Smith", "", "Dallas", "", {}},
         {2, "Joan Smyth", "", "Dallas", "", {}},
         ""},
        {"short names one letter apart",
         {1, "Al", "", "Dallas", "", {}},
         {2, "Ali", "", "Dallas", "", {}},
         ""},
        {"same company, other people",
         {1, "Ann Archer", "Acme Roofing", "", "", {}},
         {2, "Bob Brown", "Acme Roofing", "", "", {}},
         ""},
        {"nothing filled in", {1, "", "", "", "", {}}, {2, "", "", "", "", {}}, ""},
        {"several rules at once",
         {1, "Ann Archer", "Acme", "Tyler", "ann@acme.com", {{con::TP1, "903-555-0100"}}},
         {2, "Ann Archer", "Acme", "Tyler", "ANN@ACME.COM", {{con::TP2, "9035550100"}}},
         "phone; e-mail; company and name; name, same city"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        add({c.a, c.b});
        auto r = find();
        ASSERT_TRUE(r);
        const auto got = rows(*r);
        if (c.why.empty()) {
            EXPECT_TRUE(got.empty()) << got.front();
        } else {
            EXPECT_EQ(got, std::vector<std::string>{"1 1 1 2 " + c.why});
        }
    }
}

TEST_F(DuplicateFinderTest, LinkedPairsAreOneGroupWrittenTogether) {
    add({
        {1, "Ann Archer", "", "", "", {{con::TP1, "214-555-0101"}}},
        {2, "Bea Brandt", "", "", "bea@example.com", {{con::TP2, "2145550101"}}},
        {3, "Cleo Cruz", "", "Tyler", "BEA@example.com", {}},
        {4, "Dan Dorsey", "", "", "", {{con::TP1, "214-555-0104"}}},
        {5, "Cleo Crux", "", "Tyler", "", {}},
        {6, "Eve Ellis", "", "", "", {{con::FAX, "(214) 555-0104"}}},
        {7, "Fay Fox", "", "", "", {{con::TP1, "817-555-0107"}}},
        {8, "Gil Grant", "", "", "", {{con::TP1, "817 555 0107"}}},
        {9, "Hal Hunt", "", "", "", {{con::WRKPH, "8175550107"}}},
        {10, "Ivy Irwin", "", "", "", {}},
    });
    auto r = find();
    ASSERT_TRUE(r);
    EXPECT_EQ(rows(*r), (std::vector<std::string>{
                            "1 0 0 0 4 contacts",
                            "1 1 1 2 phone",
                            "1 2 2 3 e-mail",
                            "1 3 3 5 name, same city",
                            "2 1 4 6 phone",
                            // A number three contacts share: each pairs with the first.
                            "3 0 0 0 3 contacts",
                            "3 1 7 8 phone",
                            "3 2 7 9 phone",
                        }));
    EXPECT_EQ(r->groups, 3);
    EXPECT_EQ(r->pairs, 6);
    std::vector<std::int64_t> pids;
    ASSERT_TRUE(r->members(1, pids).ok());
    EXPECT_EQ(pids, (std::vector<std::int64_t>{1, 2, 3, 5}));
    ASSERT_TRUE(r->members(2, pids).ok());
    EXPECT_EQ(pids, (std::vector<std::int64_t>{4, 6}));
}

// In a block larger than the reach, a name is compared with the kNameWindow names that
// follow it in folded order and in the order of the names read backwards, and no
// further: two names apart at both ends, with as many names between them both ways.
TEST_F(DuplicateFinderTest, NamesAreComparedWithinReachOfTheirBlock) {
    for (int between : {kNameWindow - 1, kNameWindow}) {
        SCOPED_TRACE(between);
        fresh();
        std::vector<Person> people;
        people.push_back({1, "Kate Sandovax", "", "Dallas", "", {}});
        // Names that sort between the two forwards and backwards ("l" before "m"; ending
        // in "m" to "w", between "l" and "x"), too short to pair with anything.
        for (int i = 0; i < between; ++i)
            people.push_back({2 + i,
                              std::string{'L', char('a' + i / 11), char('m' + i % 11)},
                              "",
                              "Dallas",
                              "",
                              {}});
        people.push_back({9999, "Mate Sandoval", "", "Dallas", "", {}});
        add(people);
        auto r = find();
        ASSERT_TRUE(r);
        const auto got = rows(*r);
        if (between < kNameWindow) {
            EXPECT_EQ(got, std::vector<std::string>{"1 1 1 9999 name, same city"});
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
}

// A slip early in a name, with more names than the reach between the two in folded
// order: found by the names read backwards.
TEST_F(DuplicateFinderTest, ASlipEarlyInANameIsFoundInALargeCity) {
    std::vector<Person> people;
    people.push_back({1, "Mark Cox", "", "Dallas", "", {}});
    for (int i = 0; i < 2 * kNameWindow; ++i)
        people.push_back({2 + i,
                          std::string{'M', 'a', 'r', 'k', ' ', char('d' + i / 26 % 11),
                                      char('a' + i % 26), 'Q', 'Z', 'J'},
                          "",
                          "Dallas",
                          "",
                          {}});
    people.push_back({9999, "Mark oCx", "", "Dallas", "", {}});
    add(people);
    auto r = find();
    ASSERT_TRUE(r);
    std::vector<std::string> got;
    for (const auto& row : rows(*r))
        if (row.find(" 9999 ") != std::string::npos) got.push_back(row);
    EXPECT_EQ(got, std::vector<std::string>{"1 1 1 9999 name, same city"});
}

// Slices that end as soon as they begin break every pass off wherever it can be (the
// spreading, a city's names forwards and backwards, the merging and grouping of the
// pairs): the results are those of one go, row for row.
TEST_F(DuplicateFinderTest, TheShortestSlicesFindWhatOneGoFinds) {
    const char* first[] = {"Ann", "Bea", "Cleo", "Dan", "Eve", "Fay", "Gil", "Hal", "Ivy"};
    const char* last[] = {"Archer", "Brandt", "Cruz", "Dorsey", "Ellis", "Fox", "Grant"};
    const char* cities[] = {"Dallas", "Tyler", "Waco"};
    std::vector<Person> people;
    for (int i = 1; i <= 3000; ++i) {
        Person p{i,
                 std::string(first[i % 9]) + " " + (i % 5 == 0 ? "Q. " : "") + last[i % 7] +
                     std::to_string(i % 40),
                 i % 3 == 0 ? "Firm " + std::to_string(i % 50) : "",
                 cities[i % 3],
                 i % 4 == 0 ? "p" + std::to_string(i % 700) + "@example.com" : "",
                 {{con::TP1, "214-555-" + std::to_string(1000 + i % 900)}}};
        if (i % 6 == 0) p.phones[con::WRKPH] = "817555" + std::to_string(2000 + i % 1300);
        people.push_back(p);
    }
    add(people);
    const auto once = rows(*find());
    ASSERT_GT(once.size(), 3000u);
    DuplicateFinder finder(*m_file, results());
    int steps = 0;
    while (finder.step(std::chrono::milliseconds(0))) ++steps;
    ASSERT_EQ(finder.state(), DuplicateFinder::State::Complete) << finder.error().describe();
    EXPECT_GT(steps, 100);
    auto sliced = finder.takeResults();
    ASSERT_TRUE(sliced);
    EXPECT_EQ(rows(*sliced), once);
}

TEST_F(DuplicateFinderTest, CancelLeavesNothingBehind) {
    std::vector<Person> people;
    for (int i = 1; i <= 5000; ++i)
        people.push_back(
            {i, "Person " + std::to_string(i), "", "", "", {{con::TP1, "2145550100"}}});
    add(people);
    // Cancelled while reading, and while writing the pairs out.
    for (int cancelAt : {0, 85}) {
        SCOPED_TRACE(cancelAt);
        DuplicateFinder finder(*m_file, results());
        do {
            ASSERT_TRUE(finder.step(std::chrono::milliseconds(0)));
        } while (finder.percent() < cancelAt);
        EXPECT_FALSE(fs::is_empty(results()));
        finder.cancel();
        EXPECT_EQ(finder.state(), DuplicateFinder::State::Cancelled);
        EXPECT_FALSE(finder.step(std::chrono::milliseconds(10)));
        EXPECT_FALSE(finder.takeResults());
        EXPECT_TRUE(fs::is_empty(results()));
    }
    // The results of a finder that ran go with them too.
    auto r = find();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pairs, 4999);
    EXPECT_FALSE(fs::is_empty(results()));
    r.reset();
    EXPECT_TRUE(fs::is_empty(results()));
}

}  // namespace
}  // namespace vx::data
