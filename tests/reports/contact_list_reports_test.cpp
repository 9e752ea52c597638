// The contact list reports through their real windows: the progress window, the
// timer-driven run, the preview and the printer (a PDF file read back with pdftotext).
#include "reports/contact_list_reports.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "contacts/customer_browse_fixture.h"
#include "patterns/report_run.h"
#include "platform/print/progress_window.h"
#include "platform/print/report_preview.h"
#include "platform/print/report_renderer.h"
#include "platform/ui/gallery.h"
#include "report_test_support.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::reports;
using namespace vx::reports::test;
using vx::contacts::test::ContactFixture;

namespace {

// The pids run from 1 to n without a gap, so a test can work out from a record's number alone
// which page it lands on. Pid 0 is avoided because the pid key leaves it out.
std::vector<Row> numbered(int n) {
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, {{data::con::CONTACT, "Contact " + std::to_string(i)}}});
    return rows;
}

// The detail blocks of the pages: each block's 22 field texts, in print order.
std::vector<QStringList> blocks(const print::ReportDocument& doc) {
    // Text is grouped purely by position: the field items of a page are cut into runs of 22,
    // starting afresh on each page. A shorter remainder is dropped, so 115 field items would give
    // five blocks and lose the last five. A field item standing before the blocks would shift
    // every group on its page.
    std::vector<QStringList> out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const print::Page page = doc.page(p);
        QStringList fields;
        for (const auto& item : page.items)
            if (item.kind == print::ItemKind::Field) fields << item.text;
        for (int i = 0; i + 22 <= fields.size(); i += 22) out.push_back(fields.mid(i, 22));
    }
    return out;
}

// The pid is the first field of a block, so this column gives the order in which the records were
// printed. Indexing is safe because blocks() returns only whole groups of 22.
QStringList firstColumn(const std::vector<QStringList>& bs) {
    QStringList pids;
    for (const auto& b : bs) pids << b[0];
    return pids;
}

// The "-" sends the text to standard output, and "-layout" keeps the columns as they stand on the
// page. If pdftotext cannot start or takes more than 30 seconds, the result is empty; a check that
// some text is absent would then pass, so callers also check for text that must be present.
QString pdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Each test opens a report from a caller's thread, then reaches the run and its windows through
// that thread instead of through the report itself. The reports work from the event loop, so the
// tests wait with QTRY macros for a preview to appear or the caller to get its answer.
class PrintContactsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    // The fixture owns this printer; reports receive only a raw pointer to it, so it must outlive
    // any report that is still open.
    std::unique_ptr<QPrinter> printer;
    QString printed;

    // The printer is looked up when the source is called, not when the source is made, so a report
    // sees whichever printer the fixture holds at that moment.
    print::PrinterSource printerSource() {
        return [this] { return printer.get(); };
    }
    ui::Procedure report(ContactOrder order) {
        return printContacts(f->env, order, printerSource());
    }

    ui::LogicalThread* thread(const Caller& c) { return f->threads.thread(c.threadId); }
    // The run of the report on the caller's thread (its progress window is the second window).
    patterns::ReportRun* runOf(const Caller& c) {
        // With fewer than two windows there is no progress window, either because the report has
        // not opened it or because it has already ended. The null result also means a run must be
        // fetched before the report returns to its caller.
        ui::LogicalThread* t = thread(c);
        if (!t || t->windows().size() < 2) return nullptr;
        return t->windows()[1]->findChild<patterns::ReportRun*>();
    }
    // The cast gives null while the progress window or the caller is the active one, so tests can
    // poll this until the preview comes up.
    print::ReportPreview* previewOf(const Caller& c) {
        ui::LogicalThread* t = thread(c);
        return t ? qobject_cast<print::ReportPreview*>(t->activeWindow()) : nullptr;
    }

