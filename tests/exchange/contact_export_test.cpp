// The export: CSV of a view (an order and a filter, or the whole file) with a header
// of captions and ISO dates, vCard 4.0 of contacts, and the round trip of each through
// the import into an empty folder giving back the same contacts.

#include "exchange/contact_export.h"

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/data_fixture.h"
#include "exchange/contact_import.h"
#include "exchange/export_file.h"
#include "platform/runtime/day_number.h"
#include "platform/runtime/time_number.h"
#include "support/small_disk.h"

using namespace vx;
using namespace vx::exchange;
namespace con = vx::data::con;

namespace {

class ExportTest : public data::testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        m_files->contacts().fm.open();
    }
    void add(std::int64_t pid, const std::string& company, const std::string& contact,
             const std::string& leadcat = "", const std::string& ext = "") {
        auto& c = m_files->contacts();
        c.buffer.clear();
        c.buffer.setNumber(con::PID, pid);
        c.buffer.setText(con::COMPANY, company);
        c.buffer.setText(con::CONTACT, contact);
        c.buffer.setText(con::LEADCAT, leadcat);
        c.buffer.setText(con::TP1, "5550101000");
        c.buffer.setText(con::TP1E, ext);
        c.buffer.setText(con::TP2, "5550102000");
        c.buffer.setText(con::FAX, "5550109000");
        c.buffer.setText(con::EMAIL, "a@b.example");
        c.buffer.setText(con::AD1, "12 Main St");
        c.buffer.setText(con::AD2, "Suite 4");
        c.buffer.setText(con::CITY, "K\u00f6ln");
        c.buffer.setText(con::STATE, "NW");
        c.buffer.setText(con::ZIP, "50667");
        c.buffer.setDate(con::RCDATE, runtime::dayFromDate(2025, 2, 28));
        c.buffer.setDate(con::DOB, runtime::dayFromDate(1961, 12, 31));
        c.buffer.setTime(con::RCLTIME, runtime::timeFromHms(14, 30, 5, 7));
        c.buffer.setText(con::USER1, "Ann");
        c.buffer.setText(con::REMARKS, "said \"call, later\"\nsecond line; third");
        c.buffer.setText(con::MEMO, "memo text");
        ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
    }
    const runtime::DayNumber m_importDay = runtime::dayFromDate(2026, 11, 30);
    std::vector<storage::Record> all(data::DataFiles& files) {
        storage::Error e;
        auto view = files.contacts().fm.file()->view(storage::ViewSpec{con::KeyPID}, e);
        std::vector<storage::Record> out;
        view->first(1000, out);
        return out;
    }
};

}  // namespace

TEST_F(ExportTest, ATabsOrderAndFilterGiveTheRowsAndTheHeaderIsTheCaptions) {
    add(1, "Zeta", "Zed");
    add(2, "Alpha", "Al", "Hide");
    add(3, "Beta", "Bea");
    storage::ViewSpec tab{con::KeyCOMPANY, "(Con:LeadCat<>'Hide')"};
    std::ostringstream out;
    std::int64_t written = 0;
    ASSERT_TRUE(
        exportCsv(*m_files->contacts().fm.file(), data::contactsDef(), tab, out, written).ok());
    EXPECT_EQ(written, 2);
    std::istringstream in(out.str());
    const CsvFormat format = detectCsvFormat(in);
    EXPECT_EQ(format.encoding, Encoding::Utf8Bom);
    CsvReader reader(in, format);
    CsvRow header, first, second, none;
    ASSERT_EQ(reader.next(header), CsvReader::Status::Row);
    ASSERT_EQ(reader.next(first), CsvReader::Status::Row);
    ASSERT_EQ(reader.next(second), CsvReader::Status::Row);
    EXPECT_EQ(reader.next(none), CsvReader::Status::End);
    EXPECT_EQ(header.fields[con::COMPANY], "Company");
    EXPECT_EQ(header.fields[con::TP1], "Ph1");
    // One naming throughout: captions, also for the fields no list shows.
    EXPECT_EQ(header.fields[con::PRISSN], "Pri SSN");
    EXPECT_EQ(header.fields[con::USER3], "User 3");
    // Every field but the import date, which the program sets and no file brings in: the
    // memos after it stand one column earlier.
    EXPECT_EQ(header.fields[con::STATUSMEMO - 1], "Status Memo");
    EXPECT_EQ(header.fields.size(), size_t(data::contactsDef().columnCount() - 1));
    EXPECT_EQ(std::count(header.fields.begin(), header.fields.end(), "IMPDATE"), 0);
    EXPECT_EQ(first.fields[con::COMPANY], "Beta");
    EXPECT_EQ(second.fields[con::COMPANY], "Zeta");
    EXPECT_EQ(first.fields[con::RCDATE], "2025-02-28");
    EXPECT_EQ(first.fields[con::RCLTIME], "14:30:05.07");
    EXPECT_EQ(first.fields[con::LCL], "");  // no date
    // Every caption is guessed back into its own field.
    EXPECT_EQ(guessMapping(header.fields, data::contactsDef()),
              exportedFields(data::contactsDef()));
}

