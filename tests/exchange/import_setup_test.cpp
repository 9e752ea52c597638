// The mapping step's logic: the preview of the first rows as they would be stored (or
// why they would be refused), and a mapping saved and applied to a file whose columns
// stand in another order.

#include "exchange/import_setup.h"

#include <QDir>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "data/data_fixture.h"
#include "support/small_disk.h"

using namespace vx;
using namespace vx::exchange;
namespace con = vx::data::con;

namespace {

// Checks the path from a CSV file to stored settings: openCsv makes a table, a guess or the test
// itself fills ImportOptions, and previewRows, saveImportSetup and loadImportSetup, or a real
// ContactImport work from the two. A mapping is a list with one field number for each file column,
// so its order must match the header it is used with. Preview and import read the same table
// object, so the preview has to leave it where it found it. Only the full-disk test needs the
// database fixture.
std::string fixture(const std::string& name) {
    return std::string(VX_EXCHANGE_FIXTURES) + "/" + name;
}

// The stream serves format detection alone and closes on return; the table gets the path, so it
// does not depend on this stream's position or lifetime.
CsvTable openCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return CsvTable(path, detectCsvFormat(in));
}

}  // namespace

TEST(ImportSetup, PreviewShowsRowsAsTheyWouldBeStoredAndWritesNothing) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options;
    options.mapping = guessMapping(table.header(), data::contactsDef());
    options.dateOrder = DateOrder::MonthDayYear;
    const auto rows = previewRows(table, options, 5);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_TRUE(rows[0].refusal.empty());
    ASSERT_EQ(rows[0].values.size(), 7u);
    EXPECT_EQ(rows[0].values[2], "5550101000");  // the phone as its digits
    EXPECT_EQ(rows[0].values[5], "2025-02-14");  // the date as it was understood
    // The line is the place in the file, not the row's index plus the header: counting rows would
    // give 4 here.
    EXPECT_EQ(rows[2].line, 5);
    EXPECT_TRUE(rows[2].refusal.empty());
    // A value that does not go into its field does not refuse the row; kept names its column by
    // the header's text.
    EXPECT_EQ(rows[2].kept, (std::vector<std::string>{"Company"}));
    EXPECT_EQ(rows[3].kept, (std::vector<std::string>{"RCL Date"}));

    // Day first: 02/14/2025 has no fourteenth month.
    options.dateOrder = DateOrder::DayMonthYear;
    // The second call on the same table gets the first row again, so the first preview must have
    // rewound it.
    EXPECT_EQ(previewRows(table, options, 1).front().kept, (std::vector<std::string>{"RCL Date"}));
    // The table is back at its first row.
    CsvRow row;
    ASSERT_EQ(table.next(row), ImportTable::Status::Row);
    EXPECT_EQ(row.line, 2);
}

TEST(ImportSetup, ASavedMappingIsReusedByHeaderWhateverTheColumnOrder) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/mapping.ini";
    ImportOptions saved;
    saved.target = data::FileId::Leads;
    saved.match = MatchRule::ByEmail;
    saved.onMatch = OnMatch::Update;
    saved.tooLong = TooLong::Cut;
    saved.dateOrder = DateOrder::YearMonthDay;
    // "Mobile number" is no name the guess knows; the user mapped it to Ph2.
    const std::vector<std::string> header = {"Firm", "Mobile number", "Line\nbreak", "Ignored"};
    // The left-out column is saved too. Otherwise "ignored" would look like a new column at
    // loading and go to Remarks, as "New" does.
    saved.mapping = {data::lea::COMPANY, data::lea::TP2, data::lea::USER3, kLeftOutColumn};
    std::string error;
    ASSERT_TRUE(saveImportSetup(path, header, saved, error)) << error;

    // A fresh object, so that the values can only have come through the file.
    ImportOptions loaded;
    ASSERT_TRUE(
        loadImportSetup(path, {"ignored", "line break", "MOBILE NUMBER", "New", "firm"}, loaded));
    EXPECT_EQ(loaded.target, data::FileId::Leads);
    EXPECT_EQ(loaded.match, MatchRule::ByEmail);
    EXPECT_EQ(loaded.onMatch, OnMatch::Update);
    EXPECT_EQ(loaded.tooLong, TooLong::Cut);
    EXPECT_EQ(loaded.dateOrder, DateOrder::YearMonthDay);
    // In the new header's order: "line break" finds "Line\nbreak" and "firm" finds "Firm", so case
    // and line breaks do not count. "New" was never saved and goes to Remarks.
    EXPECT_EQ(loaded.mapping, (std::vector<int>{kLeftOutColumn, data::lea::USER3, data::lea::TP2,
                                                kRemarksColumn, data::lea::COMPANY}));
}

