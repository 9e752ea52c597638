// A file's columns made into a contact's fields: headers guessed into fields, values
// checked and converted before anything is written, what has no field or does not fit
// kept in Remarks, rows refused or cut and listed with their lines.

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

TEST(ImportMapping, HeadersAreGuessedByNameCaptionAndCommonWords) {
    const data::FileDef& def = data::contactsDef();
    const std::vector<std::string> header = {"Company",   "Phone",   "E-mail", "Zip",
                                             "Full Name", "con:tp2", "AD1",    "Postal Code",
                                             "Nonsense",  "",        "Ph1"};
    // A column no field is guessed for, or whose field a surer column takes, goes to
    // Remarks: the caption Ph1 is surer than "Phone", Zip than "Postal Code".
    constexpr int R = kRemarksColumn;
    // Runs parallel to the header, one entry per column, so a column without a field still needs
    // its R. A field's own name is accepted with its file's prefix ("con:tp2") and without it
    // ("AD1").
    const std::vector<int> expected = {
        con::COMPANY, R, con::EMAIL, con::ZIP, con::CONTACT, con::TP2, con::AD1, R, R, R, con::TP1};
    EXPECT_EQ(guessMapping(header, def), expected);
    // The definition passed in decides which fields can be found. With no surer column beside it,
    // "Phone" takes TP1 here, which it lost to "Ph1" above.
    EXPECT_EQ(guessMapping({"Phone", "Notes"}, data::leadsDef()),
              (std::vector<int>{lea::TP1, lea::REMARKS}));
}

// The header rows of the common address books' exports, as they write them.
TEST(ImportMapping, TheCommonAddressBooksHeadersAreGuessed) {
    // Parts of a name have no field of their own in these lists, so they are marked by special
    // column values that stand in the same vector as field numbers.
    constexpr int R = kRemarksColumn, F = kFirstNameColumn, M = kMiddleNameColumn,
                  L = kLastNameColumn;
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<int> expected;
    };
    // No field occurs twice in an expected list, so a second column of the same kind has to go
    // elsewhere. In the English export "Business Phone" takes TP1 and "Mobile Phone" TP2, which
    // leaves "Business Phone 2" and "Home Phone" to Remarks. The webmail export has no mobile
    // column, so there "Phone 2 - Value" gets TP2. A full name and its parts may stand side by
    // side: "Display Name" is CONTACT while first and last name keep their markers.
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
        // All cases fail on the same source line, so the trace is what tells which address book it
        // was.
        SCOPED_TRACE(c.what);
        // No sample rows are passed, so the headers alone must decide.
        EXPECT_EQ(guessMapping(c.header, data::contactsDef()), c.expected);
    }
    // "ID" is the number only while its values are numbers.
    EXPECT_EQ(guessMapping({"ID", "Name"}, data::contactsDef(), {{"17", "Ann"}, {"", "Bob"}}),
              (std::vector<int>{con::PID, con::CONTACT}));
    // One value with letters among the samples is enough to send the column to Remarks, while the
    // empty value in the call above did not count against it.
    EXPECT_EQ(guessMapping({"ID", "Name"}, data::contactsDef(), {{"17", "Ann"}, {"003Ab7", "Bob"}}),
              (std::vector<int>{R, con::CONTACT}));
}

TEST(ImportMapping, TheDateOrderIsProposedFromTheDates) {
    // The empty text and the ISO date say nothing about the order and 03/04/1970 can be read both
    // ways, so 25/12/1980 decides: 25 cannot be a month.
    EXPECT_EQ(proposeDateOrder({"", "2024-02-29", "03/04/1970", "25/12/1980"}),
              DateOrder::DayMonthYear);
    // 12/25/1980 can only be month first, and the dotted 25.12.1980 beside it does not overturn
    // that.
    EXPECT_EQ(proposeDateOrder({"12/25/1980", "25.12.1980"}), DateOrder::MonthDayYear);
    // Each part of 03/04/1970 could be the month and 0/0/00 is an empty date, so there is no
    // proposal rather than a default one.
    EXPECT_EQ(proposeDateOrder({"03/04/1970", "0/0/00"}), std::nullopt);
}

