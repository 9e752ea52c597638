// The lead import: which lead fields a new contact receives (a case table over the
// mapping), and the ImportLeads window driven through its labels over a Leads file the
// test writes through the data layer: new numbers after the highest contact, the
// leads untouched, an empty and a missing lead file, a second Start that adds nothing
// (numbered or not), refused leads passed over and listed, batches that commit one by
// one.

#include "transfer/lead_import.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "contacts/customer_browse_fixture.h"
#include "platform/storage/sqlite_database.h"
#include "platform/storage/sqlite_file.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"
#include "transfer/lead_import_window.h"

using namespace vx;
using namespace vx::contacts::test;
using runtime::Answer;
namespace con = vx::data::con;
namespace lea = vx::data::lea;

namespace {

struct Lead {
    std::int64_t pid = 0;
    std::string contact, company, leadcat;
    runtime::DayNumber rcdate = 0;
    std::string remarks;
    // Carried by the lead file but never into a contact.
    std::string prissn = "123456789", emp = "Acme Mills", status = "Qualified";
};

Lead makeLead(std::int64_t pid, const char* contact, const char* company, const char* leadcat = "",
              runtime::DayNumber rcdate = 0, const char* remarks = "") {
    Lead l;
    l.pid = pid;
    l.contact = contact;
    l.company = company;
    l.leadcat = leadcat;
    l.rcdate = rcdate;
    l.remarks = remarks;
    return l;
}

Contact existing(std::int64_t pid, const char* name, const char* company,
                 const char* leadcat = "") {
    Contact c;
    c.pid = pid;
    c.sid = "S" + std::to_string(pid);
    c.contact = name;
    c.company = company;
    c.leadcat = leadcat;
    return c;
}

// Runs one SQL statement on a data file with a connection of its own, as another
// program would.
bool execOn(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool sameRecords(const std::vector<storage::Record>& a, const std::vector<storage::Record>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].values != b[i].values || a[i].position != b[i].position ||
            a[i].version != b[i].version)
            return false;
    return true;
}

}  // namespace

class ImportLeadsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;

    // Writes the lead file through the data layer (created by its file manager).
    void addLeads(const std::vector<Lead>& leads) {
        auto& l = f->files->leads();
        l.rm.open();
        QCOMPARE(l.fm.ensureOpen(), data::Outcome::Ok);
        storage::Transaction tx(f->files->database(), {l.fm.file()});
        QVERIFY(tx.active());
        for (const Lead& k : leads) {
            l.buffer.clear();
            l.buffer.setNumber(lea::PID, k.pid);
            l.buffer.setText(lea::CONTACT, k.contact);
            l.buffer.setText(lea::COMPANY, k.company);
            l.buffer.setText(lea::LEADCAT, k.leadcat);
            l.buffer.setDate(lea::RCDATE, k.rcdate);
            l.buffer.setText(lea::SID, "L-" + std::to_string(k.pid));
            l.buffer.setText(lea::TP1, "31255501" + std::to_string(10 + k.pid % 90));
            l.buffer.setText(lea::PRISSN, k.prissn);
            l.buffer.setText(lea::EMP, k.emp);
            l.buffer.setText(lea::STATUS, k.status);
            l.buffer.setMemo(lea::REMARKS, k.remarks);
            l.buffer.setMemo(lea::STATUSMEMO, "status notes");
            QVERIFY(l.fm.file()->add(l.buffer.record()).ok());
        }
        QVERIFY(tx.commit().ok());
        l.rm.close();
        l.buffer.clear();
    }
    // The Contacts file's page cache on the station's connection.
    std::int64_t contactsCache() {
        auto* file = dynamic_cast<storage::sqlite::SqliteFile*>(f->files->contacts().fm.file());
        if (!file) return 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(file->database().handle(), "PRAGMA \"Contacts\".cache_size", -1, &st,
                           nullptr);
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return v;
    }
    std::vector<storage::Record> storedLeads() { return f->storedIn(f->files->leads()); }
    QString dataFile(const char* name) const { return QDir(f->dir.path()).filePath(name); }

    ui::Window* open() { return f->start(transfer::importLeads(f->env)); }
    // Presses Start and waits until the pass has ended (Start is usable again).
    static bool pressStart(ui::Window* w) {
        QPushButton* start = button(w, "?OKBUTTON");
        QTest::mouseClick(start, Qt::LeftButton);
        return QTest::qWaitFor([&] { return start->isEnabled(); }, 10000);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& m : f->sink.messages()) out.push_back(m.title);
        return out;
    }
    static std::vector<std::int64_t> pids(const std::vector<storage::Record>& records) {
        std::vector<std::int64_t> out;
        for (const auto& r : records) out.push_back(r.integer(con::PID));
        return out;
    }

