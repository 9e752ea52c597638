// The contact import over a data directory of its own: headers guessed into fields,
// values checked and converted before anything is written, rows refused or cut and
// listed with their lines, the matching rules, a second run that adds nothing, an
// update that changes only the mapped fields, files that cannot be imported, numbers
// from the numbering service, and a cancel that a second run continues.

#include "exchange/contact_import.h"

#include <sqlite3.h>

#include <QProcess>
#include <fstream>
#include <set>
#include <sstream>

#include "data/data_fixture.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/time_number.h"
#include "platform/storage/sqlite_database.h"
#include "platform/storage/sqlite_file.h"

using namespace vx;
using namespace vx::exchange;
namespace con = vx::data::con;
namespace lea = vx::data::lea;

namespace {

std::string fixture(const std::string& name) {
    return std::string(VX_EXCHANGE_FIXTURES) + "/" + name;
}

CsvTable openCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return CsvTable(path, detectCsvFormat(in));
}

class ImportTest : public data::testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // The caller's users of the files, as the window's would be.
        m_files->contacts().fm.open();
        m_files->leads().fm.open();
    }
    ImportOptions optionsFor(ImportTable& table, data::FileId target = data::FileId::Contacts) {
        ImportOptions o;
        o.target = target;
        o.mapping = guessMapping(table.header(), data::fileDef(target));
        return o;
    }
    std::vector<storage::Record> contacts() {
        storage::DataFile* file = m_files->contacts().fm.file();
        storage::Error e;
        auto view = file->view(storage::ViewSpec{con::KeyPID}, e);
        std::vector<storage::Record> out;
        view->first(1000, out);
        return out;
    }
    static std::string text(const storage::Record& r, int field) {
        return std::get<std::string>(r.values[size_t(field)]);
    }
    static std::int64_t number(const storage::Record& r, int field) {
        return std::get<std::int64_t>(r.values[size_t(field)]);
    }
    std::int64_t contactsCache() {
        auto* file = dynamic_cast<storage::sqlite::SqliteFile*>(m_files->contacts().fm.file());
        if (!file) return 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(file->database().handle(), "PRAGMA \"Contacts\".cache_size", -1, &st,
                           nullptr);
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return v;
    }
    std::string writeCsv(const std::string& name, const std::string& content) {
        const std::string path = dir() + "/" + name;
        std::ofstream(path) << content;
        return path;
    }
};

}  // namespace

TEST(ImportMapping, HeadersAreGuessedByNameCaptionAndCommonWords) {
    const data::FileDef& def = data::contactsDef();
    const std::vector<std::string> header = {"Company",   "Phone",   "E-mail", "Zip",
                                             "Full Name", "con:tp2", "AD1",    "Postal Code",
                                             "Nonsense",  "",        "Ph1"};
    const std::vector<int> expected = {con::COMPANY, con::TP1, con::EMAIL, con::ZIP,
                                       con::CONTACT, con::TP2, con::AD1,   -1,  // Zip is taken
                                       -1,           -1,       -1};             // TP1 is taken
    EXPECT_EQ(guessMapping(header, def), expected);
    EXPECT_EQ(guessMapping({"Phone", "Notes"}, data::leadsDef()),
              (std::vector<int>{lea::TP1, lea::REMARKS}));
}