TEST(ImportFields, ValuesAreCheckedAgainstTheirFieldsAndPictures) {
    // One value on its way into one field. The stored value is compared only where ok is true, so
    // the refused cases leave it as {}. A cut value still counts as ok.
    struct Case {
        int field;
        const char* text;
        DateOrder order;
        TooLong tooLong;
        bool ok, cut;
        storage::Value stored;
    };
    using runtime::dayFromDate;
    // Case::text keeps just the pointer, so this string has to outlive the table. Its 35
    // characters exceed the 30 that CONTACT takes: refused under Keep, stored as the first 30
    // under Cut.
    const std::string longName(35, 'n');
    // Phones show the width at work: "+49 30 1234-567" is 15 characters and keeps its punctuation,
    // "+44 20 7946 0321 55" would be 19 and is closed up to 15, and sixteen plain digits are
    // refused. Dates follow the given order strictly: 02/03/2025 is 3 February or 2 March, and
    // 13/01/2025 read month first is refused, not swapped. An ISO date ignores the order, and the
    // two-digit year 49 becomes 2049.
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
        // The buffer is shared by all cases; without this a value left by an earlier one could
        // pass for the result of the present one.
        buffer.clear();
        // A copy, not a reference, so it still shows the cleared state after the call below has
        // worked on the buffer.
        const storage::Record before = buffer.record();
        const FieldResult r = setFieldFromText(buffer, c.field, c.text, c.order, c.tooLong);
        EXPECT_EQ(r.ok, c.ok) << r.reason;
        EXPECT_EQ(r.cut, c.cut);
        if (c.ok) {
            // The type counts as well as the value: a variant holding a string never equals one
            // holding an std::int64_t, which is why the table spells out std::int64_t for dates,
            // times and numbers.
            EXPECT_EQ(buffer.record().values[size_t(c.field)], c.stored);
        } else {
            // A refusal must bring its reason, since ok alone would not tell a user what was wrong
            // with the value.
            EXPECT_FALSE(r.reason.empty());
            EXPECT_EQ(buffer.record().values, before.values);  // nothing half-set
        }
    }
}

TEST(ImportFields, StatesAndProvincesBecomeTheirCodesAndOtherRegionsGoToRemarks) {
    // The spellings vary in case, full stops, doubled blanks and an accented capital, and must
    // still reach the same code. A code typed in small letters comes back in capitals.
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
    // Sharing a part with a known name is not enough: "Yorkshire" must not be taken for New York.
    EXPECT_EQ(regionCode("Yorkshire"), std::nullopt);
    ImportOptions options;
    // One entry more than the rows below have cells; the absent third cell adds nothing to the
    // state or to Remarks.
    options.mapping = {con::CONTACT, con::STATE, con::STATE};
    data::RecordBuffer buffer(data::contactsDef());
    RowNotes notes;
    // The row is given as its line in the file and its cells. The header goes along because its
    // text becomes the label of whatever ends up in Remarks.
    ASSERT_TRUE(prepareRow({2, {"Ann", "Sachsen"}}, {"Name", "State"}, options, buffer, notes));
    // A region without a code leaves the field empty instead of being cut down to fit, and the row
    // is still accepted.
    EXPECT_EQ(buffer.text(con::STATE), "");
    EXPECT_EQ(buffer.text(con::REMARKS), "State: Sachsen");
    // Prepared in the same buffer as the row before, without a clear() here, so STATE must be set
    // anew from this row.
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
    // The number part comes back as typed, with brackets and hyphens; reducing it to digits is a
    // later step. An extension may follow x, ext, extension, ;ext= or #, with or without a blank
    // before it, but there must be a number ahead of it.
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
        // Without a split the two outputs are not checked, so the empty strings in those cases
        // carry no meaning.
        if (!c.split) continue;
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(extension, c.extension);
    }
    // The row: the extension goes beside its phone.
    ImportOptions options;
    // TP1E is not mapped: the extension has to find its field through the phone it was split from.
    options.mapping = {con::CONTACT, con::TP1, con::TP2};
    data::RecordBuffer buffer(data::contactsDef());
    RowNotes notes;
    ASSERT_TRUE(prepareRow({2, {"Ann", "(425) 555-0123 x204", "+49 (0)30 1234-567"}},
                           {"Name", "Work Phone", "Mobile"}, options, buffer, notes));
    // Two steps lead here: "(425) 555-0123 x204" is split into "(425) 555-0123" and "204", then
    // the number is stripped to its ten digits.
    EXPECT_EQ(buffer.text(con::TP1), "4255550123");
    EXPECT_EQ(buffer.text(con::TP1E), "204");
    // The groups of a foreign number must not be mistaken for an extension; just the trunk "(0)"
    // is dropped.
    EXPECT_EQ(buffer.text(con::TP2), "+49 30 1234-567");
    // Both phones and the extension found a field, so nothing is reported as moved to Remarks.
    EXPECT_TRUE(notes.kept.empty());
}