TEST_F(ExportTest, CsvRoundTripIntoAnEmptyFolderGivesBackTheSameContacts) {
    add(5, "Smith, Jones & Co", "Ann \"Nan\" Smith");
    add(9, "M\u00fcller GmbH", "J\u00fcrgen");
    add(12, "  Lead blank", "");
    const std::string path = dir() + "/export.csv";
    {
        std::ofstream out(path, std::ios::binary);
        std::int64_t written = 0;
        ASSERT_TRUE(exportCsv(*m_files->contacts().fm.file(), data::contactsDef(),
                              storage::ViewSpec{}, out, written)
                        .ok());
        EXPECT_EQ(written, 3);
    }
    QTemporaryDir empty;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles other(storage::openSqliteDatabase(empty.path().toStdString()), errors);
    other.contacts().fm.open();
    std::ifstream in(path, std::ios::binary);
    CsvTable table(path, detectCsvFormat(in));
    ImportOptions options;
    options.mapping = guessMapping(table.header(), data::contactsDef());
    options.match = MatchRule::ByNumber;
    options.importDay = m_importDay;
    ContactImport import(other, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 3);
    EXPECT_EQ(import.refused(), 0);
    auto original = all(*m_files), back = all(other);
    ASSERT_EQ(back.size(), original.size());
    for (size_t i = 0; i < back.size(); ++i) {
        // Entered here, imported there: stamped with the day of the import, and only there.
        EXPECT_EQ(original[i].integer(con::IMPDATE), 0);
        EXPECT_EQ(back[i].integer(con::IMPDATE), m_importDay);
        back[i].values[con::IMPDATE] = std::int64_t(0);
        // A text's leading blanks come back: the export quotes them, and blanks in quotes
        // are meant.
        EXPECT_EQ(back[i].values, original[i].values) << i;
    }
}