TEST(ImportFields, ValuesAreCheckedAgainstTheirFieldsAndPictures) {
    struct Case {
        int field;
        const char* text;
        DateOrder order;
        TooLong tooLong;
        bool ok, cut;
        storage::Value stored;
    };
    using runtime::dayFromDate;
    const std::string longName(35, 'n');
    const Case cases[] = {
        {con::TP1, " (555) 010-1000 ", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::string("5550101000")},
        {con::TP1, "+1 555.010.1000", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::string("15550101000")},
        {con::COMPANY, "\t Acme  Tools  ", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::string("Acme  Tools")},
        {con::COMPANY, " \t ", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::string()},
        {con::TP1, "call me", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::TP1, "1234567890123456", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::RCDATE, "02/03/2025", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::int64_t(dayFromDate(2025, 2, 3))},
        {con::RCDATE, "02/03/2025", DateOrder::DayMonthYear, TooLong::Refuse, true, false,
         std::int64_t(dayFromDate(2025, 3, 2))},
        {con::RCDATE, "2024-02-29", DateOrder::DayMonthYear, TooLong::Refuse, true, false,
         std::int64_t(dayFromDate(2024, 2, 29))},
        {con::RCDATE, "2/14/49", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::int64_t(dayFromDate(2049, 2, 14))},
        {con::RCDATE, "02/30/2025", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::RCDATE, "13/01/2025", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::RCDATE, "soon", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::RCDATE, "", DateOrder::MonthDayYear, TooLong::Refuse, true, false, std::int64_t(0)},
        {con::RCLTIME, "2:30PM", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::int64_t(runtime::timeFromHms(14, 30))},
        {con::RCLTIME, "14:30", DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::int64_t(runtime::timeFromHms(14, 30))},
        {con::RCLTIME, "25:00", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::PID, "42", DateOrder::MonthDayYear, TooLong::Refuse, true, false, std::int64_t(42)},
        {con::PID, "12345678", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::PID, "4x", DateOrder::MonthDayYear, TooLong::Refuse, false, false, {}},
        {con::CONTACT,
         longName.c_str(),
         DateOrder::MonthDayYear,
         TooLong::Refuse,
         false,
         false,
         {}},
        {con::CONTACT, longName.c_str(), DateOrder::MonthDayYear, TooLong::Cut, true, true,
         std::string(30, 'n')},
        // Thirty characters of two bytes each fit.
        {con::CONTACT,
         "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc"
         "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc"
         "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc",
         DateOrder::MonthDayYear, TooLong::Refuse, true, false,
         std::string("\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc"
                     "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc"
                     "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc")},
    };
    data::RecordBuffer buffer(data::contactsDef());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(data::contactsDef().field(c.field).name) + " <- " + c.text);
        buffer.clear();
        const storage::Record before = buffer.record();
        const FieldResult r = setFieldFromText(buffer, c.field, c.text, c.order, c.tooLong);
        EXPECT_EQ(r.ok, c.ok) << r.reason;
        EXPECT_EQ(r.cut, c.cut);
        if (c.ok) {
            EXPECT_EQ(buffer.record().values[size_t(c.field)], c.stored);
        } else {
            EXPECT_FALSE(r.reason.empty());
            EXPECT_EQ(buffer.record().values, before.values);  // nothing half-set
        }
    }
}

TEST_F(ImportTest, RowsThatDoNotFitAreRefusedWithTheirLinesAndASecondRunAddsNothing) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    ASSERT_EQ(options.mapping, (std::vector<int>{con::COMPANY, con::CONTACT, con::TP1, con::EMAIL,
                                                 con::ZIP, con::RCDATE, con::REMARKS}));
    addContact(7, "Existing");
    {
        ContactImport first(*m_files, table, options);
        ASSERT_TRUE(first.run(std::chrono::milliseconds(0)));  // a batch per row
        EXPECT_EQ(first.added(), 2);
        EXPECT_EQ(first.skipped(), 1);  // line 7 is line 4 in other case and blanks
        EXPECT_EQ(first.refused(), 3);
        std::vector<int> lines;
        for (const ImportNote& n : first.notes()) lines.push_back(n.line);
        EXPECT_EQ(lines, (std::vector<int>{5, 6, 8}));
        std::ostringstream report;
        first.writeReport(report);
        EXPECT_NE(report.str().find("6,refused,\"column 6: \"\"02/30/2025\"\" is a date that "
                                    "does not exist\""),
                  std::string::npos)
            << report.str();
        EXPECT_NE(report.str().find("5,refused,column 1: longer than the 30 characters of "
                                    "CON:COMPANY"),
                  std::string::npos)
            << report.str();
    }
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 3u);
    // Numbered by the numbering service, after the highest contact.
    EXPECT_EQ(number(stored[1], con::PID), 8);
    EXPECT_EQ(number(stored[2], con::PID), 9);
    EXPECT_EQ(text(stored[1], con::COMPANY), "Smith, Jones & Co");
    EXPECT_EQ(text(stored[1], con::CONTACT), "Ann \"Nan\" Smith");
    EXPECT_EQ(text(stored[1], con::TP1), "5550101000");
    EXPECT_EQ(number(stored[1], con::RCDATE), runtime::dayFromDate(2025, 2, 14));
    EXPECT_EQ(text(stored[1], con::REMARKS), "likes\nmornings");
    EXPECT_EQ(text(stored[2], con::CONTACT), "Bob  Jones");  // stored as it came

    ContactImport second(*m_files, table, options);
    ASSERT_TRUE(second.run(std::chrono::milliseconds(0)));
    EXPECT_EQ(second.added(), 0);
    EXPECT_EQ(second.skipped(), 3);
    EXPECT_EQ(second.refused(), 3);
    EXPECT_EQ(contacts().size(), 3u);
}

