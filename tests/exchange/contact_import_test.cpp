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
#include "exchange/contact_export.h"
#include "exchange/import_file.h"
#include "exchange/import_setup.h"
#include "exchange/region_codes.h"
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
    // A column no field is guessed for, or whose field a surer column takes, goes to
    // Remarks: the caption Ph1 is surer than "Phone", Zip than "Postal Code".
    constexpr int R = kRemarksColumn;
    const std::vector<int> expected = {
        con::COMPANY, R, con::EMAIL, con::ZIP, con::CONTACT, con::TP2, con::AD1, R, R, R, con::TP1};
    EXPECT_EQ(guessMapping(header, def), expected);
    EXPECT_EQ(guessMapping({"Phone", "Notes"}, data::leadsDef()),
              (std::vector<int>{lea::TP1, lea::REMARKS}));
}

// The header rows of the common address books' exports, as they write them.
TEST(ImportMapping, TheCommonAddressBooksHeadersAreGuessed) {
    constexpr int R = kRemarksColumn, F = kFirstNameColumn, M = kMiddleNameColumn,
                  L = kLastNameColumn;
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"office suite, English",
         {"Title",
          "First Name",
          "Middle Name",
          "Last Name",
          "Suffix",
          "Company",
          "Department",
          "Job Title",
          "Business Street",
          "Business Street 2",
          "Business City",
          "Business State",
          "Business Postal Code",
          "Business Country/Region",
          "Home Street",
          "Business Fax",
          "Business Phone",
          "Business Phone 2",
          "Home Phone",
          "Mobile Phone",
          "E-mail Address",
          "E-mail 2 Address",
          "Notes",
          "Birthday",
          "Web Page"},
         {R,
          F,
          M,
          L,
          R,
          con::COMPANY,
          R,
          R,
          con::AD1,
          con::AD2,
          con::CITY,
          con::STATE,
          con::ZIP,
          R,
          R,
          con::FAX,
          con::TP1,
          R,
          R,
          con::TP2,
          con::EMAIL,
          R,
          con::REMARKS,
          con::DOB,
          R}},
        {"office suite, German",
         {"Anrede", "Vorname", "Weitere Vornamen", "Nachname", "Firma", "Abteilung",
          "Stra\u00dfe gesch\u00e4ftlich", "Ort gesch\u00e4ftlich", "Region gesch\u00e4ftlich",
          "Postleitzahl gesch\u00e4ftlich", "Fax gesch\u00e4ftlich", "Telefon gesch\u00e4ftlich",
          "Telefon privat", "Mobiltelefon", "E-Mail-Adresse", "Notizen", "Geburtstag"},
         {R, F, M, L, con::COMPANY, R, con::AD1, con::CITY, con::STATE, con::ZIP, con::FAX,
          con::TP1, R, con::TP2, con::EMAIL, con::REMARKS, con::DOB}},
        {"office suite, French",
         {"Pr\u00e9nom", "Deuxi\u00e8me pr\u00e9nom", "Nom", "Soci\u00e9t\u00e9", "Rue (bureau)",
          "Ville (bureau)", "\u00c9tat/Prov (bureau)", "Code postal (bureau)",
          "T\u00e9l\u00e9phone (bureau)", "T\u00e9l. mobile", "T\u00e9l\u00e9copie (bureau)",
          "Adresse de messagerie", "Notes", "Anniversaire"},
         {F, M, L, con::COMPANY, con::AD1, con::CITY, con::STATE, con::ZIP, con::TP1, con::TP2,
          con::FAX, con::EMAIL, con::REMARKS, con::DOB}},
        {"webmail",
         {"Name",
          "Given Name",
          "Additional Name",
          "Family Name",
          "Birthday",
          "Notes",
          "E-mail 1 - Type",
          "E-mail 1 - Value",
          "E-mail 2 - Value",
          "Phone 1 - Type",
          "Phone 1 - Value",
          "Phone 2 - Type",
          "Phone 2 - Value",
          "Address 1 - Street",
          "Address 1 - City",
          "Address 1 - Region",
          "Address 1 - Postal Code",
          "Address 1 - Country",
          "Organization 1 - Name",
          "Organization 1 - Title"},
         {con::CONTACT,
          F,
          M,
          L,
          con::DOB,
          con::REMARKS,
          R,
          con::EMAIL,
          R,
          R,
          con::TP1,
          R,
          con::TP2,
          con::AD1,
          con::CITY,
          con::STATE,
          con::ZIP,
          R,
          con::COMPANY,
          R}},
        {"mail client's address book",
         {"First Name", "Last Name", "Display Name", "Nickname", "Primary Email", "Secondary Email",
          "Work Phone", "Home Phone", "Fax Number", "Mobile Number", "Work Address",
          "Work Address 2", "Work City", "Work State", "Work ZipCode", "Job Title", "Organization",
          "Notes"},
         {F, L, con::CONTACT, R, con::EMAIL, R, con::TP1, R, con::FAX, con::TP2, con::AD1, con::AD2,
          con::CITY, con::STATE, con::ZIP, R, con::COMPANY, con::REMARKS}},
        {"CRM",
         {"Contact ID", "Account Name", "First Name", "Last Name", "Title", "Email", "Phone",
          "Mobile", "Mailing Street", "Mailing City", "Mailing State", "Mailing Zip", "Description",
          "Lead Source", "Birthdate"},
         {R, con::COMPANY, F, L, R, con::EMAIL, con::TP1, con::TP2, con::AD1, con::CITY, con::STATE,
          con::ZIP, con::REMARKS, con::USER2, con::DOB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(guessMapping(c.header, data::contactsDef()), c.expected);
    }
    // "ID" is the number only while its values are numbers.
    EXPECT_EQ(guessMapping({"ID", "Name"}, data::contactsDef(), {{"17", "Ann"}, {"", "Bob"}}),
              (std::vector<int>{con::PID, con::CONTACT}));
    EXPECT_EQ(guessMapping({"ID", "Name"}, data::contactsDef(), {{"17", "Ann"}, {"003Ab7", "Bob"}}),
              (std::vector<int>{R, con::CONTACT}));
}