TEST_F(ExportTest, VCardRoundTripGivesBackWhatACardHolds) {
    add(5, "Smith, Jones & Co", "Ann Smith", "", "12");
    add(9, "M\u00fcller GmbH", "J\u00fcrgen");
    add(12, "  Lead blank", "");  // a company alone: its card is named by it
    std::ostringstream out;
    std::int64_t written = 0;
    ASSERT_TRUE(
        exportVCards(*m_files->contacts().fm.file(), storage::ViewSpec{con::KeyPID}, out, written)
            .ok());
    EXPECT_EQ(written, 3);
    EXPECT_NE(out.str().find("FN:  Lead blank\r\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("BDAY:1961-12-31\r\n"), std::string::npos);
    EXPECT_NE(out.str().find("N:Smith;Ann;;;\r\n"), std::string::npos);
    QTemporaryDir empty;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles other(storage::openSqliteDatabase(empty.path().toStdString()), errors);
    other.contacts().fm.open();
    VCardTable table(readVCards(out.str()));
    ImportOptions options;
    options.mapping = guessMapping(table.header(), data::contactsDef());
    ContactImport import(other, table, options);
    ASSERT_TRUE(import.run());
    EXPECT_EQ(import.added(), 3);
    const auto original = all(*m_files), back = all(other);
    ASSERT_EQ(back.size(), 3u);
    const int carried[] = {con::COMPANY, con::TP1, con::TP1E,   con::TP2,  con::FAX,
                           con::EMAIL,   con::AD1, con::AD2,    con::CITY, con::STATE,
                           con::ZIP,     con::DOB, con::REMARKS};
    for (size_t i = 0; i < back.size(); ++i) {
        for (int f : carried)
            EXPECT_EQ(back[i].values[size_t(f)], original[i].values[size_t(f)])
                << i << " " << data::contactsDef().field(f).name;
        // The card of a company alone is named by it; the contact then holds that name.
        EXPECT_EQ(back[i].text(con::CONTACT),
                  i == 2 ? original[i].text(con::COMPANY) : original[i].text(con::CONTACT));
    }
}

// A note's line breaks, blanks and punctuation come back byte-equal through both formats:
// whichever break it was typed or imported with, the store holds LF alone, which a CSV
// field keeps in quotes and a card writes as \n.
TEST_F(ExportTest, NotesComeBackByteEqualThroughBothFormats) {
    const std::vector<std::pair<std::string, std::string>> notes = {
        // as given, as stored
        {"first\r\nsecond", "first\nsecond"},
        {"first\nsecond", "first\nsecond"},
        {"lone\rreturn", "lone\nreturn"},
        {"a\r\n\r\nb\r\r\n", "a\n\nb\n\n"},
        {"\nstarts on a new line", "\nstarts on a new line"},
        {"  leading and trailing  ", "  leading and trailing  "},
        {" \n ", " \n "},
        {"said \"call, later\"; then \\n left", "said \"call, later\"; then \\n left"},
        {"back\\slash, comma; semi", "back\\slash, comma; semi"},
        {"M\u00fcller \u2014 na\u00efve\r\n\u6771\u4eac \U0001F600",
         "M\u00fcller \u2014 na\u00efve\n\u6771\u4eac \U0001F600"},
    };
    auto& c = m_files->contacts();
    for (size_t i = 0; i < notes.size(); ++i) {
        c.buffer.clear();
        c.buffer.setNumber(con::PID, std::int64_t(i + 1));
        c.buffer.setText(con::CONTACT, "Contact " + std::to_string(i + 1));
        c.buffer.setMemo(con::REMARKS, notes[i].first);
        c.buffer.setMemo(con::MEMO, notes[i].first);
        c.buffer.setMemo(con::STATUSMEMO, notes[i].first);
        ASSERT_EQ(c.fm.insert(), data::Outcome::Ok);
    }
    const auto stored = all(*m_files);
    ASSERT_EQ(stored.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(stored[i].text(con::REMARKS), notes[i].second) << i;

    auto importInto = [](data::DataFiles& files, ImportTable& table, MatchRule match) {
        ImportOptions options;
        options.mapping = guessMapping(table.header(), data::contactsDef());
        options.match = match;
        ContactImport import(files, table, options);
        EXPECT_TRUE(import.run());
        EXPECT_EQ(import.refused(), 0);
    };
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    const std::string path = dir() + "/notes.csv";
    {
        std::ofstream out(path, std::ios::binary);
        std::int64_t written = 0;
        ASSERT_TRUE(
            exportCsv(*c.fm.file(), data::contactsDef(), storage::ViewSpec{}, out, written).ok());
    }
    QTemporaryDir csvDir;
    data::DataFiles fromCsv(storage::openSqliteDatabase(csvDir.path().toStdString()), errors);
    fromCsv.contacts().fm.open();
    std::ifstream in(path, std::ios::binary);
    CsvTable csv(path, detectCsvFormat(in));
    importInto(fromCsv, csv, MatchRule::ByNumber);

    std::ostringstream cards;
    std::int64_t written = 0;
    ASSERT_TRUE(exportVCards(*c.fm.file(), storage::ViewSpec{con::KeyPID}, cards, written).ok());
    QTemporaryDir vcardDir;
    data::DataFiles fromVCard(storage::openSqliteDatabase(vcardDir.path().toStdString()), errors);
    fromVCard.contacts().fm.open();
    VCardTable vcard(readVCards(cards.str()));
    importInto(fromVCard, vcard, MatchRule::ByCompanyAndName);

    const auto backCsv = all(fromCsv), backVCard = all(fromVCard);
    ASSERT_EQ(backCsv.size(), notes.size());
    ASSERT_EQ(backVCard.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        for (int f : {con::REMARKS, con::MEMO, con::STATUSMEMO})
            EXPECT_EQ(backCsv[i].text(f), stored[i].text(f)) << data::contactsDef().field(f).name;
        // A card carries Remarks alone, as its NOTE.
        EXPECT_EQ(backVCard[i].text(con::REMARKS), stored[i].text(con::REMARKS));
    }
}

// An export to a full disk says the disk is full, naming the file, and leaves nothing
// behind: one that fails between pages (every contact, more than the stream holds) and
// one that fails at its last write (one contact).
TEST_F(ExportTest, AnExportToAFullDiskSaysTheDiskIsFull) {
    vx::testing::SmallDisk disk;
    VX_NEED_SMALL_DISK(disk);
    for (int pid = 1; pid <= 60; ++pid) add(pid, "Company " + std::to_string(pid), "Contact");
    const std::string out = disk.path() + "/contacts.csv";
    for (const char* filter : {"", "con:pid=1"})
        for (auto format : {ExportFormat::Csv, ExportFormat::VCard}) {
            SCOPED_TRACE(std::string(filter) + (format == ExportFormat::Csv ? " csv" : " vcard"));
            m_sink.clear();
            disk.fill();
            storage::ViewSpec viewSpec{con::KeyPID};
            viewSpec.filter = filter;
            std::int64_t written = 0;
            EXPECT_FALSE(exportToFile(m_files->contacts(), viewSpec, out, format, written));
            ASSERT_EQ(m_sink.messages().size(), 1u);
            EXPECT_EQ(m_sink.messages()[0].text, "The export to " + out +
                                                     " failed: Disk Full (94): No space left on "
                                                     "device. Nothing was written.");
            EXPECT_FALSE(std::filesystem::exists(out));
            for (const auto& entry : std::filesystem::directory_iterator(disk.path()))
                EXPECT_EQ(entry.path().filename(), "filler");  // no temporary left either
            disk.free();
        }
}
