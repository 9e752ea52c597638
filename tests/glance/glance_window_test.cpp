// The glance window: its charts drawn from the counts in the colour-blind palette, the
// figures beside them reached with the keyboard, a bar, a slice or a figure's row
// opening the records it counted, Refresh following another station's write, and the
// whole window printed through the report preview or saved as PDF and PNG.

#include "glance/glance_window.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <set>

#include "data/field_ids.h"
#include "patterns/procedure_env.h"
#include "platform/print/report_preview.h"
#include "platform/runtime/clock.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/file_choice.h"
#include "platform/ui/window.h"
#include "support/qt_test_registry.h"
#include "support/window_fixture.h"

using namespace vx;

namespace {

// Drives the real glance window with clicks and keys and reads the result back from its widgets. A
// test fills the fixture's files, opens the window on a logical thread, waits until the status
// says the count is finished, and only then looks at charts or tables. Lists, previews and dialogs
// open through the event loop, so the tests poll for them and ask the thread anew for its active
// window. The fixed day keeps rows such as tomorrow's in the same place in every run.
constexpr runtime::DayNumber kToday = 739000;

// Members are initialised in the order they stand, and env is given the clock and the address of
// options, so both come before it. The printer is a member because the window's callback hands out
// its address for as long as the window runs.
struct GlanceFixture : test::WindowFixture {
    runtime::FixedClock clock{kToday, runtime::kMidnight};
    patterns::OfficeSettings options;
    patterns::ProcedureEnv env{*files, errors, history, builder, clock, {}, &options};
    QPrinter printer;