private slots:
    void init() {
        // The fixture comes first because the printed file lies in its directory. Qt Test calls
        // init before every data row as well, so no row sees the records or the PDF of another.
        f = std::make_unique<ContactFixture>();
        printed = f->dir.filePath("printed.pdf");
        printer = pdfPrinter(printed);
    }
    void cleanup() {
        // The fixture goes before the printer, because the reports started in its environment
        // reach the printer through printerSource().
        f.reset();
        printer.reset();
    }

    void printsInKeyOrderUnderItsTitle_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("pids");
        QTest::addColumn<int>("percent");
        // pid 0 is left out of con:KeyPID only; blank names and companies come first;
        // names differing only in case sort together, in the order the key keeps them.
        QTest::newRow("Printcon:KeyPID")
            << int(ContactOrder::ByPID) << "Print the contacts File by con:KeyPID"
            << QStringList{"3", "5", "8", "12", "20"} << 100;
        QTest::newRow("Printcon:KeyCONTACT")
            << int(ContactOrder::ByContact) << "Print the contacts File by con:KeyCONTACT"
            << QStringList{"12", "5", "3", "0", "20", "8"} << 100;
        QTest::newRow("Printcon:KeyCOMPANY")
            << int(ContactOrder::ByCompany) << "Contacts by Company Name"
            << QStringList{"3", "5", "20", "0", "12", "8"} << 100;
    }
    void printsInKeyOrderUnderItsTitle() {
        QFETCH(int, order);
        QFETCH(QString, title);
        QFETCH(QStringList, pids);
        QFETCH(int, percent);
        using namespace data::con;
        // The rows are added in an order that matches none of the three keys, so the expected pids
        // can come only from reading through the key.
        addRows(*f, {
                        {8, {{CONTACT, "Zoe Young"}, {COMPANY, "Zenith"}}},
                        {3, {{CONTACT, "smith anna"}, {COMPANY, ""}}},
                        {12, {{CONTACT, ""}, {COMPANY, "Walker Ltd"}}},
                        {0, {{CONTACT, "Smith Anna"}, {COMPANY, "Umbra"}}},
                        {5, {{CONTACT, "Baker"}, {COMPANY, ""}}},
                        {20, {{CONTACT, "Smith Bob"}, {COMPANY, "Acme"}}},
                    });
        Caller c;
        c.run(*f, report(ContactOrder(order)));
        QTRY_VERIFY_WITH_TIMEOUT(previewOf(c) != nullptr, 10000);
        patterns::ReportRun* run = runOf(c);
        QVERIFY(run);
        // The run and its progress window stay alive behind the preview, which is why the document
        // can still be read from the run here.
        QCOMPARE(run->state(), patterns::ReportRun::State::Closing);
        QCOMPARE(firstColumn(blocks(run->document())), pids);
        QCOMPARE(run->percentShown(), percent);
        // Five blocks fit on a page: the six records of the contact and company orders need two
        // pages, while the pid order, without pid 0, fits its five on one.
        QCOMPARE(size_t(run->document().pageCount()), size_t(pids.size() > 5 ? 2 : 1));
        QVERIFY(run->document().page(0).texts().contains(title));
        QCOMPARE(previewOf(c)->view()->mode(), print::PageView::Mode::Tile);
        // The report's name is the current procedure while the preview is open; once the report
        // has returned, the name must be empty again.
        QCOMPARE(f->errors.procedure(), std::string(contactReportName(ContactOrder(order))));

        // Leaving the preview without printing prints nothing; the run still completed.
        QTest::mouseClick(previewOf(c)->findChild<QPushButton*>("?PREVIEW:CLOSE"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QVERIFY(!QFile::exists(printed));
        QCOMPARE(f->errors.procedure(), std::string());
        // A count of zero shows that the report has given back its use of the contacts file.
        QCOMPARE(f->files->contacts().fm.users(), 0);
        QVERIFY(f->sink.messages().empty());
    }

    void blockShowsTheTwentyTwoFieldsThroughTheirPictures() {
        using namespace data::con;
        // The pid and these 21 values make up the 22 fields of one block. USER1 and USER6 are
        // deliberately longer than their pictures: 26 letters and 18 digits each come out as their
        // first 15 characters.
        addRows(*f, {{4711,
                      {{SID, "S-1"},
                       {CONTACT, "Ann Lee"},
                       {COMPANY, "Lee & Co"},
                       {AD1, "1 Main St"},
                       {AD2, "Suite 2"},
                       {CITY, "Springfield"},
                       {STATE, "IL"},
                       {ZIP, "62701"},
                       {TP1, "2175550100"},
                       {TP1E, "12"},
                       {TP2, "2175550101"},
                       {TP2E, "34"},
                       {FAX, "2175550102"},
                       {FAXE, "56"},
                       {EMAIL, "ann@lee.example"},
                       {USER1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                       {USER2, "u2"},
                       {USER3, "u3"},
                       {USER4, "u4"},
                       {USER5, "u5"},
                       {USER6, "123456789012345678"}}}});
        Caller c;
        c.run(*f, report(ContactOrder::ByPID));
        QTRY_VERIFY_WITH_TIMEOUT(previewOf(c) != nullptr, 10000);
        patterns::ReportRun* run = runOf(c);
        const auto bs = blocks(run->document());
        // The count is checked first because a failed check leaves the test, which keeps bs[0]
        // from being read when there is no block.
        QCOMPARE(bs.size(), size_t(1));
        QCOMPARE(bs[0], (QStringList{"4711",
                                     "S-1",
                                     "Ann Lee",
                                     "Lee & Co",  //
                                     "1 Main St",
                                     "Suite 2",
                                     "Springfield",
                                     "IL",  //
                                     "62701",
                                     "2175550100",
                                     "12",
                                     "2175550101",  //
                                     "34",
                                     "2175550102",
                                     "56",
                                     "ann@lee.example",  //
                                     "ABCDEFGHIJKLMNO",
                                     "u2",
                                     "u3",
                                     "u4",
                                     "u5",
                                     "123456789012345"}));
        // With one record, 4711 is both ends of the pid range, so there is no span to measure
        // progress against and the figure stays halfway.
        QCOMPARE(run->percentShown(), 50);  // lowest equals highest
        auto* pct = qobject_cast<ui::Window*>(thread(c)->windows()[1])
                        ->control<QLabel>("?PROGRESS:PCTTEXT");
        QCOMPARE(pct->text(), QString("50% Complete"));

        // The page as printed: every caption, the title, the block and the page number.
        const QString pdf = f->dir.filePath("page.pdf");
        QVERIFY(print::writePdf(pdf, run->document()));
        const QString text = pdfText(pdf);
        for (const char* s :
             {"Print the contacts File by con:KeyPID", "Primary ID", "Secondary ID", "Telephone 2",
              "TP 2 E", "USER 6", "4711", "Springfield", "ABCDEFGHIJKLMNO"})
            QVERIFY2(text.contains(s), s);
        // The layout may put several spaces before the number, and the word boundary keeps "Page
        // 1" from matching "Page 10".
        QVERIFY(text.contains(QRegularExpression("Page +1\\b")));
        // The sixteenth letter must be missing from the PDF too, which shows that the cut made by
        // the picture carries through to the printed text.
        QVERIFY(!text.contains("ABCDEFGHIJKLMNOP"));

        QVERIFY(
            !ui::writeGalleryImage(previewOf(c), QStringLiteral(VX_GALLERY_DIR), "PrintconPreview")
                 .isEmpty());
        // The page itself, whole, at screen resolution (a window would be cut to the screen).
        QVERIFY(QDir().mkpath(QStringLiteral(VX_GALLERY_DIR)));
        QVERIFY(print::pageImage(run->document(), 0, 96)
                    .save(QStringLiteral(VX_GALLERY_DIR "/PrintconPage.png")));
    }

    // An empty selection is answered as a cancel after one message, and the file is released just
    // as after a full run.
    void emptyFileShowsNoRecordsAndNoPreview() {
        Caller c;
        c.run(*f, report(ContactOrder::ByContact));
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCancelled);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("No Records"));
        QCOMPARE(f->sink.messages()[0].text,
                 std::string("There are no records available to process."));
        QCOMPARE(thread(c)->windows().size(), size_t(1));  // only the caller: no preview
        QVERIFY(!QFile::exists(printed));
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }

    // The file does hold a record here, but con:KeyPID leaves out pid 0, so this order finds
    // nothing and ends like an empty file. The contact and company orders would print that record.
    void pidZeroAloneIsAnEmptySelectionByPid() {
        addRows(*f, {{0, {{data::con::CONTACT, "Nobody"}}}});
        Caller c;
        c.run(*f, report(ContactOrder::ByPID));
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCancelled);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("No Records"));
    }

    // The rows cover the two ways out, the Cancel button and closing the window, and also a cancel
    // before the test has let the run take a record.
    void cancelDiscardsThePages_data() {
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<bool>("byClose");
        QTest::newRow("Cancel at once") << true << false;
        QTest::newRow("Cancel while running") << false << false;
        QTest::newRow("window closed while running") << false << true;
    }
    void cancelDiscardsThePages() {
        QFETCH(bool, atOnce);
        QFETCH(bool, byClose);
        addRows(*f, numbered(400));
        Caller c;
        c.run(*f, report(ContactOrder::ByPID));
        // No wait is needed: the progress window is already open when run() comes back, while the
        // records are read later from the event loop.
        patterns::ReportRun* run = runOf(c);
        QVERIFY(run);
        auto* progress = qobject_cast<ui::Window*>(thread(c)->windows()[1]);
        // Waiting lets the event loop turn until at least one record is taken. The 400 records are
        // there to keep the run from finishing before the cancel, which the next check confirms.
        if (!atOnce) QTRY_VERIFY(run->taken() >= 1);
        QVERIFY(run->state() != patterns::ReportRun::State::Closing);
        if (byClose)
            progress->close();
        else
            QTest::mouseClick(progress->control<QPushButton>("?PROGRESS:CANCEL"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCancelled);
        // Only the caller's window is left, so the progress window has closed and no preview was
        // opened for the pages already made.
        QCOMPARE(thread(c)->windows().size(), size_t(1));
        QVERIFY(!QFile::exists(printed));
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }

    void longRunGoesInGrowingBatchesAndPrintsFromThePreview() {
        addRows(*f, numbered(730));
        Caller c;
        c.run(*f, report(ContactOrder::ByPID));
        auto* progress = qobject_cast<ui::Window*>(thread(c)->windows()[1]);
        QCOMPARE(progress->windowTitle(), QString("Progress..."));
        QProgressBar* bar = print::thermometerOf(progress);
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 100);
        // The window keeps answering while it reads: a picture of it mid-run.
        QTRY_VERIFY(runOf(c)->taken() >= 3);
        QVERIFY(!ui::writeGalleryImage(progress, QStringLiteral(VX_GALLERY_DIR), "ReportProgress")
                     .isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(previewOf(c) != nullptr, 20000);
        patterns::ReportRun* run = runOf(c);
        // More than three ticks show that the work was split up, and a batch size above one shows
        // that it grew, since single records would need 730 ticks.
        QVERIFY(run->ticks() > 3);
        QVERIFY(run->batchSize() > 1);
        QCOMPARE(run->taken(), std::int64_t(730));
        // 730 records at five to a page give 146 pages.
        QCOMPARE(size_t(run->document().pageCount()), size_t(146));
        QStringList expected;
        for (int i = 1; i <= 730; ++i) expected << QString::number(i);
        QCOMPARE(firstColumn(blocks(run->document())), expected);
        QCOMPARE(bar->value(), 100);
        QVERIFY(
            run->document().page(run->document().pageCount() - 1).texts().contains("Page  146"));

        // Print pages 2 to 3 through the print dialog; the pages go to the chosen printer.
        print::ReportPreview* preview = previewOf(c);
        QTest::mouseClick(preview->findChild<QPushButton*>("?PREVIEW:PRINT"), Qt::LeftButton);
        QTRY_VERIFY(preview->printDialog() != nullptr);
        // The dialog works on a printer of its own that has the same output file, so the page
        // range set below reaches this print job only.
        QPrinter* chosen = preview->printDialog()->printer();  // the dialog's, for this print
        QVERIFY(chosen != printer.get());
        QCOMPARE(chosen->outputFileName(), printed);
        chosen->setPrintRange(QPrinter::PageRange);  // what the dialog offers
        chosen->setFromTo(2, 3);
        preview->printDialog()->done(QDialog::Accepted);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QVERIFY(QFile::exists(printed));
        const QString text = pdfText(printed);
        // pdftotext ends each page with a form feed, so two of them mean that exactly two pages
        // were printed.
        QCOMPARE(text.count('\f'), 2);
        QVERIFY(text.contains(QRegularExpression("Page +2\\b")));
        QVERIFY(text.contains(QRegularExpression("Page +3\\b")));
        QVERIFY(!text.contains(QRegularExpression("Page +1\\b")));
        // Page 2 holds contacts 6 to 10 and page 3 holds 11 to 15, so 15 is the last one printed
        // and 16 would belong to page 4.
        QVERIFY(text.contains("Contact 15"));
        QVERIFY(!text.contains("Contact 16"));
        // The process-wide printer keeps the user's own settings.
        QVERIFY(!printer->fullPage());
        QCOMPARE(printer->printRange(), QPrinter::AllPages);
    }
};

VX_QT_TEST(PrintContactsTest);
#include "contact_list_reports_test.moc"
