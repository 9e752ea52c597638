// The single-contact report PrintRecord and the HOT list PrintHOTList through their
// real windows: the Customers browse that calls them, the progress window, the run and
// the preview; the pages are read back as page items, PDF text and page pictures.
#include "reports/contact_sheet_report.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <memory>

#include "contacts/customer_browse.h"
#include "contacts/customer_browse_fixture.h"
#include "patterns/report_run.h"
#include "platform/print/progress_window.h"
#include "platform/print/report_preview.h"
#include "platform/print/report_renderer.h"
#include "platform/ui/gallery.h"
#include "report_test_support.h"
#include "reports/hot_list_report.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::reports;
using namespace vx::reports::test;
using namespace vx::contacts::test;

namespace {

constexpr runtime::DayNumber kTheDate = 739000 - 3;  // THEDATE: the frame opened three days ago

// Remarks of `words` numbered words ("w001 w002 ..."): many lines in any box.
std::string numberedWords(int words) {
    std::string s;
    for (int i = 1; i <= words; ++i) {
        char w[8];
        std::snprintf(w, sizeof w, "w%03d ", i);
        s += w;
    }
    return s;
}

// The field texts of each detail band (items below the header), one list per band.
std::vector<QStringList> details(const print::ReportDocument& doc) {
    const print::ReportLayout& layout = doc.layout();
    std::vector<QStringList> out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const print::Page page = doc.page(p);
        int bandY = -1;
        for (const print::PageItem& item : page.items) {
            if (item.rect.y() < layout.bodyY) continue;
            // A band's first item is its line (HOT list) or its first caption: a new band
            // starts wherever the offset from the body restarts.
            const int top =
                layout.bodyY + ((item.rect.y() - layout.bodyY) / layout.detail.h) * layout.detail.h;
            if (top != bandY) {
                out.emplace_back();
                bandY = top;
            }
            if (item.kind == print::ItemKind::Field) out.back() << item.text;
        }
    }
    return out;
}

// The header's texts of a page.
QStringList headerTexts(const print::ReportDocument& doc, int page) {
    QStringList out;
    for (const print::PageItem& item : doc.page(page).items)
        if (item.rect.y() < doc.layout().bodyY && item.kind != print::ItemKind::Line)
            out << item.text;
    return out;
}

QString pdfText(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    if (!p.waitForFinished(30000)) return {};
    // The typewriter face that stands in for Courier joins "fi".
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB01), QStringLiteral("fi"));
}

// Rows of `image` (pixels) between `top` and `bottom` in the columns `left`..`right`
// that hold any ink.
int inkedRows(const QImage& image, int left, int right, int top, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = left; x < right && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                ++rows;
                break;
            }
    return rows;
}

}  // namespace

class PrintRecordTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    std::unique_ptr<QPrinter> printer;

    print::PrinterSource printerSource() {
        return [this] { return printer.get(); };
    }
    ReportDate theDate() const {
        return [] { return kTheDate; };
    }
    ui::Procedure recordReport() { return printRecord(f->env, printerSource(), theDate()); }
    ui::Procedure hotReport() { return printHOTList(f->env, printerSource(), theDate()); }

    // The run of a report on thread `t` (its progress window follows the caller's window).
    patterns::ReportRun* runOn(int t) {
        ui::LogicalThread* th = f->threads.thread(t);
        if (!th || th->windows().size() < 2) return nullptr;
        return th->windows()[1]->findChild<patterns::ReportRun*>();
    }
    print::ReportPreview* previewOn(int t) {
        ui::LogicalThread* th = f->threads.thread(t);
        return th ? qobject_cast<print::ReportPreview*>(th->activeWindow()) : nullptr;
    }
    void closePreview(int t) {
        QTest::mouseClick(previewOn(t)->findChild<QPushButton*>("?PREVIEW:CLOSE"), Qt::LeftButton);
    }