TEST(ImportMapping, TheDateOrderIsProposedFromTheDates) {
    EXPECT_EQ(proposeDateOrder({"", "2024-02-29", "03/04/1970", "25/12/1980"}),
              DateOrder::DayMonthYear);
    EXPECT_EQ(proposeDateOrder({"12/25/1980", "25.12.1980"}), DateOrder::MonthDayYear);
    EXPECT_EQ(proposeDateOrder({"03/04/1970", "0/0/00"}), std::nullopt);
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
        {con::TP1, " (555) 010-1000 ", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::string("5550101000")},
        {con::TP1, "+1 555.010.1000", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::string("15550101000")},
        // A number from elsewhere keeps its "+" and country code, not its trunk "(0)".
        {con::TP1, "+49 (0)30 1234-567", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::string("+49 30 1234-567")},
        {con::TP2, "0049 30  1234567", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::string("+49 30 1234567")},
        {con::FAX, "+44 (0)20 7946 0321 55", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::string("+44207946032155")},  // too long as written
        {con::COMPANY, "\t Acme  Tools  ", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::string("Acme  Tools")},
        {con::COMPANY, " \t ", DateOrder::MonthDayYear, TooLong::Keep, true, false, std::string()},
        {con::TP1, "call me", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::TP1, "1234567890123456", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::RCDATE, "02/03/2025", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::int64_t(dayFromDate(2025, 2, 3))},
        {con::RCDATE, "02/03/2025", DateOrder::DayMonthYear, TooLong::Keep, true, false,
         std::int64_t(dayFromDate(2025, 3, 2))},
        {con::RCDATE, "2024-02-29", DateOrder::DayMonthYear, TooLong::Keep, true, false,
         std::int64_t(dayFromDate(2024, 2, 29))},
        {con::RCDATE, "2/14/49", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::int64_t(dayFromDate(2049, 2, 14))},
        {con::RCDATE, "02/30/2025", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::RCDATE, "13/01/2025", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::RCDATE, "soon", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::RCDATE, "", DateOrder::MonthDayYear, TooLong::Keep, true, false, std::int64_t(0)},
        // Other programs' empty dates, and ISO dates with a time, whatever the order.
        {con::DOB, "0/0/00", DateOrder::MonthDayYear, TooLong::Keep, true, false, std::int64_t(0)},
        {con::DOB, "00.00.0000", DateOrder::DayMonthYear, TooLong::Keep, true, false,
         std::int64_t(0)},
        {con::DOB, "0000-00-00", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::int64_t(0)},
        {con::DOB, "1970-03-15T00:00:00Z", DateOrder::DayMonthYear, TooLong::Keep, true, false,
         std::int64_t(dayFromDate(1970, 3, 15))},
        {con::RCLTIME, "2:30PM", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::int64_t(runtime::timeFromHms(14, 30))},
        {con::RCLTIME, "14:30", DateOrder::MonthDayYear, TooLong::Keep, true, false,
         std::int64_t(runtime::timeFromHms(14, 30))},
        {con::RCLTIME, "25:00", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::PID, "42", DateOrder::MonthDayYear, TooLong::Keep, true, false, std::int64_t(42)},
        {con::PID, "12345678", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::PID, "4x", DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::CONTACT, longName.c_str(), DateOrder::MonthDayYear, TooLong::Keep, false, false, {}},
        {con::CONTACT, longName.c_str(), DateOrder::MonthDayYear, TooLong::Cut, true, true,
         std::string(30, 'n')},
        // Thirty characters of two bytes each fit.
        {con::CONTACT,
         "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc"
         "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc"
         "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc",
         DateOrder::MonthDayYear, TooLong::Keep, true, false,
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

TEST(ImportFields, StatesAndProvincesBecomeTheirCodesAndOtherRegionsGoToRemarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"New York", "NY"},
        {"new york", "NY"},
        {"N.Y.", "NY"},
        {"Calif.", "CA"},
        {"ny", "NY"},
        {"District of Columbia", "DC"},
        {"Ontario", "ON"},
        {"Ont.", "ON"},
        {"Qu\u00e9bec", "QC"},
        {"QU\u00c9BEC", "QC"},
        {"British  Columbia", "BC"},
        {"Puerto Rico", "PR"},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(regionCode(name), code) << name;
    EXPECT_EQ(regionCode("Sachsen"), std::nullopt);
    EXPECT_EQ(regionCode("Yorkshire"), std::nullopt);
    ImportOptions options;
    options.mapping = {con::CONTACT, con::STATE, con::STATE};
    data::RecordBuffer buffer(data::contactsDef());
    RowNotes notes;
    ASSERT_TRUE(prepareRow({2, {"Ann", "Sachsen"}}, {"Name", "State"}, options, buffer, notes));
    EXPECT_EQ(buffer.text(con::STATE), "");
    EXPECT_EQ(buffer.text(con::REMARKS), "State: Sachsen");
    ASSERT_TRUE(prepareRow({2, {"Ann", "Texas"}}, {"Name", "State"}, options, buffer, notes));
    EXPECT_EQ(buffer.text(con::STATE), "TX");
}

TEST(ImportFields, PhoneExtensionsAreSplitOffAsOtherProgramsWriteThem) {
    struct Case {
        const char* text;
        bool split;
        const char* number;
        const char* extension;
    };
    const Case cases[] = {
        {"(425) 555-0123 x204", true, "(425) 555-0123", "204"},
        {"555-0123x204", true, "555-0123", "204"},
        {"555-0100 ext. 12", true, "555-0100", "12"},
        {"555-0100 Ext 12", true, "555-0100", "12"},
        {"555-0100 extension 9", true, "555-0100", "9"},
        {"+1-418-656-9254;ext=102", true, "+1-418-656-9254", "102"},
        {"555 0100 #7", true, "555 0100", "7"},
        {"555-0123", false, "", ""},
        {"PO Box 12", false, "", ""},  // a word ending in x
        {"ext. 12", false, "", ""},    // no number before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string number, extension;
        EXPECT_EQ(splitExtension(c.text, number, extension), c.split);
        if (!c.split) continue;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(extension, c.extension);
    }
    // The row: the extension goes beside its phone.
    ImportOptions options;
    options.mapping = {con::CONTACT, con::TP1, con::TP2};
    data::RecordBuffer buffer(data::contactsDef());
    RowNotes notes;
    ASSERT_TRUE(prepareRow({2, {"Ann", "(425) 555-0123 x204", "+49 (0)30 1234-567"}},
                           {"Name", "Work Phone", "Mobile"}, options, buffer, notes));
    EXPECT_EQ(buffer.text(con::TP1), "4255550123");
    EXPECT_EQ(buffer.text(con::TP1E), "204");
    EXPECT_EQ(buffer.text(con::TP2), "+49 30 1234-567");
    EXPECT_TRUE(notes.kept.empty());
}

TEST_F(ImportTest, ValuesThatDoNotFitAreKeptInRemarksAndASecondRunAddsNothing) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    ASSERT_EQ(options.mapping, (std::vector<int>{con::COMPANY, con::CONTACT, con::TP1, con::EMAIL,
                                                 con::ZIP, con::RCDATE, con::REMARKS}));
    addContact(7, "Existing");
    {
        ContactImport first(*m_files, table, options);
        ASSERT_TRUE(first.run(std::chrono::milliseconds(0)));  // a batch per row
        EXPECT_EQ(first.added(), 5);
        EXPECT_EQ(first.skipped(), 1);  // line 7 is line 4 in other case and blanks
        EXPECT_EQ(first.refused(), 0);
        EXPECT_EQ(first.keptInRemarks(), (std::map<std::string, std::int64_t>{
                                             {"Company", 1}, {"Phone", 1}, {"RCL Date", 1}}));
        std::ostringstream report;
        first.writeReport(report);
        EXPECT_NE(report.str().find(",in Remarks,RCL Date: 1"), std::string::npos) << report.str();
    }
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 6u);
    // Numbered by the numbering service, after the highest contact.
    EXPECT_EQ(number(stored[1], con::PID), 8);
    EXPECT_EQ(number(stored[2], con::PID), 9);
    EXPECT_EQ(text(stored[1], con::COMPANY), "Smith, Jones & Co");
    EXPECT_EQ(text(stored[1], con::CONTACT), "Ann \"Nan\" Smith");
    EXPECT_EQ(text(stored[1], con::TP1), "5550101000");
    EXPECT_EQ(number(stored[1], con::RCDATE), runtime::dayFromDate(2025, 2, 14));
    EXPECT_EQ(text(stored[1], con::REMARKS), "likes\nmornings");
    EXPECT_EQ(text(stored[2], con::CONTACT), "Bob  Jones");  // stored as it came
    // A company too long is cut into its field, for the lists, and kept whole.
    EXPECT_EQ(text(stored[3], con::COMPANY), "An extremely long company name");
    EXPECT_EQ(text(stored[3], con::REMARKS),
              "Company: An extremely long company name that does not fit");
    EXPECT_EQ(number(stored[4], con::RCDATE), 0);
    EXPECT_EQ(text(stored[4], con::REMARKS), "RCL Date: 02/30/2025");
    EXPECT_EQ(text(stored[5], con::TP1), "");
    EXPECT_EQ(text(stored[5], con::REMARKS), "Phone: call me");

    ContactImport second(*m_files, table, options);
    ASSERT_TRUE(second.run(std::chrono::milliseconds(0)));
    EXPECT_EQ(second.added(), 0);
    EXPECT_EQ(second.skipped(), 6);
    EXPECT_EQ(contacts().size(), 6u);
}

