// Where the report windows open inside the real frame and its window host: the progress
// window and the lead import as ordinary windows centred on the screen, never child
// windows of the frame (the import still without a close box); the preview inside the
// frame, large enough to show a whole page.
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <memory>

#include "app/main_frame.h"
#include "contacts/customer_browse_fixture.h"
#include "platform/print/report_preview.h"
#include "platform/ui/window_host.h"
#include "report_test_support.h"
#include "reports/contact_list_reports.h"
#include "support/qt_test_registry.h"
#include "transfer/lead_import.h"

using namespace vx;
using namespace vx::reports;
using namespace vx::reports::test;

namespace {

// The real frame over a context of fakes, opened; the procedures use the fixture's files.
struct FrameHarness {
    FrameHarness() {
        ctx.services.clock = &clock;
        ctx.services.programs = &programs;
        ctx.services.sink = &sink;
        ctx.services.dataDirectory = dir.path().toStdString();
        ctx.errors.setSink(&sink);
        frame = std::make_unique<app::Frame>(ctx);
        frame->resize(1000, 760);
        frame->open();
    }
    ~FrameHarness() {
        frame->close();
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    runtime::FixedClock clock{738000, 1};
    runtime::RecordingProgramRunner programs;
    runtime::ScriptedSink sink;
    app::AppContext ctx;
    std::unique_ptr<app::Frame> frame;
};

bool isChildOfTheFrame(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(p)) return true;
    return false;
}

// Within a few pixels of the centre of the screen's free area.
bool centredOnScreen(const QWidget* w) {
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint centre = w->frameGeometry().center();
    return std::abs(centre.x() - screen.x()) <= 4 && std::abs(centre.y() - screen.y()) <= 4;
}

}  // namespace

class ReportWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void progressWindowStandsBesideTheFrameAndThePreviewFitsInIt() {
        ContactFixture f;
        std::vector<Row> rows;
        for (int i = 1; i <= 400; ++i) rows.push_back({i, {{data::con::CONTACT, "C"}}});
        addRows(f, rows);
        FrameHarness h;
        QPrinter* printer = &h.frame->printer();
        const int t = h.frame->threads().start(
            printContacts(f.env, ContactOrder::ByPID, [printer] { return printer; }));

        ui::LogicalThread* thread = h.frame->threads().thread(t);
        QVERIFY(thread);
        QWidget* progress = thread->activeWindow();
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QString("Progress..."));
        QVERIFY(progress->isWindow());
        QVERIFY(progress->isVisible());
        QVERIFY(!isChildOfTheFrame(progress));
        QCOMPARE(h.frame->mdiArea()->subWindowList().size(), 0);
        QVERIFY(centredOnScreen(progress));

        print::ReportPreview* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = qobject_cast<print::ReportPreview*>(
                                      h.frame->threads().thread(t)->activeWindow())) != nullptr,
                                 20000);
        // Inside the frame, within its child area, a whole tiled page in view and drawn.
        QMdiArea* area = h.frame->mdiArea();
        QCOMPARE(area->subWindowList().size(), 1);
        QMdiSubWindow* sub = area->subWindowList().front();
        QCOMPARE(sub->widget(), preview);
        QVERIFY(area->viewport()->rect().contains(sub->geometry()));
        print::PageView* view = preview->view();
        QCOMPARE(view->mode(), print::PageView::Mode::Tile);
        QVERIFY(view->pageSize().height() <= view->viewport()->height());
        QVERIFY(view->pageSize().width() <= view->viewport()->width());
        // Not at its least: the page takes most of the frame's height.
        QVERIFY(view->pageSize().height() > area->viewport()->height() / 2);
        QTRY_VERIFY(view->timesDrawn(0) > 0);
        QCOMPARE(view->timesDrawn(view->pageCount() - 1), 0);
        preview->close();
        QTRY_VERIFY(h.frame->threads().thread(t) == nullptr);
    }

    void leadImportOpensCentredWithoutACloseBox() {
        ContactFixture f;
        FrameHarness h;
        const int t = h.frame->threads().start(transfer::importLeads(f.env));
        ui::LogicalThread* thread = h.frame->threads().thread(t);
        QVERIFY(thread);
        QWidget* w = thread->activeWindow();
        QVERIFY(w);
        QVERIFY(w->isWindow());
        QVERIFY(!isChildOfTheFrame(w));
        QCOMPARE(h.frame->mdiArea()->subWindowList().size(), 0);
        QTRY_VERIFY(w->isVisible());
        QVERIFY(centredOnScreen(w));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowSystemMenuHint));
        delete w;
        QTRY_VERIFY(h.frame->threads().thread(t) == nullptr);
    }
};

VX_QT_TEST(ReportWindowsTest);
#include "report_windows_test.moc"
