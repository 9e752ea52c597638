// The contact import's matching: each rule finds the rows of a first run, the
// company-and-name map and its table, contacts other stations add, remove or change
// meanwhile, and an update that changes only the mapped fields.

#include <sqlite3.h>

#include <QProcess>
#include <fstream>
#include <set>
#include <sstream>

#include "data/data_fixture.h"
#include "exchange/contact_export.h"
#include "exchange/contact_import.h"
#include "exchange/import_file.h"
#include "exchange/import_setup.h"
#include "exchange/region_codes.h"
#include "import_fixture.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/time_number.h"
#include "platform/storage/sqlite_database.h"
#include "platform/storage/sqlite_file.h"

using namespace vx;
using namespace vx::exchange;
namespace con = vx::data::con;
namespace lea = vx::data::lea;
using namespace vx::exchange::testing;

struct RuleCase {
    MatchRule rule;
    std::int64_t added, refused;  // rows without the rule's value are refused
};

class MatchRuleTest : public ImportTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(MatchRuleTest, FindsTheRowsOfAFirstRun) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    options.match = GetParam().rule;
    ContactImport first(*m_files, table, options);
    ASSERT_TRUE(first.run());
    EXPECT_EQ(first.added(), GetParam().added);
    EXPECT_EQ(first.refused(), GetParam().refused);
    ContactImport second(*m_files, table, options);
    ASSERT_TRUE(second.run());
    EXPECT_EQ(second.added(), 0);
    EXPECT_EQ(contacts().size(), size_t(GetParam().added));
}

INSTANTIATE_TEST_SUITE_P(Rules, MatchRuleTest,
                         ::testing::Values(RuleCase{MatchRule::ByPhone, 4, 1},
                                           RuleCase{MatchRule::ByEmail, 2, 4},
                                           RuleCase{MatchRule::ByCompanyAndName, 5, 0}));

// Rows to add are added a group at a time: a row whose match, or whose own number, is a
// row of the group not yet added still finds it, in the group and past its end, by
// every rule.
class GroupedAddsTest : public ImportTest, public ::testing::WithParamInterface<MatchRule> {};