    // Billing is switched on after env is built; env was given the address of options, not a set
    // of switches, so the change goes into the object it points to. It must happen before open.
    GlanceFixture() {
        patterns::OfficeOptions o;
        o.set(patterns::OfficeSwitch::Billing, true);
        options.set(o);
    }
    // A failed QCOMPARE or QVERIFY returns from this method only, and the calling test carries on
    // with the failure recorded. Each contact has its last call yesterday; the recall date is the
    // caller's, and 0 leaves it without one.
    void addContact(std::int64_t pid, const char* cat, const char* salesman,
                    runtime::DayNumber rc) {
        auto& c = files->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        c.buffer.setText(data::con::CONTACT, "Contact " + std::to_string(pid));
        c.buffer.setText(data::con::LEADCAT, cat);
        c.buffer.setText(data::con::USER1, salesman);
        c.buffer.setDate(data::con::RCDATE, rc);
        c.buffer.setDate(data::con::LCL, kToday - 1);
        QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        c.rm.close();
    }
    // The thread's number goes out through the pointer, for later calls of top. The result is null
    // when no ui::Window came up or it did not become active within a second, so callers check it
    // before use.
    ui::Window* open(int* thread) {
        *thread = threads.start(glance::atAGlance(env, [this] { return &printer; }));
        ui::LogicalThread* t = threads.thread(*thread);
        auto* w = t ? qobject_cast<ui::Window*>(t->activeWindow()) : nullptr;
        return w && QTest::qWaitForWindowActive(w, 1000) ? w : nullptr;
    }
    // Looked up on each call, since the active window changes as lists open and close; null once
    // the thread is no longer there.
    QWidget* top(int thread) {
        ui::LogicalThread* t = threads.thread(thread);
        return t ? t->activeWindow() : nullptr;
    }
};

// Gives up after five seconds. Text left from an earlier count would satisfy it at once, so a test
// clears ?STATUS before it asks for a new count.
bool counted(ui::Window* w) {
    return QTest::qWaitFor(
        [w] { return w->control<QLabel>("?STATUS")->text().startsWith("Counted"); }, 5000);
}

// Tables are numbered from 1 while chartViews starts at 0: table 1 holds the figures of views[0].
// Null when there is no table of that number.
QTableWidget* figures(ui::Window* w, int chart) {
    return w->findChild<QTableWidget*>(QStringLiteral("?FIGURES:%1").arg(chart));
}

// The chart views in the window's order.
QList<QChartView*> chartViews(ui::Window* w) { return w->findChildren<QChartView*>(); }

// Takes the first set of the first bar series. value(0) yields null for a series without sets, so
// the caller has one null check for both cases.
QBarSet* barsOf(QChartView* v) {
    for (QAbstractSeries* s : v->chart()->series())
        if (auto* b = qobject_cast<QBarSeries*>(s)) return b->barSets().value(0);
    return nullptr;
}

// The list window a bar opened on the glance's thread, and how many records it holds.
int listedRecords(QWidget* list) {
    auto* table = list ? list->findChild<QTableView*>("?LIST") : nullptr;
    auto* browse = table ? table->findChild<ui::BrowseList*>() : nullptr;
    // -1 tells a window that is no list, or no window at all, from a list that is empty.
    if (!browse) return -1;
    // The rows are counted in the model, so the page is made far larger than the handful of
    // contacts a test adds.
    browse->model().setPageSize(500);
    return browse->model().rowCount();
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and each builds a new GlanceFixture, so no
// contacts or windows carry over. As Q_OBJECT stands in a .cpp file, the .moc include at the end
// is needed for the slots to be found.
class GlanceWindowTest : public QObject {
    Q_OBJECT
private slots:
    void chartsShowTheFiguresInThePaletteAndOpenTheirRecords() {
        GlanceFixture f;
        f.addContact(1, "HOT", "ANN", kToday + 1);
        f.addContact(2, "HOT", "BOB", kToday + 1);
        f.addContact(3, "Warm", "ANN", kToday - 4);
        f.addContact(4, "Hide", "ANN", kToday + 1);
        int thread = 0;
        ui::Window* w = f.open(&thread);
        QVERIFY(w);
        QVERIFY(counted(w));
        const auto views = chartViews(w);
        QCOMPARE(views.size(), 6);  // billing is on

        // Recalls: the bars are the figures, drawn in the palette's colours.
        QBarSet* recalls = barsOf(views[0]);
        QVERIFY(recalls);
        QTableWidget* table = figures(w, 1);
        // Compared before the loop, which reads the bar set at each of the table's rows. Row 0 is
        // overdue, row 1 today and row 2 tomorrow, so contact 3 is in the first and contacts 1 and
        // 2 in the third.
        QCOMPARE(recalls->count(), table->rowCount());
        for (int r = 0; r < table->rowCount(); ++r)
            QCOMPARE(qint64(recalls->at(r)), table->item(r, 1)->text().toLongLong());
        QCOMPARE(table->item(0, 1)->text(), QString("1"));  // overdue
        QCOMPARE(table->item(2, 1)->text(), QString("2"));  // tomorrow, the hidden one left out
        std::set<QRgb> palette(glance::kPalette.begin(), glance::kPalette.end());
        // rgba() includes the alpha, so a palette colour drawn half transparent would not match.
        QVERIFY(palette.count(recalls->color().rgba()));

        // The categories' pie: HOT first, each slice its own palette colour.
        QPieSeries* pie = nullptr;
        for (QAbstractSeries* s : views[2]->chart()->series())
            if (auto* p = qobject_cast<QPieSeries*>(s)) pie = p;
        QVERIFY(pie);
        QCOMPARE(pie->slices().value(0)->label(), QString("HOT"));
        QCOMPARE(pie->slices().value(0)->value(), 2.0);
        std::set<QRgb> sliceColours;
        for (QPieSlice* s : pie->slices()) {
            QVERIFY(palette.count(s->color().rgba()));
            sliceColours.insert(s->color().rgba());
        }
        // The set drops repeats, so the sizes are equal only if no two slices share a colour.
        QCOMPARE(int(sliceColours.size()), int(pie->slices().size()));

        // A click on tomorrow's bar opens those two contacts; the glance waits for it.
        emit recalls->clicked(2);
        QTRY_VERIFY(f.top(thread) != w);
        QCOMPARE(listedRecords(f.top(thread)), 2);
        QVERIFY(!w->isEnabled());
        f.top(thread)->close();
        // QCOMPARE wants both sides of one type, hence the cast of w to QWidget*.
        QTRY_COMPARE(f.top(thread), static_cast<QWidget*>(w));

        emit pie->slices().value(0)->clicked();
        QTRY_VERIFY(f.top(thread) != w);
        QCOMPARE(listedRecords(f.top(thread)), 2);
        f.top(thread)->close();
        QTRY_COMPARE(f.top(thread), static_cast<QWidget*>(w));
    }

    void theFiguresAreReachedAndOpenedWithTheKeyboard() {
        GlanceFixture f;
        f.addContact(1, "HOT", "ANN", kToday);
        f.addContact(2, "Warm", "ANN", kToday);
        f.addContact(3, "Warm", "BOB", kToday);
        int thread = 0;
        ui::Window* w = f.open(&thread);
        QVERIFY(w && counted(w));
        QTableWidget* sales = figures(w, 4);
        QVERIFY(!sales->isVisible());
        auto* toggle = w->control<QCheckBox>("?SHOWFIGURES");
        QTest::keyClick(w->windowHandle(), Qt::Key_F, Qt::AltModifier);  // its Alt letter
        QTRY_VERIFY(toggle->isChecked());  // a mnemonic clicks a moment later
        QVERIFY(sales->isVisible());
        // Showing the figures also moves the focus to the first table, which is where the Tab
        // below starts from.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(figures(w, 1)));
        // Tab moves from table to table, not from cell to cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(figures(w, 2)));
        QVERIFY(!figures(w, 1)->accessibleName().isEmpty());

        sales->setFocus();
        QCOMPARE(sales->item(0, 0)->text(), QString("ANN"));
        QCOMPARE(sales->item(0, 1)->text(), QString("2"));
        // Return acts on the current row, here ANN's, whose count of 2 is contacts 1 and 2.
        sales->setCurrentCell(0, 0);
        QTest::keyClick(sales, Qt::Key_Return);
        QTRY_VERIFY(f.top(thread) != w);
        QCOMPARE(listedRecords(f.top(thread)), 2);
        QTest::keyClick(f.top(thread), Qt::Key_Escape);
        QTRY_COMPARE(f.top(thread), static_cast<QWidget*>(w));
    }

    // ANN is the only salesman, so row 0 of table 4 is hers throughout. Her count goes from 1 to
    // 4, one contact at a time: by the button, by the refresh hook, and last by the watch alone.
    void refreshAndTheWatchFollowAnotherStationsWrite() {
        GlanceFixture f;
        f.addContact(1, "HOT", "ANN", kToday);
        int thread = 0;
        ui::Window* w = f.open(&thread);
        QVERIFY(w && counted(w));
        QCOMPARE(figures(w, 4)->item(0, 1)->text(), QString("1"));
        // Another station's contact: a connection of its own on the same folder.
        {
            runtime::ScriptedSink sink;
            runtime::ErrorManager errors{&sink};
            // Declared after the sink and error manager it relies on, so it is destroyed before
            // them. The block's end closes this second connection before the glance counts again.
            data::DataFiles other(storage::openSqliteDatabase(f.dir.path().toStdString()), errors);
            auto& c = other.contacts();
            c.rm.open();
            QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, 2);
            c.buffer.setText(data::con::USER1, "ANN");
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
            c.rm.close();
        }
        w->control<QLabel>("?STATUS")->clear();
        QTest::mouseClick(w->control<QPushButton>("?REFRESH"), Qt::LeftButton);
        QVERIFY(counted(w));
        QCOMPARE(figures(w, 4)->item(0, 1)->text(), QString("2"));

        // The same from the hook a watch of the files calls; no other window has it.
        f.addContact(3, "", "ANN", 0);
        w->control<QLabel>("?STATUS")->clear();
        QVERIFY(glance::refreshGlance(w));
        QVERIFY(counted(w));
        QCOMPARE(figures(w, 4)->item(0, 1)->text(), QString("3"));
        QVERIFY(!glance::refreshGlance(nullptr));
        QWidget other;
        QVERIFY(!glance::refreshGlance(&other));

        // Without a press: another station's write is counted once the watch sees it.
        {
            runtime::ScriptedSink sink;
            runtime::ErrorManager errors{&sink};
            data::DataFiles other(storage::openSqliteDatabase(f.dir.path().toStdString()), errors);
            auto& c = other.contacts();
            c.rm.open();
            QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, 4);
            c.buffer.setText(data::con::USER1, "ANN");
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
            c.rm.close();
        }
        // Nothing is pressed and the status is not cleared; the figure itself is awaited, which
        // leaves the watch five seconds to notice the write and count.
        QTRY_COMPARE_WITH_TIMEOUT(figures(w, 4)->item(0, 1)->text(), QString("4"), 5000);
    }