private slots:
    void init() { f = std::make_unique<ContactFixture>(); }
    void cleanup() { f.reset(); }

    // One row per field of a contact: the lead field it is copied from, or none when
    // the new contact must hold the empty value whatever the shared buffer held before.
    void mapsTheSharedFieldsOnly_data() {
        QTest::addColumn<QString>("contactField");
        QTest::addColumn<QString>("leadField");
        const char* carried[][2] = {
            {"CON:RCDATE", "LEA:RCDATE"},   {"CON:LEADCAT", "LEA:LEADCAT"},
            {"CON:SID", "LEA:SID"},         {"CON:CONTACT", "LEA:CONTACT"},
            {"CON:COMPANY", "LEA:COMPANY"}, {"CON:AD1", "LEA:AD1"},
            {"CON:AD2", "LEA:AD2"},         {"CON:CITY", "LEA:CITY"},
            {"CON:STATE", "LEA:STATE"},     {"CON:ZIP", "LEA:ZIP"},
            {"CON:TP1", "LEA:TP1"},         {"CON:TP1E", "LEA:TP1E"},
            {"CON:TP2", "LEA:TP2"},         {"CON:TP2E", "LEA:TP2E"},
            {"CON:FAX", "LEA:FAX"},         {"CON:EMAIL", "LEA:EMAIL"},
            {"CON:USER1", "LEA:USER1"},     {"CON:USER2", "LEA:USER2"},
            {"CON:USER3", "LEA:USER3"},     {"CON:USER4", "LEA:USER4"},
            {"CON:USER5", "LEA:USER5"},     {"CON:USER6", "LEA:USER6"},
            {"CON:REMARKS", "LEA:REMARKS"},
        };
        for (const auto& row : carried) QTest::newRow(row[0]) << QString(row[0]) << QString(row[1]);
        // The number comes from the auto-numbering; the rest is not the lead's to give.
        for (const char* field :
             {"CON:PID", "CON:PRISSN", "CON:DOB", "CON:COBORDOB", "CON:LASTREP", "CON:COBORSSN",
              "CON:EMP", "CON:WRKPH", "CON:LCL", "CON:RCLTIME", "CON:SPOUSEWRKPH", "CON:STATUS",
              "CON:FAXE", "CON:MEMO", "CON:STATUSMEMO"})
            QTest::newRow(field) << QString(field) << QString();
    }
    void mapsTheSharedFieldsOnly() {
        QFETCH(QString, contactField);
        QFETCH(QString, leadField);
        data::RecordBuffer lead(data::leadsDef());
        data::RecordBuffer contact(data::contactsDef());
        // Every lead field with a value of its own; every contact field with a stale one.
        for (int i = 0; i < lead.def().columnCount(); ++i) {
            const data::FieldDef& fd = lead.def().field(i);
            if (fd.isTextual())
                QVERIFY(lead.setText(i, "lead " + fd.column + " value"));
            else
                QVERIFY(lead.setNumber(i, 700001 + i));
        }
        for (int i = 0; i < contact.def().columnCount(); ++i) {
            const data::FieldDef& fd = contact.def().field(i);
            if (fd.isTextual())
                QVERIFY(contact.setText(i, "stale"));
            else
                QVERIFY(contact.setNumber(i, 3));
        }
        transfer::mapLeadToContact(lead, contact);

        const std::string cf = contactField.toStdString();
        const int index = contact.indexOf(cf);
        QVERIFY(index >= 0);
        if (leadField.isEmpty()) {
            QCOMPARE(contact.text(cf),
                     std::string(contact.def().field(index).isTextual() ? "" : "0"));
        } else {
            const std::string expected = lead.text(leadField.toStdString());
            QVERIFY(!expected.empty() && expected != "0");
            QCOMPARE(contact.text(cf), expected);
        }
    }

    // A lead as another tool may have stored it: what the map copies as it is must come
    // out as the field's assignment gives it (cut to the width, trailing blanks dropped,
    // a memo cut to its size).
    void mapsStoredValuesAsAnAssignmentDoes_data() {
        QTest::addColumn<QString>("leadField");
        QTest::addColumn<QString>("stored");
        const QString wide = QString(70, QChar('w'));
        QTest::newRow("fits") << "LEA:CONTACT"
                              << "Ann Smith";
        QTest::newRow("trailing blanks") << "LEA:CONTACT"
                                         << "Ann Smith   ";
        QTest::newRow("only blanks") << "LEA:COMPANY"
                                     << "   ";
        QTest::newRow("too wide") << "LEA:COMPANY" << wide;
        QTest::newRow("too wide in characters") << "LEA:CITY" << QString(40, QChar(0xe9));
        QTest::newRow("wide but fits in characters") << "LEA:CITY" << QString(12, QChar(0xe9));
        QTest::newRow("memo") << "LEA:REMARKS"
                              << "two\nlines  ";
        QTest::newRow("memo too large") << "LEA:REMARKS" << QString(6000, QChar('m'));
    }
    void mapsStoredValuesAsAnAssignmentDoes() {
        QFETCH(QString, leadField);
        QFETCH(QString, stored);
        data::RecordBuffer lead(data::leadsDef());
        const int l = lead.indexOf(leadField.toStdString());
        QVERIFY(l >= 0);
        lead.record().values[size_t(l)] = stored.toStdString();
        data::RecordBuffer contact(data::contactsDef()), expected(data::contactsDef());
        transfer::mapLeadToContact(lead, contact);
        const std::string cf = "CON:" + leadField.toStdString().substr(4);
        const int c = contact.indexOf(cf);
        QVERIFY(c >= 0);
        QVERIFY(data::assign(expected, c, lead, l));
        QCOMPARE(contact.record().values[size_t(c)], expected.record().values[size_t(c)]);
    }

    // Leads keep their numbers; one a contact has already is left out and told, and one
    // without a number gets the next.
    void importsEveryLeadUnderItsOwnNumber() {
        f->add({existing(2, "Ann Existing", "Existing Co"),
                existing(6, "Six Existing", "Six Co", "Warm")});
        addLeads(
            {makeLead(5, "Dana Whitfield", "Whitfield Roofing", "Warm", 739010, "call after 5"),
             makeLead(6, "Luis Ortega", "Ortega & Sons", "HOT", 739020, ""),
             makeLead(0, "Priya Raman", "Raman Dental", "Referral", 0, "no number"),
             makeLead(7, "Tom Becker", "Becker Auto Body", "Cold", 739005, "fleet")});
        const auto contactsBefore = f->stored();
        const auto leadsBefore = storedLeads();
        // What another window left in the shared buffer must not reach a new contact.
        auto& buffer = f->files->contacts().buffer;
        buffer.setText(con::PRISSN, "987654321");
        buffer.setText(con::LASTREP, "ZZ");
        buffer.setMemo(con::MEMO, "someone else's notes");

        ui::Window* w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Import Leads"));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kLeadsRequired));
        QCOMPARE(shown(w, "?LEA:PID"), QString());
        QVERIFY(!button(w, "?CANCELBUTTON")->isVisible());
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(f->errors.procedure(), std::string("ImportLeads"));

        QPushButton* start = button(w, "?OKBUTTON");
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(!start->isEnabled());  // no second pass while this one runs
        QVERIFY(QTest::qWaitFor([&] { return start->isEnabled(); }, 10000));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        // The last lead read is on show.
        QCOMPARE(shown(w, "?LEA:PID"), QString("7"));
        QCOMPARE(shown(w, "?LEA:CONTACT"), QString("Tom Becker"));
        QCOMPARE(shown(w, "?LEA:COMPANY"), QString("Becker Auto Body"));
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Import Leads"));
        QVERIFY2(f->sink.messages()[0].text.find("1 lead was not added:") == 0,
                 f->sink.messages()[0].text.c_str());

        const auto after = f->stored();
        // Lead 6 is left out (contact 6 stays as it was); the lead without a number gets
        // 8, past contact 6 and lead 7, so that lead 7 keeps its own.
        QCOMPARE(pids(after), (std::vector<std::int64_t>{2, 6, 5, 8, 7}));
        QVERIFY(sameRecords({after[0], after[1]}, contactsBefore));
        // The new contacts in the order of the lead file, each with its lead's fields.
        const std::vector<size_t> imported{0, 2, 3};  // leads 5, 0 and 7
        for (size_t k = 0; k < imported.size(); ++k) {
            const storage::Record& c = after[2 + k];
            const storage::Record& l = leadsBefore[imported[k]];
            for (auto [cf, lf] : {std::pair{con::CONTACT, lea::CONTACT},
                                  {con::COMPANY, lea::COMPANY},
                                  {con::LEADCAT, lea::LEADCAT},
                                  {con::SID, lea::SID},
                                  {con::TP1, lea::TP1},
                                  {con::REMARKS, lea::REMARKS}})
                QCOMPARE(c.text(cf), l.text(lf));
            QCOMPARE(c.integer(con::RCDATE), l.integer(lea::RCDATE));
            // Stamped with the day of the import, as the station's clock gives it.
            QCOMPARE(c.integer(con::IMPDATE), std::int64_t(f->clock.today()));
            for (int blank :
                 {con::PRISSN, con::EMP, con::STATUS, con::LASTREP, con::MEMO, con::STATUSMEMO})
                QCOMPARE(c.text(blank), std::string());
        }
        QCOMPARE(after[1].text(con::LEADCAT), std::string("Warm"));  // contact 6 as it was
        QCOMPARE(after[1].integer(con::IMPDATE), std::int64_t(0));
        QVERIFY(sameRecords(storedLeads(), leadsBefore));
        QVERIFY(!ui::writeGalleryImage(w, QStringLiteral(VX_GALLERY_DIR), "ImportLeads").isEmpty());
        QVERIFY(!QImage(QStringLiteral(VX_GALLERY_DIR "/ImportLeads.png")).isNull());
    }

    // A lead without a number becomes a contact on no number that the issues or work
    // records of a contact that is gone carry: it would take over their history.
    void aLeadWithoutANumberTakesNoNumberAGoneContactsChildrenCarry() {
        f->add({existing(2, "Ann Existing", "Existing Co")});
        addLeads({makeLead(5, "Dana Whitfield", "Whitfield Roofing", "Warm", 0, ""),
                  makeLead(0, "Priya Raman", "Raman Dental", "Referral", 0, "no number")});
        auto& c = f->files->contacts();
        auto& w = f->files->work();
        auto& i = f->files->issue();
        c.rm.open();  // as the window opens them
        f->files->leads().rm.open();
        w.buffer.clear();
        w.buffer.setNumber(data::wrk::NUM, 1);
        w.buffer.setNumber(data::wrk::PID, 6);
        QCOMPARE(w.fm.insert(), data::Outcome::Ok);
        i.buffer.clear();
        i.buffer.setNumber(data::iss::NUM, 1);
        i.buffer.setText(data::iss::CONPID, "7");
        QCOMPARE(i.fm.insert(), data::Outcome::Ok);
        transfer::LeadImport import(*f->files);
        QVERIFY(import.run());
        f->files->leads().rm.close();
        c.rm.close();
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{2, 5, 8}));
    }

    void anEmptyLeadFileCompletesAtOnce() {
        addLeads({});
        ui::Window* w = open();
        QVERIFY(w);
        QVERIFY(pressStart(w));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        QVERIFY(pressStart(w));  // nothing was imported, so nothing to ask
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        QVERIFY(f->sink.messages().empty());
        QVERIFY(f->stored().empty());
    }

    void aMissingLeadFileIsToldAndNotCreated() {
        ui::Window* w = open();
        QVERIFY(w);
        QVERIFY(pressStart(w));
        QCOMPARE(f->sink.messages().size(), size_t(1));
        const runtime::Message& m = f->sink.messages()[0];
        QCOMPARE(m.kind, runtime::MessageKind::Notice);
        QVERIFY2(m.text.find("LEADS.TPS") != std::string::npos, m.text.c_str());
        QVERIFY2(m.text.find("No lead was imported") != std::string::npos, m.text.c_str());
        QCOMPARE(f->fatals, 0);
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kLeadsRequired));
        QVERIFY(!QFile::exists(dataFile("LEADS.TPS")));
        // Once the file is there, the same window imports it.
        addLeads({makeLead(1, "Ann Lee", "Lee Co")});
        QVERIFY(pressStart(w));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        QCOMPARE(f->stored().size(), size_t(1));
    }

    // A second Start runs the whole import again and adds nothing: a lead with a number
    // is known by it, one without by its content (name, company, address, phones,
    // e-mail), even after the office changed the contact's recall date and category.
    void aSecondStartAddsNothingAgain() {
        addLeads({makeLead(1, "Ann Lee", "Lee Co"), makeLead(0, "Bo Chen", "Chen Ltd"),
                  makeLead(0, "", "Nameless Co"), makeLead(0, "bo chen", "Chen Ltd")});
        ui::Window* w = open();
        QVERIFY(w);
        QVERIFY(pressStart(w));
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{1, 2, 3, 4}));
        QVERIFY(f->sink.messages().empty());
        QVERIFY(execOn(dataFile("CONTACTS.TPS"),
                       "UPDATE Contacts SET RCDATE = 739100, LEADCAT = 'HOT' WHERE PID = 2"));
        const auto before = f->stored();
        QVERIFY(pressStart(w));
        QVERIFY(sameRecords(f->stored(), before));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        QCOMPARE(titles(), std::vector<std::string>{"Import Leads"});
        QCOMPARE(
            f->sink.messages()[0].text,
            std::string("4 leads were not added:\n"
                        "Lead 1 (Ann Lee, Lee Co): a contact has its number already\n"
                        "Lead without a number (Bo Chen, Chen Ltd): a contact with the same "
                        "content is there already\n"
                        "Lead without a number (, Nameless Co): a contact with the same content "
                        "is there already\n"
                        "Lead without a number (bo chen, Chen Ltd): a contact with the same "
                        "content is there already"));
    }

    // Adds the storage refuses (an index another tool made whose expression fails on some
    // values, as a damaged file or a value another tool wrote would be refused): each such lead is
    // left out, the pass goes on with the leads after it and ends complete, listing every lead not
    // added with its reason. A later Start adds them once the cause is gone.
    void aRefusedLeadIsListedAndThePassGoesOn() {
        f->add({existing(1, "First", "First Co")});
        addLeads({makeLead(11, "Ann Lee", "Lee Co"), makeLead(12, "Refused", "Nope Inc"),
                  makeLead(13, "Cy Dow", "Dow Bros"), makeLead(0, "Refused", "Also Nope"),
                  makeLead(14, "Di Fox", "Fox Ltd")});
        QVERIFY(execOn(dataFile("CONTACTS.TPS"),
                       "CREATE INDEX refuse ON Contacts (abs(CASE WHEN CONTACT = 'Refused' "
                       "THEN -9223372036854775808 ELSE 0 END))"));
        ui::Window* w = open();
        QVERIFY(w);
        bool lockedWhileShown = true;
        f->sink.setWhileShown([&](const runtime::Message&) {
            lockedWhileShown = f->files->database().inTransaction();
        });
        QVERIFY(pressStart(w));
        f->sink.setWhileShown({});
        QVERIFY(!lockedWhileShown);  // shown after the pass's last transaction ended
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{1, 11, 13, 14}));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        QCOMPARE(titles(), std::vector<std::string>{"Import Leads"});
        const QString text = QString::fromStdString(f->sink.messages()[0].text);
        const QStringList lines = text.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("2 leads were not added:"));
        // Each with the storage's reason (whatever words the driver gives it), as a
        // sentence without an error number.
        for (auto [line, lead] : {std::pair{1, "Lead 12 (Refused, Nope Inc): "},
                                  std::pair{2, "Lead without a number (Refused, Also Nope): "}}) {
            QVERIFY2(lines[line].startsWith(QString(lead) + "the contacts file refused it: "),
                     qPrintable(text));
            QVERIFY2(!lines[line].contains(QRegularExpression("\\(\\d+\\)")), qPrintable(text));
        }

        QVERIFY(execOn(dataFile("CONTACTS.TPS"), "DROP INDEX refuse"));
        f->sink.clear();
        QVERIFY(pressStart(w));
        QCOMPARE(shown(w, "?MESS"), QString(transfer::kProcessComplete));
        std::vector<std::string> names;
        for (const auto& r : f->stored()) names.push_back(r.text(con::CONTACT));
        QCOMPARE(names, (std::vector<std::string>{"First", "Ann Lee", "Cy Dow", "Di Fox", "Refused",
                                                  "Refused"}));
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{1, 11, 13, 14, 12, 15}));
    }

    // A lead another tool wrote in Windows-1252 is not stored as it is: the storage
    // refuses a text that is not UTF-8, so the lead is left out and told, and the others
    // come in.
    void aLeadWhoseTextIsNotUtf8IsLeftOutAndTold() {
        addLeads({makeLead(11, "Ann Lee", "Lee Co"), makeLead(12, "Mueller", "M Co"),
                  makeLead(13, "Cy Dow", "Dow Bros")});
        QVERIFY(execOn(dataFile("LEADS.TPS"),
                       "UPDATE Leads SET CONTACT = CAST(X'4DFC6C6C6572' AS TEXT) WHERE PID = 12"));
        ui::Window* w = open();
        QVERIFY(w);
        QVERIFY(pressStart(w));
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{11, 13}));
        QCOMPARE(f->sink.messages().size(), size_t(1));
        const QString text = QString::fromStdString(f->sink.messages()[0].text);
        QVERIFY2(text.contains("Text Is Not Valid UTF-8"), qPrintable(text));
    }

    // Batches of one lead (no time budget): each is in the file when the step returns,
    // and the next step reads on after it.
    void eachBatchIsCommittedAndTheNextReadsOn() {
        addLeads({makeLead(1, "Ann Lee", "Lee Co"), makeLead(2, "Bo Chen", "Chen Ltd"),
                  makeLead(3, "Cy Dow", "Dow Bros")});
        f->files->contacts().rm.open();
        f->files->leads().rm.open();
        {
            transfer::LeadImport import(*f->files);
            QVERIFY(import.begin());
            QCOMPARE(import.total(), std::int64_t(3));
            for (size_t n = 1; n <= 3; ++n) {
                QVERIFY(import.step(std::chrono::milliseconds(0)));
                QCOMPARE(import.added(), std::int64_t(n));
                QCOMPARE(f->stored().size(), n);
                QCOMPARE(f->files->leads().buffer.number(lea::PID), std::int64_t(n));
            }
            QVERIFY(!import.step(std::chrono::milliseconds(0)));  // finds the end
            QCOMPARE(import.state(), transfer::LeadImport::State::Complete);
        }
        f->files->leads().rm.close();
        f->files->contacts().rm.close();
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{1, 2, 3}));
    }

    // In one batch a lead whose number a contact has already is passed and listed, and a
    // lead the file refuses ends the batch: the next batch reads on after it, a lead
    // without a number keeps its place among the others, and the list is in file order.
    void aDuplicateIsPassedAndARefusalEndsTheBatch() {
        f->add({existing(4, "Four Existing", "Four Co"), existing(17, "Seventeen", "17 Co")});
        std::vector<Lead> leads;
        std::vector<std::string> names;
        for (std::int64_t pid = 1; pid <= 20; ++pid) names.push_back("Lead " + std::to_string(pid));
        names[9] = "Refused";
        for (std::int64_t pid = 1; pid <= 20; ++pid)
            leads.push_back(makeLead(pid == 14 ? 0 : pid, names[size_t(pid - 1)].c_str(), "Co"));
        addLeads(leads);
        QVERIFY(execOn(dataFile("CONTACTS.TPS"),
                       "CREATE INDEX refuse ON Contacts (abs(CASE WHEN CONTACT = 'Refused' "
                       "THEN -9223372036854775808 ELSE 0 END))"));
        f->files->contacts().rm.open();
        f->files->leads().rm.open();
        {
            transfer::LeadImport import(*f->files);
            QVERIFY(import.begin());
            // 1 to 9 without 4, which is there; 10 is refused.
            QVERIFY(import.step(std::chrono::seconds(5)));
            QCOMPARE(import.added(), std::int64_t(8));
            QCOMPARE(import.skipped(), std::int64_t(1));
            QCOMPARE(f->files->leads().buffer.number(lea::PID), std::int64_t(10));
            QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{4, 17, 1, 2, 3, 5, 6, 7, 8, 9}));
            // Then 11 to 13, lead 14 numbered past every lead, and 15 to 20 without 17.
            QVERIFY(!import.step(std::chrono::seconds(5)));
            QCOMPARE(import.state(), transfer::LeadImport::State::Complete);
            QCOMPARE(import.added(), std::int64_t(8 + 3 + 1 + 5));
            QCOMPARE(import.skipped(), std::int64_t(2));
            std::vector<std::pair<std::int64_t, bool>> listed;
            for (const auto& n : import.notAdded()) listed.push_back({n.pid, n.alreadyThere});
            QCOMPARE(listed, (std::vector<std::pair<std::int64_t, bool>>{
                                 {4, true}, {10, false}, {17, true}}));
            QCOMPARE(import.notAdded()[1].contact, std::string("Refused"));
            QVERIFY(!import.notAdded()[1].reason.empty());
        }
        f->files->leads().rm.close();
        f->files->contacts().rm.close();
        QCOMPARE(pids(f->stored()), (std::vector<std::int64_t>{4, 17, 1, 2, 3, 5, 6, 7, 8, 9, 11,
                                                               12, 13, 21, 15, 16, 18, 19, 20}));
        for (const auto& r : f->stored()) QVERIFY(r.position > 0 && r.version > 0);
    }

    // Numbered leads are added in groups: a lead the file refuses in a later group of the
    // batch undoes the batch, which is done again lead by lead, so that the groups before
    // it are added once (not lost, not twice), the duplicate in the first listed once, and
    // the batch ends at the refused lead as one lead at a time would.
    void aRefusalInALaterGroupRedoesTheBatchLeadByLead() {
        f->add({existing(7, "Seven", "7 Co")});
        const std::int64_t count = std::int64_t(transfer::kAddGroup) + 44;
        const std::int64_t refusedPid = count - 20;
        std::vector<Lead> leads;
        for (std::int64_t pid = 1; pid <= count; ++pid)
            leads.push_back(makeLead(pid, pid == refusedPid ? "Refused" : "Lead", "Co"));
        addLeads(leads);
        QVERIFY(execOn(dataFile("CONTACTS.TPS"),
                       "CREATE INDEX refuse ON Contacts (abs(CASE WHEN CONTACT = 'Refused' "
                       "THEN -9223372036854775808 ELSE 0 END))"));
        f->files->contacts().rm.open();
        f->files->leads().rm.open();
        {
            transfer::LeadImport import(*f->files);
            QVERIFY(import.begin());
            QVERIFY(import.step(std::chrono::seconds(5)));
            QCOMPARE(import.added(), refusedPid - 2);
            QCOMPARE(import.skipped(), std::int64_t(1));
            QCOMPARE(f->files->leads().buffer.number(lea::PID), refusedPid);
            QVERIFY(!import.step(std::chrono::seconds(5)));
            QCOMPARE(import.state(), transfer::LeadImport::State::Complete);
            QCOMPARE(import.added(), count - 2);
            std::vector<std::pair<std::int64_t, bool>> listed;
            for (const auto& n : import.notAdded()) listed.push_back({n.pid, n.alreadyThere});
            QCOMPARE(listed,
                     (std::vector<std::pair<std::int64_t, bool>>{{7, true}, {refusedPid, false}}));
        }
        f->files->leads().rm.close();
        f->files->contacts().rm.close();
        std::vector<std::int64_t> expected{7};
        for (std::int64_t pid = 1; pid <= count; ++pid)
            if (pid != 7 && pid != refusedPid) expected.push_back(pid);
        QCOMPARE(pids(f->stored()), expected);
    }

    // The pass works with a large page cache on Contacts and gives the file its own
    // back when it completes, and when it is dropped half-way (the window closed).
    void aPassGivesContactsItsPageCacheBack() {
        addLeads({makeLead(1, "Ann Lee", "Lee Co"), makeLead(2, "Bo Chen", "Chen Ltd")});
        f->files->contacts().rm.open();
        f->files->leads().rm.open();
        const std::int64_t before = contactsCache();
        QVERIFY(before != 0);
        for (bool complete : {true, false}) {
            transfer::LeadImport import(*f->files);
            QVERIFY(import.begin());
            QCOMPARE(contactsCache(), -std::int64_t(transfer::kImportCacheKb));
            QVERIFY(import.step(std::chrono::milliseconds(0)));
            QCOMPARE(contactsCache(), -std::int64_t(transfer::kImportCacheKb));
            if (!complete) break;
            while (import.step(std::chrono::milliseconds(0))) {
            }
            QCOMPARE(import.state(), transfer::LeadImport::State::Complete);
            QCOMPARE(contactsCache(), before);
        }
        QCOMPARE(contactsCache(), before);
        f->files->leads().rm.close();
        f->files->contacts().rm.close();
    }

    void escapeClosesTheWindowAndItsFiles() {
        addLeads({makeLead(1, "Ann Lee", "Lee Co")});
        int thread = 0;
        ui::Window* w = f->start(transfer::importLeads(f->env), &thread);
        QVERIFY(w);
        QVERIFY(pressStart(w));
        QVERIFY(f->files->leads().fm.isOpenOnDisk());
        QTest::keyClick(button(w, "?OKBUTTON"), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return f->threads.thread(thread) == nullptr; }, 2000));
        QCOMPARE(f->files->leads().fm.users(), 0);
        QCOMPARE(f->files->contacts().fm.users(), 0);
        QVERIFY(!f->files->leads().fm.isOpenOnDisk());
        QCOMPARE(f->errors.procedure(), std::string());
    }
};
VX_QT_TEST(ImportLeadsTest);

#include "lead_import_test.moc"
