// The print preview against the printer: pages drawn only when they come into view,
// the same lines of a wrapped box on the screen as on paper (nothing of what the box
// cuts off in the PDF), and a print that fails told with the preview left open.
#include "platform/print/report_preview.h"

#include <QPaintEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <map>
#include <memory>

#include "contacts/customer_browse_fixture.h"
#include "patterns/report_run.h"
#include "platform/print/report_renderer.h"
#include "report_test_support.h"
#include "reports/contact_list_reports.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::reports;
using namespace vx::reports::test;

namespace {

// A paint device that keeps the text drawn on it, where it was drawn, in device pixels.
class TextRecorder : public QPaintDevice {
public:
    struct Drawn {
        QString text;
        QPointF at;
    };
    explicit TextRecorder(int dpi) : m_dpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Drawn>& drawn() const { return m_engine.drawn; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
                return 12 * m_dpi;
            case PdmHeight:
                return 12 * m_dpi;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return m_dpi;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(m);
        }
    }

private:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& s) override {
            if (s.state() & QPaintEngine::DirtyTransform) transform = s.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            drawn.push_back({item.text(), transform.map(p)});
        }
        Type type() const override { return QPaintEngine::User; }
        QTransform transform;
        std::vector<Drawn> drawn;
    };
    int m_dpi;
    mutable Engine m_engine;
};

// The words of a PDF with their top edge in points, in reading order.
struct Word {
    QString text;
    double y;
};
std::vector<Word> pdfWords(const QString& path) {
    std::vector<Word> out;
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    if (!p.waitForFinished(30000)) return out;
    static const QRegularExpression word(
        R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re");
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(2), m.captured(1).toDouble()});
    }
    return out;
}

// Words grouped into lines by their top edge, each line its words joined by blanks.
QStringList linesOf(const std::vector<Word>& words, double tolerance) {
    QStringList lines;
    double lastY = -1e9;
    for (const Word& w : words) {
        if (std::abs(w.y - lastY) > tolerance)
            lines << w.text;
        else
            lines.back() += ' ' + w.text;
        lastY = w.y;
    }
    return lines;
}

// Words of many widths, numbered so that a line tells where it broke: "ill1 WAVE2 ...".
QStringList wordsOf(int n) {
    static const char* stems[] = {"ill", "WAVE", "minimum", "if", "Mowbray", "tit", "QUAY"};
    QStringList words;
    for (int i = 1; i <= n; ++i) words << QString::fromLatin1(stems[i % 7]) + QString::number(i);
    return words;
}

// A page with one wrapped remarks box, 3 in wide and 1 in high, far more text than fits.
constexpr char kLong[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
print::ReportLayout remarksLayout() {
    print::ReportLayout l;
    l.paper = QPageSize(QPageSize::Letter);
    l.bodyX = 1000, l.bodyY = 1000, l.bodyW = 6000, l.bodyH = 8000;
    print::ReportItem box =
        print::fieldItem("CON:REMARKS", "", 0, 0, 3000, 1000, print::ReportFont{"Arial", 10, 400});
    box.wrap = true;
    box.transparent = false;
    // Below it a one-line field 1 in wide for a text far wider.
    print::ReportItem field = print::fieldItem("CON:COMPANY", "", 0, 1050, 1000, 170);
    l.detail = print::Band{0, 0, 6000, 1300, {box, field}};
    return l;
}

}  // namespace

class ReportPreviewTest : public QObject {
    Q_OBJECT

private slots:
    // Opening draws the page in view only; scrolling to a page draws that page, and
    // tiling draws the pages that come into view.
    void pagesAreDrawnWhenTheyComeIntoView() {
        auto doc = std::make_shared<print::ReportDocument>(contactListLayout(ContactOrder::ByPID));
        for (int i = 1; i <= 15; ++i)  // five blocks a page: three pages
            doc->printDetail([i](const std::string& name) {
                return name == "CON:PID" ? runtime::Value(i) : runtime::Value(name);
            });
        doc->endPage();
        QCOMPARE(doc->pageCount(), 3);
        print::ReportPreview preview(doc, {}, 100);
        preview.show();
        preview.resize(700, 500);  // a part of one page at 100 %
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        print::PageView* view = preview.view();
        QTRY_VERIFY(view->timesDrawn(0) > 0);
        QCOMPARE(view->pagesInView(), std::vector<int>{0});
        QCOMPARE(view->timesDrawn(1), 0);
        QCOMPARE(view->timesDrawn(2), 0);

        view->scrollToPage(2);
        QTRY_VERIFY(view->timesDrawn(2) > 0);
        QCOMPARE(view->timesDrawn(1), 0);  // jumped over, never in view

        // Tiled, the whole first page fits the view's height; scrolling back to it
        // draws it again, the middle page once it shows.
        const int before = view->timesDrawn(0);
        QTest::mouseClick(preview.findChild<QPushButton*>("?PREVIEW:TILE"), Qt::LeftButton);
        QCOMPARE(view->mode(), print::PageView::Mode::Tile);
        view->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(view->timesDrawn(0) > before);
        QVERIFY(view->pageSize().height() <= view->viewport()->height());
        view->scrollToPage(1);
        QTRY_VERIFY(view->timesDrawn(1) > 0);
    }

