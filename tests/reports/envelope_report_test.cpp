// The envelope and the address blocks through their real windows: the envelope called
// from the Customers browse goes straight to the printer (a PDF file whose words are
// read back with their positions); the address blocks go through the preview.
#include "reports/envelope_report.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "contacts/customer_browse.h"
#include "contacts/customer_browse_fixture.h"
#include "patterns/report_run.h"
#include "platform/print/report_preview.h"
#include "platform/print/report_renderer.h"
#include "platform/ui/gallery.h"
#include "report_test_support.h"
#include "reports/address_block_report.h"
#include "support/file_dialog_keys.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::reports;
using namespace vx::reports::test;
using vx::contacts::test::ContactFixture;

namespace {

Row addressed(std::int64_t pid, const std::string& company, const std::string& ad2 = "Suite9") {
    using namespace data::con;
    const std::string n = std::to_string(pid);
    return {pid,
            {{CONTACT, "Name" + n},
             {COMPANY, company},
             {AD1, "Street" + n},
             {AD2, ad2},
             {CITY, "City" + n},
             {STATE, "S" + n.substr(0, 1)},
             {ZIP, "Zip" + n}}};
}

// A printed word and where it stands, in points from the paper's top left corner.
struct Word {
    QString text;
    double x, y;
};
struct PdfWords {
    QSizeF pageSize;  // of the first page
    int pages = 0;
    std::vector<Word> words;
    const Word* find(const QString& text) const {
        for (const Word& w : words)
            if (w.text == text) return &w;
        return nullptr;
    }
};

PdfWords pdfWords(const QString& path) {
    PdfWords out;
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    if (!p.waitForFinished(30000)) return out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression page(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
    for (auto it = page.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (out.pages++ == 0)
            out.pageSize = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// Thousandths of an inch in points.
double pt(int thousandths) { return thousandths * 72.0 / 1000.0; }

// One address block of a page: its return-address lines and its fields, by position in
// the layout (the three texts first, then the fields in layout order).
struct Block {
    QPoint origin;  // the band's top left corner on the paper
    QStringList returnAddress;
    QStringList fields;                // CONTACT, COMPANY, AD1, AD2, CITY, STATE, ZIP
    std::vector<QPoint> fieldOffsets;  // from the band's corner
};

std::vector<std::vector<Block>> blocksByPage(const print::ReportDocument& doc) {
    std::vector<std::vector<Block>> out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const print::Page page = doc.page(p);
        out.emplace_back();
        const auto& items = page.items;
        for (size_t i = 0; i + 10 <= items.size(); i += 10) {
            Block b;
            b.origin = items[i].rect.topLeft() - QPoint(63, 73);
            for (size_t k = i; k < i + 3; ++k) b.returnAddress << items[k].text;
            for (size_t k = i + 3; k < i + 10; ++k) {
                b.fields << items[k].text;
                b.fieldOffsets.push_back(items[k].rect.topLeft() - b.origin);
            }
            out.back().push_back(b);
        }
    }
    return out;
}

}  // namespace

class PrintEnvelopeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    std::unique_ptr<QPrinter> printer;
    QString printed;

    print::PrinterSource printerSource() {
        return [this] { return printer.get(); };
    }
    ui::LogicalThread* thread(const Caller& c) { return f->threads.thread(c.threadId); }
    patterns::ReportRun* runOf(const Caller& c) {
        ui::LogicalThread* t = thread(c);
        if (!t || t->windows().size() < 2) return nullptr;
        return t->windows()[1]->findChild<patterns::ReportRun*>();
    }
    print::ReportPreview* previewOf(const Caller& c) {
        ui::LogicalThread* t = thread(c);
        return t ? qobject_cast<print::ReportPreview*>(t->activeWindow()) : nullptr;
    }
    void expectNoRecords(const Caller& c) {
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCancelled);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("No Records"));
        QCOMPARE(f->sink.messages()[0].text,
                 std::string("There are no records available to process."));
        QCOMPARE(thread(c)->windows().size(), size_t(1));  // no preview
        QVERIFY(!QFile::exists(printed));
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }

private slots:
    void init() {
        f = std::make_unique<ContactFixture>();
        printed = f->dir.filePath("printed.pdf");
        printer = pdfPrinter(printed);
    }
    void cleanup() {
        f.reset();
        printer.reset();
    }

    void browsePrintsTheHighlightedContactsEnvelope_data() {
        QTest::addColumn<QString>("company");
        QTest::newRow("with company") << "Acme";
        QTest::newRow("without company") << "";
    }
    void browsePrintsTheHighlightedContactsEnvelope() {
        QFETCH(QString, company);
        addRows(*f, {addressed(5, "Other"), addressed(7, company.toStdString()),
                     addressed(9, "Third")});
        f->procedures[kPrintEnvelopeName] = printEnvelope(f->env, printerSource());
        int t = 0;
        ui::Window* w = f->start(contacts::brwCust(f->env), &t);
        QVERIFY(w);
        QVERIFY(contacts::test::highlight(w, 7));
        contacts::test::button(w, "?BUTTON11")->click();  // hidden as delivered, but wired
        // The printer's output is a file: the envelope asks for it, proposing its own name.
        QString proposed;
        QVERIFY(vx::test::typeIntoFileDialog(printed, &proposed));
        QCOMPARE(proposed, QString("Envelope 7.pdf"));
        // The browse waits for the envelope; no preview ever opens.
        QTRY_VERIFY_WITH_TIMEOUT(f->threads.thread(t)->windows().size() == 1, 10000);
        QCOMPARE(f->top(t), w);
        QVERIFY(f->sink.messages().empty());
        QVERIFY(QFile::exists(printed));

        const PdfWords pdf = pdfWords(printed);
        QCOMPARE(pdf.pages, 1);
        // A No. 10 envelope, landscape: 9 1/2 x 4 1/8 inches.
        QVERIFY(qAbs(pdf.pageSize.width() - 684) < 1 && qAbs(pdf.pageSize.height() - 297) < 1);
        struct Expected {
            const char* word;
            int x, y;  // the field's corner on the band
        };
        std::vector<Expected> expected = {
            {"Name7", 1188, 2271}, {"Street7", 1188, 2583}, {"City7", 1188, 2906},
            {"S7", 3823, 2906},    {"Zip7", 4260, 2906},
        };
        if (!company.isEmpty()) expected.push_back({"Acme", 1188, 1958});
        for (const Expected& e : expected) {
            const Word* word = pdf.find(e.word);
            QVERIFY2(word, e.word);
            QVERIFY2(qAbs(word->x - pt(2010 + e.x)) < 4, e.word);
            QVERIFY2(qAbs(word->y - pt(e.y)) < 6, e.word);  // lines stand 22 points apart
        }
        // Nothing else: no second address line, no other contact, no blank company text.
        QCOMPARE(int(pdf.words.size()), int(expected.size()));
        for (const Word& word : pdf.words) QVERIFY2(word.y > pt(1958) - 6, qPrintable(word.text));

        if (!company.isEmpty()) {
            QVERIFY(QDir().mkpath(QStringLiteral(VX_GALLERY_DIR)));
            QProcess ppm;
            ppm.start("pdftoppm", {"-png", "-r", "96", "-singlefile", printed,
                                   QStringLiteral(VX_GALLERY_DIR "/PrintEnvelopePage")});
            QVERIFY(ppm.waitForFinished(30000));
            QVERIFY(QFile::exists(QStringLiteral(VX_GALLERY_DIR "/PrintEnvelopePage.png")));
        }
    }

    void envelopeIsForTheContactInTheBufferWhenCalled() {
        addRows(*f, {addressed(7, "Acme"), addressed(9, "Third")});
        f->files->contacts().buffer.setNumber(data::con::PID, 7);
        Caller c;
        c.run(*f, printEnvelope(f->env, printerSource()));
        // Another window reloads the shared buffer before the run has read anything.
        f->files->contacts().buffer.setNumber(data::con::PID, 9);
        QVERIFY(vx::test::typeIntoFileDialog(printed));
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCompleted);
        QCOMPARE(thread(c)->response(), ui::RespCompleted);
        QCOMPARE(thread(c)->windows().size(), size_t(1));
        const PdfWords pdf = pdfWords(printed);
        QCOMPARE(pdf.pages, 1);
        QVERIFY(pdf.find("Name7"));
        QVERIFY(!pdf.find("Name9"));
        QCOMPARE(f->errors.procedure(), std::string());
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }

    // An envelope printed straight to the printer is done only once it is printed: with
    // no printer to take it, the report says so and answers as cancelled.
    void envelopeWithoutAPrinterIsNotReportedPrinted() {
        addRows(*f, {addressed(7, "Acme")});
        f->files->contacts().buffer.setNumber(data::con::PID, 7);
        Caller c;
        c.run(*f, printEnvelope(f->env, [] { return static_cast<QPrinter*>(nullptr); }));
        QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
        QCOMPARE(c.response, ui::RespCancelled);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Print Error"));
    }

    // A printer that still names a file (as Print Setup once kept one) is never written
    // into: each envelope goes to the file chosen for it. Giving the dialog up, or
    // refusing to replace a file there, prints nothing and tells nothing; Yes replaces it.
    void anEnvelopeToAFileGoesWhereItsOwnDialogSays() {
        addRows(*f, {addressed(7, "Acme")});
        const QString setUp = f->dir.filePath("setup.pdf");
        printer = pdfPrinter(setUp);
        const QString chosen = f->dir.filePath("mine.pdf");
        struct Step {
            const char* what;
            bool type;  // the file typed and Enter, else Escape
            runtime::Answer replace;
            ui::Response response;
            bool written;
        };
        const Step steps[] = {
            {"escaped", false, runtime::Answer::No, ui::RespCancelled, false},
            {"new file", true, runtime::Answer::No, ui::RespCompleted, true},
            {"replace refused", true, runtime::Answer::No, ui::RespCancelled, false},
            {"replaced", true, runtime::Answer::Yes, ui::RespCompleted, true},
        };
        for (const Step& step : steps) {
            f->sink.clear();
            f->sink.script({step.replace});
            const bool existed = QFile::exists(chosen);
            if (existed) QVERIFY(QFile::resize(chosen, 0));
            f->files->contacts().buffer.setNumber(data::con::PID, 7);
            Caller c;
            c.run(*f, printEnvelope(f->env, printerSource()));
            QVERIFY2(
                step.type ? vx::test::typeIntoFileDialog(chosen) : vx::test::escapeFileDialog(),
                step.what);
            QTRY_VERIFY_WITH_TIMEOUT(c.returned, 10000);
            QVERIFY2(c.response == step.response, step.what);
            QVERIFY2(f->sink.messages().size() == size_t(existed && step.type ? 1 : 0), step.what);
            if (existed && step.type)
                QCOMPARE(f->sink.messages()[0].title, std::string("Replace File"));
            QVERIFY2((QFileInfo(chosen).size() > 0) == step.written, step.what);
            if (step.written) QVERIFY(pdfWords(chosen).find("Name7"));
            QVERIFY2(!QFile::exists(setUp), step.what);
            QCOMPARE(printer->outputFileName(), setUp);
        }
    }

    void envelopeWithoutSuchContactShowsNoRecords_data() {
        QTest::addColumn<int>("inBuffer");
        QTest::addColumn<bool>("emptyFile");
        QTest::newRow("pid 0 (not in con:KeyPID)") << 0 << false;
        QTest::newRow("number nobody has") << 42 << false;
        QTest::newRow("empty Contacts file") << 5 << true;
    }
    void envelopeWithoutSuchContactShowsNoRecords() {
        QFETCH(int, inBuffer);
        QFETCH(bool, emptyFile);
        if (!emptyFile) addRows(*f, {addressed(0, "Zero"), addressed(5, "Five")});
        f->files->contacts().buffer.setNumber(data::con::PID, inBuffer);
        Caller c;
        c.run(*f, printEnvelope(f->env, printerSource()));
        expectNoRecords(c);
    }

    void addressBlocksFourToALandscapePage() {
        // Added out of order; pid 0 is not listed by con:KeyPID; contact 3 has no
        // second address line.
        addRows(*f, {addressed(4, "D"), addressed(2, "B"), addressed(0, "Zero"), addressed(5, "E"),
                     addressed(3, "C", ""), addressed(1, "A")});
        Caller c;
        c.run(*f, prnCust(f->env, printerSource()));
        QTRY_VERIFY_WITH_TIMEOUT(previewOf(c) != nullptr, 10000);
        patterns::ReportRun* run = runOf(c);
        QVERIFY(run);
        QCOMPARE(f->errors.procedure(), std::string(kPrnCustName));
        QCOMPARE(run->percentShown(), 100);

        const auto pages = blocksByPage(run->document());
        QCOMPARE(pages.size(), size_t(2));
        QCOMPARE(pages[0].size(), size_t(4));
        QCOMPARE(pages[1].size(), size_t(1));
        // Across, then down, from the body's corner at (10, 10).
        const std::vector<QPoint> origins = {{10, 10}, {5479, 10}, {10, 4250}, {5479, 4250}};
        QStringList names;
        for (size_t p = 0; p < pages.size(); ++p)
            for (size_t i = 0; i < pages[p].size(); ++i) {
                const Block& b = pages[p][i];
                QCOMPARE(b.origin, origins[i]);
                QCOMPARE(b.returnAddress, returnAddressLines());
                names << b.fields[0];
            }
        QCOMPARE(names, (QStringList{"Name1", "Name2", "Name3", "Name4", "Name5"}));

        const Block& full = pages[0][1];
        QCOMPARE(full.fields,
                 (QStringList{"Name2", "B", "Street2", "Suite9", "City2", "S2", "Zip2"}));
        // An empty second address line stays a blank line: the city line keeps its place.
        const Block& noAd2 = pages[0][2];
        QCOMPARE(noAd2.fields, (QStringList{"Name3", "C", "Street3", "", "City3", "S3", "Zip3"}));
        QCOMPARE(noAd2.fieldOffsets, full.fieldOffsets);
        QCOMPARE(noAd2.fieldOffsets[2], QPoint(1969, 2417));
        QCOMPARE(noAd2.fieldOffsets[4], QPoint(1969, 2958));

        // The preview opens at 100 %.
        print::PageView* view = previewOf(c)->view();
        QCOMPARE(view->mode(), print::PageView::Mode::SinglePage);
        QVERIFY(!view->fitsPage());
        QCOMPARE(view->zoomFactor(), 1.0);

        // Landscape Letter, the return address on the paper.
        const QString pdf = f->dir.filePath("blocks.pdf");
        QVERIFY(print::writePdf(pdf, run->document()));
        const PdfWords words = pdfWords(pdf);
        QCOMPARE(words.pages, 2);
        QVERIFY(qAbs(words.pageSize.width() - 792) < 1 && qAbs(words.pageSize.height() - 612) < 1);
        const QString street = returnAddressLines()[1].section(' ', 0, 0);
        const Word* ret = words.find(street);
        QVERIFY(ret);
        QVERIFY(qAbs(ret->x - pt(10 + 63)) < 4 && qAbs(ret->y - pt(10 + 271)) < 5);

        QVERIFY(QDir().mkpath(QStringLiteral(VX_GALLERY_DIR)));
        QVERIFY(print::pageImage(run->document(), 0, 96)
                    .save(QStringLiteral(VX_GALLERY_DIR "/PrnCustPage.png")));

        // Printing from the preview sends both pages to the printer.
        QVERIFY(previewOf(c)->print());
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QCOMPARE(pdfWords(printed).pages, 2);
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }

    void addressBlocksOfAnEmptyFileShowNoRecords() {
        Caller c;
        c.run(*f, prnCust(f->env, printerSource()));
        expectNoRecords(c);
    }
};

VX_QT_TEST(PrintEnvelopeTest);
#include "envelope_report_test.moc"