TEST_F(ImportTest, CutRowsAreWrittenAndListed) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    options.tooLong = TooLong::Cut;
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 3);
    EXPECT_EQ(import.cut(), 1);
    ASSERT_FALSE(import.notes().empty());
    EXPECT_EQ(import.notes().front().line, 5);
    EXPECT_EQ(import.notes().front().kind, ImportNote::Kind::Cut);
    EXPECT_EQ(text(contacts()[2], con::COMPANY), "An extremely long company name");
}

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
                         ::testing::Values(RuleCase{MatchRule::ByPhone, 2, 3},
                                           RuleCase{MatchRule::ByEmail, 2, 4},
                                           RuleCase{MatchRule::ByCompanyAndName, 2, 3}));

// Company and name are looked up through a hash of the pair made once: a row must match
// only a contact the lookup through the keys would find, under the real hash and under
// one that gives every pair the same hash.
class PairHashTest : public ImportTest, public ::testing::WithParamInterface<PairHash> {};

TEST_P(PairHashTest, RowsMatchOnlyTheirOwnCompanyAndName) {
    struct Restore {
        PairHash before;
        ~Restore() { replacePairHash(before); }
    } restore{replacePairHash(GetParam())};
    auto& c = m_files->contacts();
    std::int64_t pid = 0;
    for (const auto& [company, contact] :
         {std::pair{"Acme", "Ann"}, {"Ac me", "Cy"}, {"", "Dee"}}) {
        c.buffer.clear();
        c.buffer.setNumber(con::PID, ++pid);
        c.buffer.setText(con::COMPANY, company);
        c.buffer.setText(con::CONTACT, contact);
        ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
    }
    const std::string path = writeCsv("pairs.csv",
                                      "Company,Contact\n"
                                      "Acme,Bob\n"    // another name at Acme: added
                                      "ACME,a nn\n"   // Ann without case and blanks
                                      "Other,Ann\n"   // the name at another company: added
                                      "Acme,Cy\n"     // \"Ac me\" is another company: added
                                      ",Dee\n"        // no company, by the name
                                      "Beta,Dee\n"    // added
                                      "Zeta,Zed\n"    // added
                                      "zeta,ZED\n");  // the row before, within one batch
    CsvTable table = openCsv(path);
    ContactImport import(*m_files, table, optionsFor(table));
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 5);
    EXPECT_EQ(import.skipped(), 3);
    std::multiset<std::string> pairs;
    for (const storage::Record& r : contacts())
        pairs.insert(text(r, con::COMPANY) + "|" + text(r, con::CONTACT));
    EXPECT_EQ(pairs, (std::multiset<std::string>{"Acme|Ann", "Ac me|Cy", "|Dee", "Acme|Bob",
                                                 "Other|Ann", "Acme|Cy", "Beta|Dee", "Zeta|Zed"}));
    ContactImport again(*m_files, table, optionsFor(table));
    ASSERT_TRUE(again.run());
    EXPECT_EQ(again.added(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hashes, PairHashTest,
                         ::testing::Values(
                             spreadBits, +[](std::uint64_t) { return std::uint64_t(7); }));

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

TEST_F(ImportTest, FilesThatCannotBeImportedSaySoAndWriteNothing) {
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"not_csv.csv", "not a CSV file"},
        {"empty.csv", "The file is empty"},
        {"open_quote.csv", "line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CsvTable table = openCsv(fixture(c.file));
        ImportOptions options = optionsFor(table);
        ContactImport import(*m_files, table, options);
        const size_t before = m_sink.messages().size();
        const bool ran = import.run();
        if (std::string(c.file) == "open_quote.csv") {
            // Its header is read; the quote is found in the rows: stopped where it is.
            EXPECT_FALSE(ran);
            EXPECT_EQ(import.stoppedAtLine(), 2);
            EXPECT_EQ(import.added(), 0);
            continue;
        }
        EXPECT_FALSE(ran);
        ASSERT_GT(m_sink.messages().size(), before);
        EXPECT_NE(lastMessage().text.find(c.says), std::string::npos) << lastMessage().text;
        EXPECT_EQ(import.state(), ContactImport::State::Idle);
    }
    EXPECT_EQ(contacts().size(), 0u);
}