private slots:
    void init() {
        f = std::make_unique<ContactFixture>();
        printer = pdfPrinter(f->dir.filePath("printed.pdf"));
    }
    void cleanup() {
        f.reset();
        printer.reset();
    }

    // The browse, sorted by company, loads the highlighted contact (without its memos) and
    // calls the report on its own thread: one page with every field of that contact and
    // its remarks, whatever the browse's order.
    void recordPrintsTheHighlightedContactFromTheBrowse() {
        using namespace data::con;
        addRows(*f, {
                        {3, {{COMPANY, "Alpha"}, {CONTACT, "Carl Cole"}}},
                        {7,
                         {{SID, "S-7"},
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
                          {USER6, "u6"},
                          {LEADCAT, "HOT"},
                          {REMARKS, numberedWords(700)}}},
                        {12, {{COMPANY, "Beta"}, {CONTACT, "Dora Dunn"}}},
                    });
        f->procedures["PrintRecord"] = recordReport();
        int t = 0;
        ui::Window* w = f->start(contacts::brwCust(f->env), &t);
        QVERIFY(w);
        QVERIFY(selectTab(w, "Company"));
        QVERIFY(highlight(w, 7));
        QCOMPARE(shownPids(w).back(), std::int64_t(7));  // "Lee & Co" sorts last
        QTest::mouseClick(button(w, "?BUTTON6"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(previewOn(t) != nullptr, 10000);

        patterns::ReportRun* run = runOn(t);
        QVERIFY(run);
        const print::ReportDocument& doc = run->document();
        QCOMPARE(size_t(doc.pageCount()), size_t(1));
        QCOMPARE(headerTexts(doc, 0), (QStringList{"Contact Report", "All Data ", "04/21/2024"}));
        const auto bands = details(doc);
        QCOMPARE(bands.size(), size_t(1));
        QStringList fields = bands[0];
        const QString remarks = fields.takeLast();
        QCOMPARE(fields, (QStringList{"7",
                                      "S-7",
                                      "Ann Lee",
                                      "Lee & Co",
                                      "2175550100",
                                      "12",
                                      "1 Main St",
                                      "2175550101",
                                      "34",
                                      "Suite 2",
                                      "2175550102",
                                      "56",
                                      "Springfield",
                                      "IL",
                                      "62701",
                                      "ann@lee.example",
                                      "ABCDEFGHIJKLMNO",
                                      "u4",
                                      "u2",
                                      "u5",
                                      "u3",
                                      "u6"}));
        QCOMPARE(remarks.toStdString(),
                 numberedWords(700));       // the memo, read although the list holds none
        QCOMPARE(run->percentShown(), 50);  // lowest equals highest
        QCOMPARE(previewOn(t)->view()->mode(), print::PageView::Mode::SinglePage);
        QVERIFY(!previewOn(t)->view()->fitsPage());
        QCOMPARE(previewOn(t)->view()->zoomFactor(), 1.0);
        QCOMPARE(f->errors.procedure(), std::string("PrintRecord"));

        // The page as printed: captions and values.
        const QString pdf = f->dir.filePath("record.pdf");
        QVERIFY(print::writePdf(pdf, doc));
        const QString text = pdfText(pdf);
        for (const char* s :
             {"Contact Report", "All Data", "04/21/2024", "Primary ID", "Secondary ID", "Voice1",
              "Voice2", "Fax", "email", "User Field 1", "User Field 6", "Lee & Co", "w001"})
            QVERIFY2(text.contains(s), s);
        QVERIFY(!text.contains("ABCDEFGHIJKLMNOP"));

        // The remarks fill their box and stop at its bottom edge (96 dpi: 0.096 px a unit).
        const QImage page = print::pageImage(doc, 0, 96);
        const int left = int((990 + 10 + 302) * 0.096),
                  right = int((990 + 10 + 302 + 5604) * 0.096);
        const int boxBottom = int((792 + 10 + 2031 + 6573) * 0.096);
        QVERIFY(inkedRows(page, left, right, boxBottom - 40, boxBottom) > 10);
        QCOMPARE(inkedRows(page, left, right, boxBottom + 1, page.height()), 0);
        QVERIFY(QDir().mkpath(QStringLiteral(VX_GALLERY_DIR)));
        QVERIFY(page.save(QStringLiteral(VX_GALLERY_DIR "/PrintRecordPage.png")));

        // Leaving the preview prints nothing; the browse takes input again.
        closePreview(t);
        QTRY_COMPARE(f->top(t), w);
        QVERIFY(!QFile::exists(printer->outputFileName()));
        QVERIFY(f->sink.messages().empty());
    }

    // An empty selection: the "No Records" notice, no preview, Contacts closed.
    // The number is taken when the report is called: a HOT list or a list report running
    // in another window loads other contacts into the shared buffer before the run's
    // first tick, and the sheet is still the one of the contact the caller loaded.
    void recordIsForTheContactInTheBufferWhenCalled() {
        using namespace data::con;
        addRows(*f, {{7, {{CONTACT, "Ann Lee"}}}, {9, {{CONTACT, "Bob Roe"}}}});
        f->files->contacts().buffer.setNumber(PID, 7);
        Caller c;
        c.run(*f, recordReport());
        f->files->contacts().buffer.setNumber(PID, 9);
        QTRY_VERIFY_WITH_TIMEOUT(previewOn(c.threadId) != nullptr, 10000);
        patterns::ReportRun* run = runOn(c.threadId);
        QVERIFY(run);
        const auto bands = details(run->document());
        QCOMPARE(bands.size(), size_t(1));
        QCOMPARE(bands[0].value(0), QString("7"));
        QCOMPARE(bands[0].value(2), QString("Ann Lee"));
        closePreview(c.threadId);
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCompleted);
    }

    void emptySelectionShowsNoRecords_data() {
        QTest::addColumn<bool>("hotList");
        QTest::addColumn<qint64>("bufferPid");
        QTest::addColumn<QStringList>("categories");
        // Contacts 0, 1, 2, ... with these lead categories.
        QTest::newRow("PrintRecord: PID 0, which con:KeyPID leaves out")
            << false << qint64(0) << QStringList{"HOT", "HOT"};
        QTest::newRow("PrintRecord: PID no contact has")
            << false << qint64(99) << QStringList{"HOT", "HOT"};
        QTest::newRow("PrintHOTList: categories HOT only in other case")
            << true << qint64(1) << QStringList{"Hot", "hot", "HOTTER", "", "Warm"};
        QTest::newRow("PrintHOTList: empty file") << true << qint64(0) << QStringList{};
    }
    void emptySelectionShowsNoRecords() {
        QFETCH(bool, hotList);
        QFETCH(qint64, bufferPid);
        QFETCH(QStringList, categories);
        std::vector<Row> rows;
        for (int i = 0; i < categories.size(); ++i)
            rows.push_back({i, {{data::con::LEADCAT, categories[i].toStdString()}}});
        addRows(*f, rows);
        f->files->contacts().buffer.clear();
        f->files->contacts().buffer.setNumber(data::con::PID, bufferPid);
        Caller c;
        c.run(*f, hotList ? hotReport() : recordReport());
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCancelled);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("No Records"));
        QCOMPARE(f->sink.messages()[0].text,
                 std::string("There are no records available to process."));
        QCOMPARE(f->threads.thread(c.threadId)->windows().size(), size_t(1));  // only the caller
        QCOMPARE(f->files->contacts().fm.users(), 0);
        QCOMPARE(f->errors.procedure(), std::string());
    }

    // Only "HOT" with its case, in the order con:KeyLeadCat keeps equal values (as added);
    // each block shows the phone and SSN through their patterns and one line of remarks.
    void hotListPrintsHotContactsInKeyOrder() {
        using namespace data::con;
        const std::string longRemarks = "First line of remarks " + numberedWords(60);
        addRows(*f, {
                        {30,
                         {{LEADCAT, "HOT"},
                          {TP1, "2175550100"},
                          {COMPANY, "Lee & Co"},
                          {CONTACT, "Ann Lee"},
                          {AD1, "1 Main St"},
                          {PRISSN, "123456789"},
                          {CITY, "Springfield"},
                          {STATE, "IL"},
                          {REMARKS, longRemarks}}},
                        {10, {{LEADCAT, "Hot"}, {CONTACT, "Mixed case"}}},
                        {20, {{LEADCAT, "HOT"}, {CONTACT, "No phone"}}},
                        {5, {{LEADCAT, "hot"}, {CONTACT, "Lower case"}}},
                        {40, {{LEADCAT, "Warm"}, {CONTACT, "Warm one"}}},
                        {15, {{LEADCAT, "HOT"}, {CONTACT, "Odd phone"}, {TP1, "555-1234"}}},
                        {0, {{LEADCAT, "HOT"}, {CONTACT, "Unnumbered"}}},
                    });
        // The browse's buffer holds a contact that is not HOT: it plays no part.
        f->files->contacts().buffer.setNumber(data::con::PID, 40);
        Caller c;
        c.run(*f, hotReport());
        QTRY_VERIFY_WITH_TIMEOUT(previewOn(c.threadId) != nullptr, 10000);
        patterns::ReportRun* run = runOn(c.threadId);
        QVERIFY(run);
        const print::ReportDocument& doc = run->document();
        QCOMPARE(size_t(doc.pageCount()), size_t(1));
        QCOMPARE(headerTexts(doc, 0), (QStringList{"Hot List", "04/21/2024"}));
        const auto bands = details(doc);
        // TP1, COMPANY, CONTACT, AD1, PRISSN, CITY, STATE, REMARKS.
        QCOMPARE(bands.size(), size_t(4));
        QCOMPARE(bands[0],
                 (QStringList{"(217) 555-0100", "Lee & Co", "Ann Lee", "1 Main St", "123-45-6789",
                              "Springfield", "IL", QString::fromStdString(longRemarks)}));
        QCOMPARE(bands[1], (QStringList{"", "", "No phone", "", "", "", "", ""}));
        QCOMPARE(bands[2][0], QString("555-1234"));  // does not fit the pattern: as it stands
        QCOMPARE(bands[2][2], QString("Odd phone"));
        QCOMPARE(bands[3][2], QString("Unnumbered"));
        QCOMPARE(run->percentShown(), 4);  // one per record against 100
        QCOMPARE(previewOn(c.threadId)->view()->zoomFactor(), 1.0);

        const QString pdf = f->dir.filePath("hot.pdf");
        QVERIFY(print::writePdf(pdf, doc));
        const QString text = pdfText(pdf);
        for (const char* s : {"Hot List", "Phone Num:", "SSN:", "(217) 555-0100", "123-45-6789",
                              "Springfield", "First line"})
            QVERIFY2(text.contains(s), s);
        for (const char* s : {"Mixed case", "Lower case", "Warm one"})
            QVERIFY2(!text.contains(s), s);

        // The remarks box shows one line: nothing of a second line peeks out at its bottom.
        // At print resolution (600 dpi: 0.6 px a unit), where lines sit closest; the first
        // line has no descenders, so the lowest quarter of the box stays blank.
        const QImage fine = print::pageImage(doc, 0, 600);
        const int left = int((521 + 83) * 0.6), right = int((521 + 83 + 6792) * 0.6);
        const int boxTop = int((802 + 802) * 0.6), boxBottom = int((802 + 802 + 219) * 0.6);
        const int lowQuarter = boxBottom - (boxBottom - boxTop) / 4;
        QVERIFY(inkedRows(fine, left, right, boxTop, lowQuarter) > 20);
        QCOMPARE(inkedRows(fine, left, right, lowQuarter, boxBottom), 0);
        const QImage page = print::pageImage(doc, 0, 96);
        QVERIFY(QDir().mkpath(QStringLiteral(VX_GALLERY_DIR)));
        QVERIFY(page.save(QStringLiteral(VX_GALLERY_DIR "/PrintHOTListPage.png")));
        QVERIFY(!ui::writeGalleryImage(previewOn(c.threadId), QStringLiteral(VX_GALLERY_DIR),
                                       "PrintHOTListPreview")
                     .isEmpty());

        closePreview(c.threadId);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }

    // Past an assumed 100 records the thermometer stays full; six blocks go to a page.
    void hotListPastAHundredStaysAtAHundred() {
        std::vector<Row> rows;
        for (int i = 1; i <= 130; ++i)
            rows.push_back({i,
                            {{data::con::LEADCAT, i % 10 == 0 ? "Warm" : "HOT"},
                             {data::con::CONTACT, "Contact " + std::to_string(i)}}});
        addRows(*f, rows);
        Caller c;
        c.run(*f, hotReport());
        QTRY_VERIFY_WITH_TIMEOUT(runOn(c.threadId) != nullptr, 10000);
        auto* progress = qobject_cast<ui::Window*>(f->threads.thread(c.threadId)->windows()[1]);
        QProgressBar* bar = print::thermometerOf(progress);
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(previewOn(c.threadId) != nullptr, 20000);
        patterns::ReportRun* run = runOn(c.threadId);
        QCOMPARE(run->taken(), std::int64_t(117));
        QCOMPARE(run->percentShown(), 100);
        QCOMPARE(bar->value(), 100);
        QCOMPARE(size_t(run->document().pageCount()), size_t(20));  // 117 blocks, 6 a page
        for (int p = 0; p < run->document().pageCount(); ++p)
            QCOMPARE(headerTexts(run->document(), p), (QStringList{"Hot List", "04/21/2024"}));
        closePreview(c.threadId);
        QTRY_VERIFY(c.returned);
    }
};

VX_QT_TEST(PrintRecordTest);
#include "contact_sheet_report_test.moc"