    void printsAndSavesTheWholeWindow() {
        GlanceFixture f;
        f.addContact(1, "HOT", "ANN", kToday);
        int thread = 0;
        ui::Window* w = f.open(&thread);
        QVERIFY(w && counted(w));

        QTest::mouseClick(w->control<QPushButton>("?PRINT"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<print::ReportPreview*>(f.top(thread)));
        auto* preview = qobject_cast<print::ReportPreview*>(f.top(thread));
        QCOMPARE(preview->pageCount(), 1);
        preview->close();
        QTRY_COMPARE(f.top(thread), static_cast<QWidget*>(w));

        const QString pdf = f.dir.filePath("glance.pdf");
        QTest::mouseClick(w->control<QPushButton>("?SAVEAS"), Qt::LeftButton);
        QFileDialog* d = nullptr;
        // The lambda stores the dialog in d as it polls, so d is set once the wait succeeds. The
        // second save assigns it afresh and does not reuse the first dialog.
        QVERIFY(QTest::qWaitFor([&] { return (d = ui::findOpenFileDialog()) != nullptr; }));
        d->selectFile(pdf);
        // accept is protected in QFileDialog but public in QDialog. The call through the base is
        // still virtual, so the file dialog's own accept runs.
        static_cast<QDialog*>(d)->accept();
        QTRY_VERIFY(QFile::exists(pdf));
        // Every chart on the page as a picture of its own.
        QProcess images;
        // Needs the pdfimages tool on the path; if it can't be started, the wait below fails the
        // test.
        images.start("pdfimages", {"-list", pdf});
        QVERIFY(images.waitForFinished(10000));
        const QStringList lines =
            QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        int pictures = 0;
        // The first two lines are the table's heading. The spaces around the word leave out rows
        // of type smask, which are transparency masks and not pictures of their own.
        for (const QString& l : lines.mid(2))
            if (l.contains(" image ")) ++pictures;
        QCOMPARE(pictures, 6);

        const QString png = f.dir.filePath("glance.png");
        QTest::mouseClick(w->control<QPushButton>("?SAVEAS"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return (d = ui::findOpenFileDialog()) != nullptr; }));
        d->selectFile(png);
        static_cast<QDialog*>(d)->accept();
        QTRY_VERIFY(QFile::exists(png));
        QImage saved(png);
        QVERIFY(!saved.isNull());
        QVERIFY(saved.width() > saved.height());  // the landscape page
        // Not a blank page: the charts' colours are on it.
        bool coloured = false;
        // Every fourth pixel each way is enough, and both loops end at the first hit. Black, white
        // and grey have a saturation of 0, so text on paper can't pass the limit of 100 out of
        // 255.
        for (int y = 0; y < saved.height() && !coloured; y += 4)
            for (int x = 0; x < saved.width() && !coloured; x += 4) {
                const QColor c = saved.pixelColor(x, y);
                coloured = c.saturation() > 100;
            }
        QVERIFY(coloured);
    }
};

VX_QT_TEST(GlanceWindowTest);

#include "glance_window_test.moc"