class ImportFilesOnAFullDisk : public data::testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        m_files->contacts().fm.open();
    }
};

TEST_F(ImportFilesOnAFullDisk, TheMappingAndTheReportKeepTheOldFileAndSayWhy) {
    CsvTable table = openCsv(fixture("contacts.csv"));
    ImportOptions options;
    options.mapping = guessMapping(table.header(), data::contactsDef());
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.run());
    // The report has lines to write: the fixture's values kept in Remarks.
    ASSERT_FALSE(import.keptInRemarks().empty());
    // Gives both writers one signature. The lambdas hold references to table, options and import,
    // which outlive the loop.
    const struct {
        const char* name;
        std::function<bool(const std::string&, std::string&)> save;
    } files[] = {
        {"mapping.ini",
         [&](const std::string& path, std::string& error) {
             return saveImportSetup(path, table.header(), options, error);
         }},
        {"report.csv", [&](const std::string& path,
                           std::string& error) { return import.saveReport(path, error); }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        vx::testing::SmallDisk disk;
        VX_NEED_SMALL_DISK(disk);
        // The old file must be there before the disk is filled, as there would be no room for it
        // afterwards.
        ASSERT_TRUE(disk.put(f.name, "kept\n"));
        disk.fill();
        std::string error;
        EXPECT_FALSE(f.save(disk.path(f.name), error));
        EXPECT_NE(error.find("No space"), std::string::npos) << error;
        std::ifstream in(disk.path(f.name), std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        // A writer that emptied the target before the new text was written would fail here.
        EXPECT_EQ(kept, "kept\n");
        disk.free();
        EXPECT_TRUE(f.save(disk.path(f.name), error)) << error;
        // Hidden files are listed as well, so a temporary file left by the failed or the
        // successful save would show.
        EXPECT_EQ(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files | QDir::Hidden),
                  QStringList({f.name}));
    }
}

TEST(ImportSetup, AFileWithoutAHeaderIsReadWholeAndItsColumnsGuessedFromWhatTheyHold) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/noheader.csv";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before openCsv reads it.
    std::ofstream(path, std::ios::binary)
        << "Ann Smith,Acme Tools,ann@acme.example,(555) 010-1000,555-010-1001,IL,62701,"
           "03/15/1970,likes mornings\r\n"
        << "Bob Jones,Beta Ltd,bob@beta.example,555-010-2000,,NY,10001-2345,,\r\n";
    CsvTable table = openCsv(path);
    EXPECT_TRUE(table.headerless());
    ASSERT_EQ(table.header().size(), 9u);
    EXPECT_EQ(table.header()[0], "Column 1");
    ImportOptions options;
    guessOptions(table, options);
    namespace con = data::con;
    constexpr int R = kRemarksColumn;
    // "Acme Tools" and "likes mornings" have no telling form and go to Remarks. The first phone
    // column becomes TP1 and the second TP2, though Bob's second phone is empty.
    EXPECT_EQ(options.mapping, (std::vector<int>{con::CONTACT, R, con::EMAIL, con::TP1, con::TP2,
                                                 con::STATE, con::ZIP, con::DOB, R}));
    // The first line is a row, not a header.
    const auto rows = previewRows(table, options, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 1);
    EXPECT_EQ(rows[0].values[2], "ann@acme.example");
    // A header row is still a header.
    CsvTable headed = openCsv(fixture("contacts.csv"));
    EXPECT_FALSE(headed.headerless());
    EXPECT_EQ(headed.header()[0], "Company");
}