TEST_F(ImportTest, UnmappedColumnsGoToRemarksUnlessLeftOutAndOnlyNamelessRowsAreRefused) {
    const std::string csv = path("more.csv");
    std::ofstream(csv, std::ios::binary)
        << "Name,Notes,Country,Title,Web\r\n"
        << "Ann,met at fair,Germany,Buyer,ann.example\r\n"
        << ",,Germany,Buyer,\r\n"                               // nothing names a contact
        << "Bob,,,,,extra cell\r\n"                             // a field past the header
        << "Cy," << std::string(4990, 'x') << ",France,,\r\n";  // Remarks has no room
    CsvTable table = openCsv(csv);
    ImportOptions options = optionsFor(table);
    options.mapping[4] = kLeftOutColumn;
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 3);
    EXPECT_EQ(import.refused(), 1);
    EXPECT_EQ(import.cut(), 1);
    ASSERT_EQ(import.notes().size(), 2u);
    EXPECT_EQ(import.notes()[0].line, 3);
    EXPECT_EQ(import.notes()[1].line, 5);
    EXPECT_NE(import.notes()[1].reason.find("Country: France"), std::string::npos);
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(text(stored[0], con::REMARKS), "met at fair\nCountry: Germany\nTitle: Buyer");
    EXPECT_EQ(text(stored[1], con::REMARKS), "Column 6: extra cell");
    EXPECT_EQ(text(stored[2], con::REMARKS), std::string(4990, 'x'));
}