TEST_P(GroupedAddsTest, ARowFindsTheRowsOfItsOwnGroup) {
    std::string csv = "No,Company,Contact,Phone,Email\n";
    auto row = [&](int no, int i, bool shout) {
        const std::string firm = std::string(shout ? "FIRM " : "Firm ") + std::to_string(i);
        csv += (no > 0 ? std::to_string(no) : std::string()) + "," + firm + ",Pat " +
               std::to_string(i) + ",555-01" + std::to_string(1000 + i) + "," +
               (shout ? " P" : "p") + std::to_string(i) + "@firm.example\n";
    };
    // Numbered from 1001 on (by number) or by the numbering (1, 2, ...) otherwise.
    const bool own = GetParam() == MatchRule::ByNumber;
    const int rows = int(kAddGroup) + 50;
    for (int i = 1; i <= rows; ++i) {
        row(own ? 1000 + i : 0, i, false);
        if (i == 5) row(own ? 1003 : 0, 3, true);     // the third again, in its group
        if (i == rows) row(own ? 1004 : 0, 4, true);  // the fourth, past the first group
    }
    // A row bringing the number the numbering gave the first row: refused, since it
    // belongs to another (by number, no row has it: added).
    csv += "1,Other,Someone,555-0999,other@firm.example\n";
    CsvTable table = openCsv(writeCsv("groups.csv", csv));
    ImportOptions options = optionsFor(table);
    options.match = GetParam();
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.begin());
    ASSERT_FALSE(import.step(std::chrono::hours(1)));  // one batch, to the end
    ASSERT_EQ(import.state(), ContactImport::State::Complete);
    EXPECT_EQ(import.added(), rows + (own ? 1 : 0));
    EXPECT_EQ(import.skipped(), 2);
    EXPECT_EQ(import.refused(), own ? 0 : 1);
    std::set<std::int64_t> numbers;
    for (const storage::Record& r : contacts()) numbers.insert(number(r, con::PID));
    EXPECT_EQ(numbers.size(), size_t(import.added()));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), own ? 1000 + rows : rows);
    ContactImport again(*m_files, table, options);
    ASSERT_TRUE(again.run());
    EXPECT_EQ(again.added(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, GroupedAddsTest,
                         ::testing::Values(MatchRule::ByNumber, MatchRule::ByPhone,
                                           MatchRule::ByEmail, MatchRule::ByCompanyAndName));

// Company and name are looked up through a hash of the pair made once, or for few rows
// through the keys alone: either way a row must match the same contacts, those the lookup
// through the keys finds (the key's fold makes case and accents equal, the import's
// comparison then only ASCII case and blanks), under the real hash and under one that
// gives every pair the same hash.
struct PairCase {
    PairHash hash;
    PairMatching way;
};

class PairHashTest : public ImportTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairHashTest, RowsMatchOnlyTheirOwnCompanyAndName) {
    struct Restore {
        PairHash before;
        PairMatching way = pairMatching;
        ~Restore() {
            replacePairHash(before);
            pairMatching = way;
        }
    } restore{replacePairHash(GetParam().hash)};
    pairMatching = GetParam().way;
    auto& c = m_files->contacts();
    std::int64_t pid = 0;
    for (const auto& [company, contact] :
         {std::pair{"Acme", "Ann"}, {"Ac me", "Cy"}, {"", "Dee"}, {"\u00c9lan", "Zo\u00eb"}}) {
        c.buffer.clear();
        c.buffer.setNumber(con::PID, ++pid);
        c.buffer.setText(con::COMPANY, company);
        c.buffer.setText(con::CONTACT, contact);
        ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
    }
    const std::string path =
        writeCsv("pairs.csv",
                 "Company,Contact\n"
                 "Acme,Bob\n"              // another name at Acme: added
                 "ACME,a nn\n"             // Ann without case and blanks
                 "Other,Ann\n"             // the name at another company: added
                 "Acme,Cy\n"               // \"Ac me\" is another company: added
                 ",Dee\n"                  // no company, by the name
                 "Beta,Dee\n"              // added
                 "Zeta,Zed\n"              // added
                 "zeta,ZED\n"              // the row before, within one batch
                 "\u00c9LAN,zo\u00eb\n"    // ASCII case only: matched
                 "\u00e9lan,Zo\u00eb\n");  // one key value, not the same: added
    CsvTable table = openCsv(path);
    ContactImport import(*m_files, table, optionsFor(table));
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 6);
    EXPECT_EQ(import.skipped(), 4);
    std::multiset<std::string> pairs;
    for (const storage::Record& r : contacts())
        pairs.insert(text(r, con::COMPANY) + "|" + text(r, con::CONTACT));
    EXPECT_EQ(pairs, (std::multiset<std::string>{
                         "Acme|Ann", "Ac me|Cy", "|Dee", "\u00c9lan|Zo\u00eb", "Acme|Bob",
                         "Other|Ann", "Acme|Cy", "Beta|Dee", "Zeta|Zed", "\u00e9lan|Zo\u00eb"}));
    ContactImport again(*m_files, table, optionsFor(table));
    ASSERT_TRUE(again.run());
    EXPECT_EQ(again.added(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hashes, PairHashTest,
                         ::testing::Values(PairCase{spreadBits, PairMatching::ThroughMap},
                                           PairCase{+[](std::uint64_t) { return std::uint64_t(7); },
                                                    PairMatching::ThroughMap},
                                           PairCase{spreadBits, PairMatching::ThroughKeys}));

// The pairs written during an import go into a table that grows as rows are added: every
// one stays found through the growths, a pair written twice gives both positions, and a
// pair never written none.
TEST(CompanyNameIndexTest, PairsAddedAfterTheLoadAreFoundThroughTheTablesGrowth) {
    CompanyNameIndex index;
    const int kPairs = 5000;
    for (int i = 1; i <= kPairs; ++i)
        index.add("Firm " + std::to_string(i % 97), "Name " + std::to_string(i), i);
    index.add("firm 5", "NAME  5", kPairs + 1);  // the pair at 5 once more, as typed
    EXPECT_EQ(index.size(), size_t(kPairs + 1));
    EXPECT_EQ(index.highest(), kPairs + 1);
    std::vector<storage::Position> found;
    for (int i = 1; i <= kPairs; ++i) {
        index.candidates("Firm " + std::to_string(i % 97), "Name " + std::to_string(i), found);
        const std::vector<storage::Position> expected =
            i == 5 ? std::vector<storage::Position>{5, kPairs + 1}
                   : std::vector<storage::Position>{i};
        ASSERT_EQ(found, expected) << i;
    }
    index.candidates("Firm 1", "Name 2", found);
    EXPECT_TRUE(found.empty());
    index.clear();
    index.candidates("Firm 1", "Name 1", found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(index.size(), 0u);
}

// The e-mails, or the companies and names, are read at begin(): a contact another
// station adds between two batches is matched all the same, as a lookup through the
// keys would match it.
class AddedMeanwhileTest : public ImportTest, public ::testing::WithParamInterface<MatchRule> {};

TEST_P(AddedMeanwhileTest, AContactAddedBetweenBatchesIsMatched) {
    CsvTable table = openCsv(writeCsv("late.csv",
                                      "Company,Contact,E-mail\n"
                                      "First,One,one@first.example\n"
                                      "Acme,Ann,ann@acme.example\n"));
    ImportOptions options = optionsFor(table);
    options.match = GetParam();
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.begin());
    ASSERT_TRUE(import.step(std::chrono::milliseconds(0)));
    auto& c = m_files->contacts();
    c.buffer.clear();
    c.buffer.setNumber(con::PID, 50);
    c.buffer.setText(con::COMPANY, "ACME");
    c.buffer.setText(con::CONTACT, "Ann");
    c.buffer.setText(con::EMAIL, "Ann@Acme.example");
    ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 1);
    EXPECT_EQ(import.skipped(), 1);
    EXPECT_EQ(contacts().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Rules, AddedMeanwhileTest,
                         ::testing::Values(MatchRule::ByEmail, MatchRule::ByCompanyAndName));

// The map only says where to look: a contact removed, or given another company, after
// the map was read no longer matches the row that would have matched it.
TEST_F(ImportTest, AContactRemovedOrChangedAfterTheMapIsReadIsNotMatched) {
    for (const bool remove : {true, false}) {
        SCOPED_TRACE(remove ? "removed" : "changed");
        auto& c = m_files->contacts();
        for (const storage::Record& r : contacts()) ASSERT_TRUE(c.fm.file()->remove(r).ok());
        c.buffer.clear();
        c.buffer.setNumber(con::PID, 1);
        c.buffer.setText(con::COMPANY, "Acme");
        c.buffer.setText(con::CONTACT, "Ann");
        ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
        CsvTable table = openCsv(writeCsv("stale.csv",
                                          "Company,Contact\n"
                                          "Other,Zed\n"
                                          "ACME,ann\n"));
        ContactImport import(*m_files, table, optionsFor(table));
        ASSERT_TRUE(import.begin());
        ASSERT_TRUE(import.step(std::chrono::milliseconds(0)));  // the map and the first row
        ASSERT_EQ(import.added(), 1);
        storage::Record ann = contacts().at(0);
        ASSERT_EQ(text(ann, con::COMPANY), "Acme");
        if (remove) {
            ASSERT_TRUE(c.fm.file()->remove(ann).ok());
        } else {
            ann.values[con::COMPANY] = std::string("Beta");
            ASSERT_TRUE(c.fm.file()->put(ann).ok());
        }
        ASSERT_TRUE(import.run());
        EXPECT_EQ(import.added(), 2);
        EXPECT_EQ(import.skipped(), 0);
        EXPECT_EQ(contacts().size(), remove ? 2u : 3u);
    }
}

TEST_F(ImportTest, ALargeFileIsReadIntoTheMapInBatchesBeforeAnyRowIsWritten) {
    struct Restore {
        PairMatching way = pairMatching;
        ~Restore() { pairMatching = way; }
    } restore;
    pairMatching = PairMatching::ThroughMap;
    // More contacts than one batch reads into the company-and-name map when it has no
    // time left, the row's match among the last of them.
    auto& c = m_files->contacts();
    {
        storage::Transaction tx(m_files->database(), {c.fm.file()});
        ASSERT_TRUE(tx.active());
        for (int pid = 1; pid <= 2500; ++pid) {
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setText(con::COMPANY, "Firm " + std::to_string(pid));
            c.buffer.setText(con::CONTACT, "Pat");
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    CsvTable table = openCsv(writeCsv("late-match.csv",
                                      "Company,Contact\n"
                                      "firm 2499,PAT\n"
                                      "Newcomer,Lee\n"));
    ContactImport import(*m_files, table, optionsFor(table));
    ASSERT_TRUE(import.begin());
    int reading = 0;
    while (import.step(std::chrono::milliseconds(0)) && import.added() + import.skipped() == 0)
        ++reading;
    EXPECT_GE(reading, 2);  // the map took batches of its own, none of them writing a row
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.skipped(), 1);
    EXPECT_EQ(import.added(), 1);
    EXPECT_EQ(c.fm.file()->recordCount(), 2501);
}

// Few rows against many contacts are looked up through the keys from the first batch on,
// without the map's batches (the rows counted first are all imported after), and more
// rows go through the map.
TEST_F(ImportTest, TheCountsDecideBetweenTheKeysAndTheMap) {
    auto& c = m_files->contacts();
    {
        storage::Transaction tx(m_files->database(), {c.fm.file()});
        ASSERT_TRUE(tx.active());
        for (int pid = 1; pid <= 2000; ++pid) {  // more than one batch's map reads at once
            c.buffer.clear();
            c.buffer.setNumber(con::PID, pid);
            c.buffer.setText(con::COMPANY, "Firm " + std::to_string(pid));
            c.buffer.setText(con::CONTACT, "Pat");
            ASSERT_TRUE(c.fm.file()->add(c.buffer.record()).ok());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    for (const bool few : {true, false}) {
        std::string csv = "Company,Contact\nfirm 1999,PAT\nNewcomer,Lee\n";
        // More than one row per kRowsPerLookup contacts: through the map.
        for (int i = 1; !few && i <= 2000 / int(kRowsPerLookup); ++i)
            csv += "Firm " + std::to_string(i) + ",Pat\n";
        CsvTable table = openCsv(writeCsv("counts.csv", csv));
        ContactImport import(*m_files, table, optionsFor(table));
        ASSERT_TRUE(import.begin());
        import.step(std::chrono::milliseconds(0));
        EXPECT_EQ(import.added() + import.skipped() > 0, few) << few;
        while (import.step(std::chrono::hours(1))) {
        }
        ASSERT_EQ(import.state(), ContactImport::State::Complete);
        // Lee is there after the first.
        EXPECT_EQ(import.skipped(), few ? 1 : 2 + 2000 / kRowsPerLookup) << few;
        EXPECT_EQ(import.added(), few ? 1 : 0) << few;
    }
}

TEST_F(ImportTest, MatchedRowsUpdateOnlyTheMappedFields) {
    addContact(3, "Acme");
    auto& c = m_files->contacts();
    c.buffer.record() = contacts()[0];
    c.buffer.setText(con::CONTACT, "Bob Jones");
    c.buffer.setText(con::CITY, "Springfield");
    c.buffer.setText(con::TP1, "1111111111");
    ASSERT_EQ(c.fm.update(data::ChangedText::Plain), data::Outcome::Ok);

    const std::string path = dir() + "/update.csv";
    std::ofstream(path) << "No,Phone,Zip\n3,555 010 2000,10001\n";
    CsvTable table = openCsv(path);
    ImportOptions options = optionsFor(table);
    options.match = MatchRule::ByNumber;
    options.onMatch = OnMatch::Update;
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.updated(), 1);
    EXPECT_EQ(import.added(), 0);
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(text(stored[0], con::TP1), "5550102000");
    EXPECT_EQ(text(stored[0], con::ZIP), "10001");
    EXPECT_EQ(text(stored[0], con::CITY), "Springfield");  // not mapped: kept
    EXPECT_EQ(text(stored[0], con::COMPANY), "Acme");

    ContactImport again(*m_files, table, options);
    ASSERT_TRUE(again.run());
    EXPECT_EQ(again.updated(), 0);  // nothing left to change
    EXPECT_EQ(again.skipped(), 1);
}