TEST_F(ImportTest, ARecordPastTheReadersBoundsStopsTheImportAtItsLine) {
    const std::string path =
        writeCsv("huge.csv", "Company,Contact\nFirm 1,Ann\nFirm 2,\"" +
                                 std::string(kCsvMaxFieldBytes + 1, 'x') + "\"\nFirm 3,Cy\n");
    CsvTable table = openCsv(path);
    ImportOptions options = optionsFor(table);
    ContactImport import(*m_files, table, options);
    EXPECT_FALSE(import.run());
    EXPECT_EQ(import.added(), 1);
    EXPECT_EQ(import.stoppedAtLine(), 3);
    std::ostringstream report;
    import.writeReport(report);
    EXPECT_NE(report.str().find("3,stopped,stopped: A quoted field runs past 1 MiB"),
              std::string::npos)
        << report.str();
    EXPECT_EQ(contacts().size(), 1u);
}

TEST_F(ImportTest, ACancelledImportContinuesWhereItStoppedWithoutDuplicates) {
    const std::string path = dir() + "/many.csv";
    {
        std::ofstream out(path);
        out << "Company,Contact\n";
        for (int i = 1; i <= 20; ++i) out << "Firm " << i << ",Person " << i << "\n";
    }
    CsvTable table = openCsv(path);
    ImportOptions options = optionsFor(table);
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.begin());
    for (int batch = 0; batch < 5; ++batch) ASSERT_TRUE(import.step(std::chrono::milliseconds(0)));
    import.cancel();
    EXPECT_EQ(import.state(), ContactImport::State::Cancelled);
    EXPECT_EQ(import.added(), 5);
    EXPECT_EQ(import.stoppedAtLine(), 7);
    EXPECT_EQ(import.notes().back().kind, ImportNote::Kind::Stopped);
    EXPECT_EQ(contacts().size(), 5u);

    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 20);
    EXPECT_EQ(import.skipped(), 0);
    EXPECT_TRUE(import.notes().empty());
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(text(stored[5], con::COMPANY), "Firm 6");
}

// Numbers are read once a batch: a row that brings its own number moves the rows after
// it in the same batch past that number, as a number read again for each row would.
TEST_F(ImportTest, RowsNumberedInOneBatchGoPastANumberARowBrought) {
    addContact(7, "Existing");
    CsvTable table = openCsv(writeCsv("own.csv", "No,Company\n,Acme\n50,Beta\n,Gamma\n,Delta\n"));
    ContactImport import(*m_files, table, optionsFor(table));
    ASSERT_TRUE(import.begin());
    ASSERT_FALSE(import.step(std::chrono::hours(1)));  // one batch, to the end
    ASSERT_EQ(import.state(), ContactImport::State::Complete);
    std::vector<std::pair<std::int64_t, std::string>> stored;
    for (const storage::Record& r : contacts())
        stored.emplace_back(number(r, con::PID), text(r, con::COMPANY));
    EXPECT_EQ(stored,
              (std::vector<std::pair<std::int64_t, std::string>>{
                  {7, "Existing"}, {8, "Acme"}, {50, "Beta"}, {51, "Gamma"}, {52, "Delta"}}));
}

