// The contact import's runs over a data directory of its own: files that cannot be
// imported, the readers' bounds, a cancel that a second run continues, numbers from the
// numbering service, the page cache, a process killed between batches, and files in
// the shapes other address books write coming in whole.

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

// Two of the files fail before a row is read, with a message and the import still Idle; the third
// has a good header and stops inside the rows. They share one data directory, which must hold no
// contact at the end.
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
        // The sink keeps the messages of the earlier files, so the count shows that this run added
        // one and that lastMessage() is not a leftover.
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
    // Firm 1 was stored before the stop and stays; Firm 3 comes after it and is not reached.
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
        // Scoped so that the stream is closed, and its buffer written out, before openCsv reads
        // the file.
        std::ofstream out(path);
        out << "Company,Contact\n";
        for (int i = 1; i <= 20; ++i) out << "Firm " << i << ",Person " << i << "\n";
    }
    CsvTable table = openCsv(path);
    ImportOptions options = optionsFor(table);
    ContactImport import(*m_files, table, options);
    ASSERT_TRUE(import.begin());
    // With no time to spend, a step still does one batch, here of one row, so five steps store
    // five contacts. It returns true while rows are left.
    for (int batch = 0; batch < 5; ++batch) ASSERT_TRUE(import.step(std::chrono::milliseconds(0)));
    import.cancel();
    EXPECT_EQ(import.state(), ContactImport::State::Cancelled);
    EXPECT_EQ(import.added(), 5);
    EXPECT_EQ(import.stoppedAtLine(), 7);
    EXPECT_EQ(import.notes().back().kind, ImportNote::Kind::Stopped);
    EXPECT_EQ(contacts().size(), 5u);

    // On a cancelled import run() goes on from the stop instead of starting over. The count
    // carries on too, 5 and then 15 more. Nothing skipped shows that the first five rows were not
    // matched against their own contacts, and the note about the stop is gone.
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
    // The highest number is 7, so Acme gets 8; Beta brings 50; Gamma and Delta follow it with 51
    // and 52. A counter that took no notice of Beta would give Gamma 9.
    CsvTable table = openCsv(writeCsv("own.csv", "No,Company\n,Acme\n50,Beta\n,Gamma\n,Delta\n"));
    ContactImport import(*m_files, table, optionsFor(table));
    ASSERT_TRUE(import.begin());
    // An hour is far more than four rows need, so they fall into one batch; false means that there
    // is nothing left to do.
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
    // Were the two settings equal, the checks below could not tell a restored cache from one left
    // enlarged. The minus sign is SQLite's: a negative cache_size counts KiB, a positive one
    // pages.
    ASSERT_NE(before, -std::int64_t(kExchangeCacheKb));
    // Three rows, so that a step of one row leaves the import unfinished and each ending is
    // reached from the middle.
    CsvTable table = openCsv(writeCsv("three.csv", "Company\nA\nB\nC\n"));
    enum class End { Complete, Cancel, Drop };
    for (End end : {End::Complete, End::Cancel, End::Drop}) {
        SCOPED_TRACE(int(end));
        {
            // The block ends the import's life before the last check, so that for Drop its
            // destructor is what has to put the cache back.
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
    // Existing holds 7 and the work record carries 8, so Acme gets 9. Beta would get 10, which the
    // issue carries, and moves on to 11; Gamma gets 12. No contact has the number 8 or 10: they
    // stand for contacts that are gone.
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
    // Both files are closed again, so the import does not start with them already open from this
    // test.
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
    // No lead exists yet, so the 42 expected below can come only from this contact's 41.
    addContact(41, "Existing");
    const std::string path = dir() + "/leads.csv";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // openCsv reads it.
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
    // The import runs in a process of its own on the same data directory, because the kill would
    // otherwise end the test as well. The test follows its output and waits for the line that
    // reports the fifth batch.
    QProcess tool;
    tool.start(VX_IMPORT_TOOL, {QString::fromStdString(dir()), QString::fromStdString(path)});
    ASSERT_TRUE(tool.waitForStarted());
    QByteArray line;
    // At most 400 rounds of 50 ms, about twenty seconds of waiting, so a tool that hangs fails the
    // test instead of blocking it.
    for (int i = 0; i < 400 && line != "batch 5"; ++i) {
        // Waits only when no whole line is buffered; otherwise the wait could run out while the
        // wanted line is already there.
        if (!tool.canReadLine()) tool.waitForReadyRead(50);
        while (tool.canReadLine() && line != "batch 5") line = tool.readLine().trimmed();
    }
    ASSERT_EQ(line, "batch 5");
    tool.kill();  // SIGKILL: perhaps inside the next batch's transaction
    ASSERT_TRUE(tool.waitForFinished());

    const size_t left = contacts().size();
    // How many contacts are in depends on when the kill lands. Five batches of at least one row
    // each give the lower bound; fewer than 200 shows that the import was really cut short.
    EXPECT_GE(left, 5u);
    EXPECT_LT(left, 200u);
    CsvTable table = openCsv(path);
    ContactImport second(*m_files, table, optionsFor(table));
    ASSERT_TRUE(second.run());
    // This is a new import that knows nothing of the first, so it starts at the first row and
    // counts each contact already stored as skipped. A cancelled import that is resumed skips
    // none.
    EXPECT_EQ(second.skipped(), std::int64_t(left));
    EXPECT_EQ(second.added(), std::int64_t(200 - left));
    std::set<std::string> companies;
    std::set<std::int64_t> numbers;
    for (const storage::Record& r : contacts()) {
        companies.insert(text(r, con::COMPANY));
        numbers.insert(number(r, con::PID));
    }
    // Counted as sets, the two complement each other: a missing row leaves fewer than 200
    // companies, and a contact entered twice under a new number gives more than 200 numbers.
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
        // A row and a piece of text that must occur somewhere in that contact's Remarks; the rest
        // of the memo is not checked.
        std::vector<std::pair<size_t, std::string>> inRemarks;
    };
    // What a field cannot take whole is kept in Remarks. The third company of office_en.csv is cut
    // to thirty characters, ending in Internation, and stands in full in the memo. An e-mail
    // address that is too long is not cut: EMAIL stays empty and the address goes to Remarks. In
    // crm.csv the ids are text, so the first contact gets 1, the first number in an empty folder.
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
          {0, "Birthday: --0315"},
          {0, "Nickname: \u00c5sa-Lill"},
          {0, "Categories: Suppliers,Nordic"},
          {0, "Spouse: Lars Lindqvist"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each file gets an empty directory, so rows and numbers start afresh. The order of
        // declaration matters: locals are destroyed in reverse, so files goes before the error
        // manager and sink it works with, and before its directory is removed.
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
        // The mapping and the other choices come from the table itself, such as the day-first
        // dates of office_de.csv; nothing is set by hand.
        guessOptions(*table, options);
        ContactImport import(files, *table, options);
        ASSERT_TRUE(import.run());
        EXPECT_EQ(import.added(), c.added);
        EXPECT_EQ(import.refused(), 0);
        storage::Error error;
        std::vector<storage::Record> stored;
        // Read in number order, which is also the order of the rows in the file, as new contacts
        // are numbered upwards. That makes an expected row an index into stored.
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