    // The wrapped remarks box as the preview paints it on the screen and as the printer
    // puts it in a PDF: the same lines, broken at the same words, ending at the same last
    // line; the words past it are in neither. A one-line field is cut alike too.
    void previewAndPrinterBreakAWrappedBoxAlike() {
        auto shared = std::make_shared<print::ReportDocument>(remarksLayout());
        print::ReportDocument& doc = *shared;
        const QStringList words = wordsOf(300);
        const QString remarks = words.join(' ');
        doc.printDetail([&](const std::string& name) {
            return runtime::Value(name == "CON:COMPANY" ? std::string(kLong)
                                                        : remarks.toStdString());
        });
        doc.endPage();

        QTemporaryDir dir;
        auto printer = pdfPrinter(dir.filePath("remarks.pdf"));
        QVERIFY(print::printDocument(*printer, doc));
        QStringList printed = linesOf(pdfWords(printer->outputFileName()), 2.0);
        QVERIFY(printed.size() >= 4);

        // The preview's page view, painted onto a device of screen resolution.
        QPrinter* target = printer.get();
        print::ReportPreview preview(
            shared, [target] { return target; }, 100);
        preview.resize(900, 1200);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        TextRecorder screen(preview.view()->logicalDpiY());
        preview.view()->viewport()->render(&screen);
        QStringList shown;
        for (const auto& d : screen.drawn()) shown << d.text.simplified();
        shown.removeAll(QString());

        QCOMPARE(shown, printed);
        // The one-line field is cut at its right edge after a whole character, alike on
        // both; what is cut off is not in the PDF's text.
        const QString cutField = printed.takeLast();
        QVERIFY(cutField.size() > 3 && cutField.size() < int(std::strlen(kLong)));
        QVERIFY(QString(kLong).startsWith(cutField));
        // Each line holds whole words in order; the box ends with its last whole line,
        // and the words past it are printed nowhere.
        const QStringList shownWords = printed.join(' ').split(' ');
        QVERIFY(shownWords.size() < words.size());
        QCOMPARE(shownWords, words.mid(0, shownWords.size()));
        const std::vector<Word> all = pdfWords(printer->outputFileName());
        for (const Word& w : all) QVERIFY(w.text != words[shownWords.size()]);
        bool fieldFound = false;
        for (const Word& w : all) {
            QVERIFY(!(w.text.startsWith(cutField) && w.text.size() > cutField.size()));
            fieldFound = fieldFound || w.text == cutField;
        }
        QVERIFY(fieldFound);
    }

    // A print to a folder that does not exist: the message, the preview open with its
    // pages, nothing answered as completed; printed again to a folder that exists, it
    // goes out and the preview closes.
    void aFailedPrintIsToldAndKeepsThePreviewOpen() {
        auto f = std::make_unique<ContactFixture>();
        addRows(*f, {{1, {{data::con::CONTACT, "Ann Lee"}}}, {2, {{data::con::CONTACT, "Bo"}}}});
        auto printer = pdfPrinter(f->dir.filePath("no such folder/report.pdf"));
        QPrinter* target = printer.get();
        Caller c;
        c.run(*f, printContacts(f->env, ContactOrder::ByPID, [target] { return target; }));
        print::ReportPreview* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = qobject_cast<print::ReportPreview*>(
                                      f->threads.thread(c.threadId)->activeWindow())) != nullptr,
                                 10000);
        QVERIFY(preview->print());
        QTRY_COMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Print Error"));
        QCOMPARE(f->sink.messages()[0].text, std::string("The report could not be printed."));
        QVERIFY(!preview->printing());
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->pageCount(), 1);
        QCOMPARE(f->threads.thread(c.threadId)->activeWindow(), preview);
        QVERIFY(!c.returned);

        printer->setOutputFileName(f->dir.filePath("report.pdf"));
        QVERIFY(preview->print());
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QVERIFY(QFile::exists(f->dir.filePath("report.pdf")));
        QCOMPARE(f->sink.messages().size(), size_t(1));
    }
};

VX_QT_TEST(ReportPreviewTest);
#include "report_preview_test.moc"