TEST_F(ImportTest, ValuesThatDoNotFitAreKeptInRemarksAndASecondRunAddsNothing) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    // An assertion, not an expectation: everything below relies on these seven columns, and a
    // wrong guess would make the later failures misleading.
    ASSERT_EQ(options.mapping, (std::vector<int>{con::COMPANY, con::CONTACT, con::TP1, con::EMAIL,
                                                 con::ZIP, con::RCDATE, con::REMARKS}));
    // Gives the numbering a highest contact to continue from: the first row imported becomes 8.
    addContact(7, "Existing");
    {
        ContactImport first(*m_files, table, options);
        ASSERT_TRUE(first.run(std::chrono::milliseconds(0)));  // a batch per row
        EXPECT_EQ(first.added(), 5);
        EXPECT_EQ(first.skipped(), 1);  // line 7 is line 4 in other case and blanks
        EXPECT_EQ(first.refused(), 0);
        // Counted under the header's text, not the field's name. The five added rows include these
        // three, since a value that does not fit does not cost the row.
        EXPECT_EQ(first.keptInRemarks(), (std::map<std::string, std::int64_t>{
                                             {"Company", 1}, {"Phone", 1}, {"RCL Date", 1}}));
        std::ostringstream report;
        first.writeReport(report);
        EXPECT_NE(report.str().find(",in Remarks,RCL Date: 1"), std::string::npos) << report.str();
    }
    // Sorted by number, so index 0 is the existing contact 7 and the imported rows follow from
    // index 1 in the order of the file.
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
    // The field holds exactly the first 30 characters. setFieldFromText by itself refuses an
    // overlong value under Keep, so filling both the field and Remarks is done on top of it.
    EXPECT_EQ(text(stored[3], con::REMARKS),
              "Company: An extremely long company name that does not fit");
    // 30 February does not exist, so the field keeps 0, the value of an empty date, and the text
    // survives in Remarks.
    EXPECT_EQ(number(stored[4], con::RCDATE), 0);
    EXPECT_EQ(text(stored[4], con::REMARKS), "RCL Date: 02/30/2025");
    EXPECT_EQ(text(stored[5], con::TP1), "");
    EXPECT_EQ(text(stored[5], con::REMARKS), "Phone: call me");

    ContactImport second(*m_files, table, options);
    ASSERT_TRUE(second.run(std::chrono::milliseconds(0)));
    EXPECT_EQ(second.added(), 0);
    // All six rows must be recognised, including the one whose company was stored cut to 30
    // characters and those whose date or phone went to Remarks. Comparing the file's raw text with
    // the stored fields would add the long company again.
    EXPECT_EQ(second.skipped(), 6);
    EXPECT_EQ(contacts().size(), 6u);
}

TEST_F(ImportTest, UnmappedColumnsGoToRemarksUnlessLeftOutAndOnlyNamelessRowsAreRefused) {
    const std::string csv = path("more.csv");
    // Binary, so that each \r\n reaches the file as written on every platform.
    std::ofstream(csv, std::ios::binary)
        << "Name,Notes,Country,Title,Web\r\n"
        << "Ann,met at fair,Germany,Buyer,ann.example\r\n"
        << ",,Germany,Buyer,\r\n"                               // nothing names a contact
        << "Bob,,,,,extra cell\r\n"                             // a field past the header
        << "Cy," << std::string(4990, 'x') << ",France,,\r\n";  // Remarks has no room
    CsvTable table = openCsv(csv);
    ImportOptions options = optionsFor(table);
    // Index 4 is the Web column. Left out differs from unmapped: "ann.example" must appear
    // nowhere, while Country and Title still go to Remarks.
    options.mapping[4] = kLeftOutColumn;
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 3);
    EXPECT_EQ(import.refused(), 1);
    // Cy's row is written but counts as cut, because a part of it was lost; a row can therefore be
    // both in added() and in cut().
    EXPECT_EQ(import.cut(), 1);
    ASSERT_EQ(import.notes().size(), 2u);
    EXPECT_EQ(import.notes()[0].line, 3);
    EXPECT_EQ(import.notes()[1].line, 5);
    // The text that was lost is quoted in the note, the one place left where it can be found.
    EXPECT_NE(import.notes()[1].reason.find("Country: France"), std::string::npos);
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 3u);
    // The column mapped to REMARKS comes first and without a label; each unmapped one follows on
    // its own line behind its header. Bob's empty cells below leave no such lines.
    EXPECT_EQ(text(stored[0], con::REMARKS), "met at fair\nCountry: Germany\nTitle: Buyer");
    // A cell past the header has no name to be labelled with, so it gets its position, counted
    // from 1.
    EXPECT_EQ(text(stored[1], con::REMARKS), "Column 6: extra cell");
    // The 4990 characters, a line break and "Country: France" would make 5006, more than the field
    // takes. The addition is dropped as a whole, not shortened to what would fit.
    EXPECT_EQ(text(stored[2], con::REMARKS), std::string(4990, 'x'));
}

TEST_F(ImportTest, CutRowsAreWrittenAndListed) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options = optionsFor(table);
    // The one change from the options of the Keep run above: an overlong value is now shortened
    // without a copy in Remarks.
    options.tooLong = TooLong::Cut;
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 5);  // the date and the phone that do not fit go to Remarks
    EXPECT_EQ(import.cut(), 1);
    // Under Keep the same file counts one Company here; count() gives 0 for a header that has no
    // entry.
    EXPECT_EQ(import.keptInRemarks().count("Company"), 0u);
    ASSERT_FALSE(import.notes().empty());
    EXPECT_EQ(import.notes().front().line, 5);
    EXPECT_EQ(import.notes().front().kind, ImportNote::Kind::Cut);
    // Index 2, where the Keep run has index 3, since no contact exists here before the import.
    EXPECT_EQ(text(contacts()[2], con::COMPANY), "An extremely long company name");
}