// The target file works with a large page cache while the import runs and gets its own
// back when the import completes, is cancelled, or is dropped half-way.
TEST_F(ImportTest, AnImportGivesTheFileItsPageCacheBack) {
    const std::int64_t before = contactsCache();
    ASSERT_NE(before, 0);
    ASSERT_NE(before, -std::int64_t(kExchangeCacheKb));
    CsvTable table = openCsv(writeCsv("three.csv", "Company\nA\nB\nC\n"));
    enum class End { Complete, Cancel, Drop };
    for (End end : {End::Complete, End::Cancel, End::Drop}) {
        SCOPED_TRACE(int(end));
        {
            ContactImport import(*m_files, table, optionsFor(table));
            ASSERT_TRUE(import.begin());
            EXPECT_EQ(contactsCache(), -std::int64_t(kExchangeCacheKb));
            ASSERT_TRUE(import.step(std::chrono::milliseconds(0)));
            EXPECT_EQ(contactsCache(), -std::int64_t(kExchangeCacheKb));
            if (end == End::Complete) {
                while (import.step(std::chrono::milliseconds(0))) {
                }
                EXPECT_EQ(import.state(), ContactImport::State::Complete);
                EXPECT_EQ(contactsCache(), before);
            } else if (end == End::Cancel) {
                import.cancel();
                EXPECT_EQ(import.state(), ContactImport::State::Cancelled);
                EXPECT_EQ(contactsCache(), before);
                ASSERT_TRUE(import.begin());  // resumed: the cache again until it ends
                EXPECT_EQ(contactsCache(), -std::int64_t(kExchangeCacheKb));
                ASSERT_TRUE(import.run(std::chrono::milliseconds(0)));
            }
        }
        EXPECT_EQ(contactsCache(), before);
    }
}

TEST_F(ImportTest, LeadsAreNumberedPastEveryContact) {
    addContact(41, "Existing");
    const std::string path = dir() + "/leads.csv";
    std::ofstream(path) << "Company;Contact\nAcme;Bob\n";
    CsvTable table = openCsv(path);
    ImportOptions options = optionsFor(table, data::FileId::Leads);
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 1);
    storage::DataFile* leads = m_files->leads().fm.file();
    storage::Record r;
    ASSERT_TRUE(leads->lastInKey(lea::KeyPID, r).ok());
    EXPECT_EQ(std::get<std::int64_t>(r.values[lea::PID]), 42);
    EXPECT_EQ(std::get<std::string>(r.values[lea::COMPANY]), "Acme");
}

TEST_F(ImportTest, AProcessKilledBetweenBatchesLeavesWholeBatchesAndASecondRunFinishes) {
    const std::string path = dir() + "/crash.csv";
    {
        std::ofstream out(path);
        out << "Company,Contact,Phone\n";
        for (int i = 1; i <= 200; ++i)
            out << "Firm " << i << ",Person " << i << ",555010" << i << "\n";
    }
    QProcess tool;
    tool.start(VX_IMPORT_TOOL, {QString::fromStdString(dir()), QString::fromStdString(path)});
    ASSERT_TRUE(tool.waitForStarted());
    QByteArray line;
    for (int i = 0; i < 400 && line != "batch 5"; ++i) {
        if (!tool.canReadLine()) tool.waitForReadyRead(50);
        while (tool.canReadLine() && line != "batch 5") line = tool.readLine().trimmed();
    }
    ASSERT_EQ(line, "batch 5");
    tool.kill();  // SIGKILL: perhaps inside the next batch's transaction
    ASSERT_TRUE(tool.waitForFinished());

    const size_t left = contacts().size();
    EXPECT_GE(left, 5u);
    EXPECT_LT(left, 200u);
    CsvTable table = openCsv(path);
    ContactImport second(*m_files, table, optionsFor(table));
    ASSERT_TRUE(second.run());
    EXPECT_EQ(second.skipped(), std::int64_t(left));
    EXPECT_EQ(second.added(), std::int64_t(200 - left));
    std::set<std::string> companies;
    std::set<std::int64_t> numbers;
    for (const storage::Record& r : contacts()) {
        companies.insert(text(r, con::COMPANY));
        numbers.insert(number(r, con::PID));
    }
    EXPECT_EQ(companies.size(), 200u);
    EXPECT_EQ(numbers.size(), 200u);
}