TEST_F(ImportTest, CutRowsAreWrittenAndListed) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    options.tooLong = TooLong::Cut;
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 5);  // the date and the phone that do not fit go to Remarks
    EXPECT_EQ(import.cut(), 1);
    EXPECT_EQ(import.keptInRemarks().count("Company"), 0u);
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
                         ::testing::Values(RuleCase{MatchRule::ByPhone, 4, 1},
                                           RuleCase{MatchRule::ByEmail, 2, 4},
                                           RuleCase{MatchRule::ByCompanyAndName, 5, 0}));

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

// Nor on a number that the issues or work records of a contact that is gone carry: the
// new contact would take over their history. Past the work records' highest, and the
// issues' passed over one by one.
TEST_F(ImportTest, RowsAreNumberedOnNoNumberAGoneContactsChildrenCarry) {
    addContact(7, "Existing");
    auto& w = m_files->work();
    auto& i = m_files->issue();
    w.fm.open();
    i.fm.open();
    w.buffer.clear();
    w.buffer.setNumber(data::wrk::NUM, 1);
    w.buffer.setNumber(data::wrk::PID, 8);
    ASSERT_EQ(w.fm.insert(), data::Outcome::Ok);
    i.buffer.clear();
    i.buffer.setNumber(data::iss::NUM, 1);
    i.buffer.setText(data::iss::CONPID, "10");
    ASSERT_EQ(i.fm.insert(), data::Outcome::Ok);
    i.fm.close();
    w.fm.close();
    CsvTable table = openCsv(writeCsv("new.csv", "No,Company\n,Acme\n,Beta\n,Gamma\n"));
    ContactImport import(*m_files, table, optionsFor(table));
    ASSERT_TRUE(import.run());
    std::vector<std::int64_t> pids;
    for (const storage::Record& r : contacts()) pids.push_back(number(r, con::PID));
    EXPECT_EQ(pids, (std::vector<std::int64_t>{7, 9, 11, 12}));
    EXPECT_TRUE(m_sink.messages().empty());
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

namespace {

// A text field of a stored contact, or a date as yyyy-mm-dd.
struct Expect {
    size_t row;
    int field;
    std::string value;
};

}  // namespace

// Files in the shapes other address books write, each imported with what the window
// guesses: every contact comes in, and what has no field is in its Remarks.
TEST_F(ImportTest, FilesOfOtherAddressBooksComeInWhole) {
    struct Case {
        const char* file;
        std::int64_t added;
        std::vector<Expect> expect;
        std::vector<std::pair<size_t, std::string>> inRemarks;
    };
    const Case cases[] = {
        {"office_en.csv",
         3,
         {{0, con::CONTACT, "Dale R. Whitcombe"},
          {0, con::STATE, "NY"},
          {0, con::TP1, "4255550123"},
          {0, con::TP1E, "204"},
          {0, con::TP2, "9175550166"},  // the mobile, not the home phone
          {0, con::DOB, ""},            // 0/0/00
          {0, con::EMAIL, ""},          // longer than the field's 30
          {0, con::REMARKS,
           "Prefers e-mail.\nCall after 10.\nTitle: Mr.\nDepartment: Sales\nJob Title: Account "
           "Manager\nBusiness Country/Region: United States of America\nHome Street: 9 Elm "
           "Row\nHome City: Queens\nHome Phone: (718) 555-0144\nE-mail Address: "
           "dale.whitcombe@harborlight.example\nE-mail Type: SMTP\nE-mail 2 Address: "
           "dale@home.example\nWeb Page: harborlight.example"},
          {1, con::CONTACT, "Ren\u00e9e C\u00f4t\u00e9-Beaulieu"},  // Windows-1252
          {1, con::STATE, "QC"},
          {1, con::DOB, "1975-04-22"},
          {2, con::COMPANY, "Stonegate Holdings Internation"}},
         {{2, "Company: Stonegate Holdings International Partnership LLC"}}},
        {"office_de.csv",
         2,
         {{0, con::CONTACT, "J\u00fcrgen Wei\u00df"},
          {0, con::AD1, "Friedrichstra\u00dfe 112"},
          {0, con::TP1, "+49 30 1234-567"},
          {0, con::TP2, "+491715550123"},
          {0, con::DOB, "1970-03-15"},  // day first, proposed by the file
          {1, con::STATE, ""},
          {1, con::DOB, ""}},
         {{0, "Region gesch\u00e4ftlich: Berlin"}, {1, "Region gesch\u00e4ftlich: Sachsen"}}},
        {"webmail.csv",
         2,
         {{0, con::CONTACT, "Priya Raman"},
          {0, con::EMAIL, "priya.raman@tessellate.example"},
          {0, con::TP1, "15125550148"},
          {0, con::TP2, "5125550101"},
          {0, con::COMPANY, "Tessellate Analytics"},
          {0, con::STATE, "TX"},
          {0, con::DOB, "1988-11-02"},
          {1, con::CONTACT, "Tomasz Iksi\u0144ski"},
          {1, con::TP1, "+48585550120"}},
         {{0, "E-mail 2 - Value: priya.r@mail.example"},
          {0, "Phone 3 - Value: 512-555-0111"},
          {1, "Met at Pozna\u0144 fair"}}},
        {"mailclient_utf16.csv",
         2,
         {{0, con::CONTACT, "Mei Tanaka"},
          {0, con::COMPANY, "Kaizen Tools"},
          {0, con::TP2, "2065550175"},
          {1, con::CONTACT, "Oak & Iron Workshop"},
          {1, con::STATE, "OR"}},
         {{0, "Job Title: Buyer"}}},
        {"crm.csv",
         2,
         {{0, con::PID, "1"},  // the text ids are no numbers
          {0, con::CONTACT, "Marcus Oyelaran"},
          {0, con::TP1E, "31"},
          {0, con::USER2, "Trade Show"},
          {0, con::DOB, "1979-06-30"},
          {1, con::STATE, "IL"},
          {1, con::EMAIL, ""}},
         {{0, "Contact ID: 0035g00000KqZ1aAAF"},
          {1, "Email: ines.albuquerque-vasconcelos@copperline-logistics.example"}}},
        {"phone21.vcf",
         2,
         {{0, con::CONTACT, "Jan Iksi\u00f1ski"},
          {0, con::TP1, "+48585550120"},
          {0, con::TP2, "+48 601 555 017"},
          {0, con::FAX, "+48585550121"},
          {0, con::AD1, "ul. D\u0142uga 5"},
          {0, con::DOB, "1970-03-15"},
          {1, con::TP1, "5550107000"}},
         {{0, "Country: Poland"}, {0, "Phone 3: +48 58 555 99 88 (home)"}}},
        {"mail40.vcf",
         2,
         {{0, con::CONTACT, "\u00c5sa \u00d8vrebø-Lindqvist, Nordic S"},  // cut, and kept
          {0, con::TP1, "14186569254"},
          {0, con::TP1E, "102"},
          {0, con::AD1, "Kungsgatan 12"},  // the work address
          {0, con::EMAIL, "asa.lindqvist@mail.example"},
          {1, con::COMPANY, "Kestrel Freight"}},
         {{0, "Name: \u00c5sa \u00d8vrebø-Lindqvist, Nordic Sourcing"},
          {0, "Email 3: orders@nordic-sourcing.example"},
          {0, "Other address: Bj\u00f6rkv\u00e4gen 3, Uppsala 753 20, Sweden (home)"},
          {0, "Birthday: --0315"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        runtime::ScriptedSink sink;
        runtime::ErrorManager errors(&sink);
        data::DataFiles files(storage::openSqliteDatabase(dir.path().toStdString()), errors);
        files.contacts().fm.open();
        const std::string path = fixture(c.file);
        std::unique_ptr<ImportTable> table;
        if (looksLikeVCard(path)) {
            table = std::make_unique<VCardTable>(VCardTable::fromFile(path));
        } else {
            table = std::make_unique<CsvTable>(openCsv(path));
        }
        ImportOptions options;
        guessOptions(*table, options);
        ContactImport import(files, *table, options);
        ASSERT_TRUE(import.run());
        EXPECT_EQ(import.added(), c.added);
        EXPECT_EQ(import.refused(), 0);
        storage::Error error;
        std::vector<storage::Record> stored;
        auto view = files.contacts().fm.file()->view(storage::ViewSpec{con::KeyPID}, error);
        ASSERT_TRUE(view && view->first(100, stored).ok());
        ASSERT_EQ(stored.size(), size_t(c.added));
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(data::contactsDef().field(e.field).name);
            EXPECT_EQ(exportText(data::contactsDef(), stored[e.row], e.field), e.value) << e.row;
        }
        for (const auto& [row, line] : c.inRemarks)
            EXPECT_NE(text(stored[row], con::REMARKS).find(line), std::string::npos)
                << text(stored[row], con::REMARKS);
    }
}
