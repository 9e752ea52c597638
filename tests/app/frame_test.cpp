// The frame `Main`: caption, menus as the window definition gives them, starting
// procedures by name on new threads, THEDATE, the splash thread's close at the first
// choice, Exit, and the gallery picture. Runs offscreen with its own QApplication.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "app/main_frame.h"
#include "data/data_files.h"
#include "platform/print/print_setup_dialog.h"
#include "platform/storage/database.h"
#include "platform/ui/font_spec.h"
#include "platform/ui/gallery.h"
#include "platform/ui/thread_manager.h"

using namespace vx;
using namespace vx::app;

namespace {

// A procedure window whose close the test may refuse.
class FakeWindow : public QWidget {
public:
    // Tests tell these windows apart by their place in a Log, not by this name. The fixed size
    // gives an otherwise empty widget something to show.
    explicit FakeWindow(const QString& name) {
        setObjectName(name);
        resize(240, 120);
    }
    // Read afresh at each close attempt, so a test can refuse one close and let the next through
    // on the same window.
    bool refuse = false;

protected:
    // A close event arrives already accepted, so doing nothing lets the window go; ignoring it
    // makes the close fail and leaves the window open.
    void closeEvent(QCloseEvent* e) override {
        if (refuse) e->ignore();
    }
};

// What the fake procedures of one test opened, in order.
struct Log {
    // The three vectors run in parallel: entry i of each belongs to the i-th window opened. A
    // QPointer turns null when its window is destroyed but keeps its place, so size() counts what
    // was ever opened and isNull() tells what has gone.
    std::vector<QPointer<FakeWindow>> windows;
    std::vector<int> threads;
    // The stack size the procedure's thread reports, which the tests compare with the size its
    // menu item asks for.
    std::vector<std::size_t> stacks;
};

// A procedure that opens one window named `name`, and then runs `then` on its call.
ProcedureFactory opens(const QString& name, Log& log, std::function<void(ui::Call&)> then = {}) {
    // Two steps lie between registering and opening: the factory is called with the context and
    // gives a procedure, and the procedure does its work when it gets a call. `name` and `then`
    // are copied into both lambdas, but `log` is held by reference and must be alive whenever the
    // procedure runs.
    return [name, &log, then](AppContext&) -> ui::Procedure {
        return [name, &log, then](ui::Call& c) {
            auto* w = new FakeWindow(name);
            // Logged before the window opens and before `then` runs, so `then` can count its own
            // window: the first run sees a size of 1.
            log.windows.push_back(w);
            log.threads.push_back(c.thread().id());
            log.stacks.push_back(c.thread().stackSize());
            c.open(w);
            // Runs with the window already open, so a procedure called from here puts its window
            // on top of this one, on the same thread.
            if (then) then(c);
        };
    };
}

// A context of fakes and a frame over it (not opened).
struct Harness {
    // The fakes have to be in the context before the frame is built over it, which is why the
    // frame is made here, last, and not in its member declaration.
    Harness() {
        ctx.services.clock = &clock;
        ctx.services.programs = &programs;
        ctx.services.sink = &sink;
        ctx.services.dataDirectory = dir.path().toStdString();
        // The error handler reports to the same sink as the services, so one look at
        // `sink.messages()` covers both.
        ctx.errors.setSink(&sink);
        frame = std::make_unique<Frame>(ctx);
    }
    // The warning names the label before the null goes back: many tests use the result straight
    // away, and the output then still tells which item was missing.
    QAction* item(const char* label) {
        QAction* a = frame->menuItem(label);
        if (!a) qWarning("no menu item %s", label);
        return a;
    }
    // The MDI area lists its own subwindow wrappers; this unwraps them to the widgets the
    // procedures opened. The list comes in order of creation, so index 0 is the window opened
    // first.
    std::vector<QWidget*> mdiWindows() const {
        std::vector<QWidget*> out;
        for (QMdiSubWindow* s : frame->mdiArea()->subWindowList()) out.push_back(s->widget());
        return out;
    }

    // Declared first and so destroyed last: the folder is removed only after the context and the
    // frame are gone.
    QTemporaryDir dir;
    runtime::FixedClock clock{738000, 1};
    runtime::RecordingProgramRunner programs;
    runtime::ScriptedSink sink;
    AppContext ctx;
    // Declared last and so destroyed first, while the context and the fakes it was built over
    // still exist. Keep it below them.
    std::unique_ptr<Frame> frame;
};

// Searches depth first, an entry before the items inside it, and gives null when nothing matches.
// The result points into `entries` and is good only as long as that vector is.
const MenuEntry* entryLabelled(const std::vector<MenuEntry>& entries, const QString& label) {
    for (const MenuEntry& e : entries) {
        if (e.label == label) return &e;
        if (const MenuEntry* inner = entryLabelled(e.items, label)) return inner;
    }
    return nullptr;
}

// One line per action: indent, "text", label, tip, hidden/disabled; "---" a separator.
void outline(const QList<QAction*>& actions, int depth, QStringList& out) {
    // Hidden menus are walked like the others, so the items of a hidden menu appear in the outline
    // with their own state. An item directly in the bar has no indent, one in its menu two blanks,
    // one in a submenu four.
    for (QAction* a : actions) {
        const QString indent(depth * 2, ' ');
        // A separator is reduced to its dashes before its text or state is looked at, so neither
        // can make a difference in the comparison.
        if (a->isSeparator()) {
            out << indent + "---";
            continue;
        }
        // The optional parts are left out when empty, not written as empty quotes. A plain enabled
        // item thus reads `"Lead Catagory" ?BROWSELEADCATAGORY`, with nothing after the label.
        QStringList parts{'"' + a->text() + '"'};
        if (!a->objectName().isEmpty()) parts << a->objectName();
        if (!a->statusTip().isEmpty()) parts << "tip=\"" + a->statusTip() + '"';
        if (!a->isVisible())
            parts << "hidden";  // a hidden action is never enabled either
        else if (!a->isEnabled())
            parts << "disabled";
        out << indent + parts.join(' ');
        // A submenu's lines follow directly below the line of the action that opens it, one level
        // deeper.
        if (a->menu()) outline(a->menu()->actions(), depth + 1, out);
    }
}

}  // namespace

// QTest runs each private slot as a test of its own; a slot ending in _data fills the rows for the
// slot of the same name, which then runs once per row. Tests that need a frame build their own
// Harness, so windows, dates and options do not carry over from one to the next.
class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void captionIconAndChildWindowArea() {
        Harness h;
        QCOMPARE(h.frame->objectName(), QString("Main"));
        const QString caption = h.frame->windowTitle();
        QCOMPARE(caption, QString("  Vendrix") + QString(53, ' ') + "v16.02");
        // 68 characters in all: 2 leading blanks, the name of 7, 53 blanks and the version of 6.
        // The blanks are part of the caption and must not be trimmed.
        QCOMPARE(caption.size(), 2 + 7 + 53 + 6);
        QVERIFY(!h.frame->windowIcon().isNull());
        // QCOMPARE wants the same type on both sides, hence the cast to the base class.
        QCOMPARE(h.frame->centralWidget(), static_cast<QWidget*>(h.frame->mdiArea()));
        QVERIFY(h.frame->statusBar() != nullptr);
    }

    void iconIsZelkIcoWhenPresent() {
        QTemporaryDir dir;
        // One flat colour, so a single pixel from the middle tells whether the file's picture or
        // the drawn icon was used, whatever scaling did at the edges.
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("Zelk.ico"), "ICO"));
        const QImage used = productIcon(dir.path()).pixmap(32, 32).toImage();
        QCOMPARE(used.pixelColor(16, 16), QColor(Qt::red));
        // Without the file: our own drawn icon, never none.
        const QImage own = productIcon(dir.filePath("elsewhere")).pixmap(32, 32).toImage();
        QVERIFY(!own.isNull());
        QVERIFY(own.pixelColor(16, 16) != QColor(Qt::red));
        // A damaged file is no icon either: the drawn one stands in.
        QFile bad(dir.filePath("Zelk.ico"));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("not an icon");
        // Closing writes out the buffered bytes; without it the next lookup could still find an
        // empty file instead of the damaged one.
        bad.close();
        QVERIFY(!productIcon(dir.path()).pixmap(32, 32).isNull());
    }

    // One comparison covers the order, nesting, text, label, tip and state of every action, so a
    // change to the frame's menus needs the same change in this list.
    void menusAreExactlyTheDefinedOnes() {
        Harness h;
        QStringList got;
        // Taken before the frame opens and with no procedure registered. Items such as
        // ?BROWSECONTACTS still count as enabled, so an item's state does not show whether a
        // procedure stands behind it.
        outline(h.frame->menuBar()->actions(), 0, got);
        const QStringList expected = {
            R"("&File")",
            R"(  "&Print Setup ..." ?PRINTSETUP tip="Setup printer")",
            R"(  "Options ..." ?OPTIONS tip="Switch on the billing, transfer, import, reports and reminder")",
            R"(  ---)",
            R"(  "E&xit" ?EXIT tip="Exit this application")",
            R"("Edit" hidden)",
            R"(  "Cu&t" ?CUT tip="Remove item to Windows Clipboard")",
            R"(  "&Copy" ?COPY tip="Copy item to Windows Clipboard")",
            R"(  "&Paste" ?PASTE tip="Paste contents of Windows Clipboard")",
            R"("Utilities")",
            R"(  "Transfer from Tallyon Contacts  " ?UTILITIESTRANSFERFROMTALLYONCONTACTS disabled)",
            R"(  "Import Lead file" ?UTILITIESIMPORTLEADFILE disabled)",
            R"(  "Import CSV/vCard ..." ?UTILITIESIMPORTCSVVCARD tip="Import contacts or leads from a CSV or vCard file" disabled)",
            R"(  "Export ..." ?UTILITIESEXPORT tip="Export a data file to CSV")",
            R"(  "Find &Duplicates ..." ?UTILITIESFINDDUPLICATES tip="List the contacts that are likely the same person, and why")",
            R"(  "Undo a Merge ..." ?UTILITIESUNDOMERGE tip="Put back contacts that were merged into one")",
            R"(  ---)",
            R"(  "Back Up Now" ?UTILITIESBACKUPNOW tip="Copy the data files into the backup folder of this station")",
            R"(  "Restore ..." ?UTILITIESRESTORE tip="Put the data files back as a backup holds them")",
            R"("&Browse")",
            R"(  "Customer" ?BROWSECONTACTS tip="Browse contacts")",
            R"(  "Call List" ?BROWSECALLLIST tip="Step through the contacts due for a call")",
            R"(  "At a &Glance" ?BROWSEATAGLANCE tip="The week in charts: recalls, calls, leads, issues, hours")",
            R"(  "Find ..." ?BROWSEFIND tip="Find a contact by anything in it")",
            R"(  ---)",
            R"(  "Lead Catagory" ?BROWSELEADCATAGORY)",
            R"(  ---)",
            R"(  "Billing" ?BROWSEBILLING disabled)",
            R"(  ---)",
            R"(  "Reminder" ?BROWSEREMINDER disabled)",
            R"(  ---)",
            R"(  "Test Report" ?BROWSETESTREPORT disabled)",
            R"("Reports" tip="Report data" hidden)",
            R"(  "Report the contacts file" ?PRINTCONTACTS)",
            R"(    "Print &Mailing Labels" ?REPORTSREPORTTHECONTACTSFILEITEM17 hidden)",
            R"(    "Print Report Sorted by Primary ID" ?PRINTCON:KEYPID tip="Print ordered by the con:KeyPID key")",
            R"(    "Print Report Sorted by Contact" ?PRINTCON:KEYCONTACT tip="Print ordered by the con:KeyCONTACT key")",
            R"(    "Print Report Sorted by Company Name" ?PRINTCON:KEYCOMPANY tip="Print ordered by the con:KeyCOMPANY key")",
        };
        QCOMPARE(got, expected);

        // On screen, the bar shows File, Utilities and Browse only.
        h.frame->open();
        // The menu bar lays out its actions for the screen, so their geometry is asked for only
        // once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(h.frame.get()));
        QStringList shown;
        for (QAction* a : h.frame->menuBar()->actions())
            if (!h.frame->menuBar()->actionGeometry(a).isEmpty()) shown << a->text();
        QCOMPARE(shown, QStringList({"&File", "Utilities", "&Browse"}));
        // The menus that are hidden are disabled too, as defined.
        const MenuEntry* reports = nullptr;
        // The outline writes "hidden" and leaves out "disabled" for the same action, so both flags
        // are checked in the definition itself. There the text is `&Reports`, with the ampersand,
        // while the action outlined above reads `Reports`.
        for (const MenuEntry& e : frameMenus())
            if (e.text == "&Reports") reports = &e;
        QVERIFY(reports && reports->hidden && reports->disabled);
    }

    void statusBarShowsTheMessageOfTheItemUnderThePointer() {
        Harness h;
        h.frame->open();
        QVERIFY(QTest::qWaitForWindowExposed(h.frame.get()));
        QAction* customer = h.item("?BROWSECONTACTS");
        QAction* category = h.item("?BROWSELEADCATAGORY");
        QVERIFY(customer && category);
        // The item's parent object is the menu it sits in; the cast gives null, and the next check
        // fails, should the frame ever own its actions differently.
        QMenu* browse = qobject_cast<QMenu*>(customer->parent());
        QVERIFY(browse);
        // Opened from the bar, as a user opens it.
        h.frame->menuBar()->setActiveAction(browse->menuAction());
        QVERIFY(QTest::qWaitForWindowExposed(browse));
        // Hovering goes through real mouse events, so the message arrives by the event loop and
        // the comparison below retries until it does.
        QTest::mouseMove(browse, browse->actionGeometry(customer).center());
        QTRY_COMPARE(h.frame->statusBar()->currentMessage(), QString("Browse contacts"));
        // An item without a message leaves the bar empty, not showing the last one.
        QTest::mouseMove(browse, browse->actionGeometry(category).center());
        QTRY_COMPARE(h.frame->statusBar()->currentMessage(), QString());
        // An open popup would go on taking mouse and keyboard input, so it is closed before the
        // test ends.
        browse->close();
    }

    // Every name a window, the frame or the splash may call a procedure by is provided:
    // callers can only write names of kProcedureNames, so none can be left unregistered.
    void everyProcedureNameIsRegistered() {
        Harness h;
        app::registerProcedures(h.frame->procedures(), *h.frame);
        // The loop shows that no name is missing; the equal counts after it show that nothing
        // beyond the list was registered. Either check alone would let one of the two slip.
        for (std::size_t i = 0; i < patterns::kProcedureNames.size(); ++i) {
            const patterns::ProcedureName name = patterns::ProcedureName::at(i);
            QVERIFY2(h.frame->procedures().contains(name), name.str().c_str());
        }
        QCOMPARE(h.frame->procedures().names().size(), patterns::kProcedureNames.size());
    }

    void eachChoiceStartsItsProcedureOnANewThread() {
        Harness h;
        Log customers, categories, billing;
        h.frame->procedures().add("BrwCust", opens("customers", customers));
        h.frame->procedures().add("BrwCat", opens("categories", categories));
        h.frame->procedures().add("BrwWrk", opens("billing", billing));
        h.frame->open();

        h.item("?BROWSECONTACTS")->trigger();
        // A second choice of the same item opens a second browse on a thread of its own; it does
        // not bring the first one forward.
        h.item("?BROWSECONTACTS")->trigger();
        h.item("?BROWSELEADCATAGORY")->trigger();
        QCOMPARE(customers.windows.size(), size_t(2));
        QVERIFY(customers.threads[0] != customers.threads[1]);
        // The stack size comes with the menu item: 50000 for each of the two customer browses,
        // 25000 for the categories.
        QCOMPARE(customers.stacks, std::vector<std::size_t>({50000, 50000}));
        QCOMPARE(categories.stacks, std::vector<std::size_t>({25000}));
        // Two customer browses and one of categories make three threads, and each holds one
        // window.
        QCOMPARE(h.frame->threads().threadIds().size(), size_t(3));
        // Shown inside the frame, as its child windows.
        QCOMPARE(h.mdiWindows().size(), size_t(3));
        QCOMPARE(h.mdiWindows()[0], static_cast<QWidget*>(customers.windows[0].data()));

        // A disabled item cannot be chosen, whatever is registered behind it.
        h.item("?BROWSEBILLING")->trigger();
        QVERIFY(billing.windows.empty());
        QCOMPARE(h.frame->threads().threadIds().size(), size_t(3));
    }

    // Every item that starts a procedure, enabled or not: which one, with which stack.
    void eachItemStartsItsNamedProcedure_data() {
        // QFETCH finds a column by this exact name and type, so a change here has to be made in
        // the test function as well.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("stack");
        const std::vector<std::tuple<const char*, const char*, int>> rows = {
            {"?UTILITIESTRANSFERFROMTALLYONCONTACTS", "BrwTLCust", 25000},
            {"?UTILITIESIMPORTLEADFILE", "ImportLeads", 25000},
            {"?UTILITIESIMPORTCSVVCARD", "ImportFile", 25000},
            {"?UTILITIESEXPORT", "ExportFile", 25000},
            {"?UTILITIESFINDDUPLICATES", "FindDuplicates", 25000},
            {"?BROWSECONTACTS", "BrwCust", 50000},
            {"?BROWSELEADCATAGORY", "BrwCat", 25000},
            {"?BROWSEBILLING", "BrwWrk", 25000},
            {"?BROWSETESTREPORT", "PrnCust", 25000},
            {"?PRINTCON:KEYPID", "Printcon:KeyPID", 50000},
            {"?PRINTCON:KEYCONTACT", "Printcon:KeyCONTACT", 50000},
            {"?PRINTCON:KEYCOMPANY", "Printcon:KeyCOMPANY", 50000},
        };
        // The label doubles as the row's name, so a failure names the menu item at once.
        for (const auto& [label, procedure, stack] : rows)
            QTest::newRow(label) << QString(label) << QString(procedure) << stack;
    }
    void eachItemStartsItsNamedProcedure() {
        QFETCH(QString, label);
        QFETCH(QString, procedure);
        QFETCH(int, stack);
        Harness h;
        // All twelve are registered in each row, not just the expected one: an item wired to the
        // wrong procedure then opens a window in another log and is caught.
        const patterns::ProcedureName all[] = {"BrwTLCust",
                                               "ImportLeads",
                                               "ImportFile",
                                               "ExportFile",
                                               "FindDuplicates",
                                               "BrwCust",
                                               "BrwCat",
                                               "BrwWrk",
                                               "PrnCust",
                                               "Printcon:KeyPID",
                                               "Printcon:KeyCONTACT",
                                               "Printcon:KeyCOMPANY"};
        // The procedures keep references to the logs inside this map while more are still being
        // added. A std::map never moves its elements on insertion; a vector, which may, would
        // leave those references dangling.
        std::map<QString, Log> logs;
        for (patterns::ProcedureName name : all) {
            const QString n = QString::fromStdString(name.str());
            h.frame->procedures().add(name, opens(n, logs[n]));
        }
        h.frame->open();
        const MenuEntry* e = entryLabelled(frameMenus(), label);
        QVERIFY(e);
        h.frame->choose(*e);  // as the dispatch would, were the item enabled and shown
        // For the row ?BROWSEBILLING, the log of BrwWrk must hold one window and the other eleven
        // none.
        for (const auto& [name, log] : logs)
            QCOMPARE(log.windows.size(), size_t(name == procedure ? 1 : 0));
        QCOMPARE(logs[procedure].stacks, std::vector<std::size_t>({std::size_t(stack)}));
    }

    void aNameWithNoProcedureDoesNothing() {
        Harness h;
        h.frame->open();
        // Zero stands for "no thread started"; splashThread() uses the same value when there is no
        // splash.
        QCOMPARE(h.frame->start("BrwCat", 25000), 0);
        h.item("?BROWSECONTACTS")->trigger();
        h.item("?BROWSELEADCATAGORY")->trigger();
        QVERIFY(h.frame->threads().threadIds().empty());
        QVERIFY(h.mdiWindows().empty());
        QVERIFY(h.frame->isVisible());
    }

    void theDateIsTakenWhenTheFrameOpensAndKept() {
        Harness h;
        Log customers;
        h.frame->procedures().add("BrwCust", opens("customers", customers));
        // Moved on after the frame was built with 738000 on the clock, so a date taken in the
        // constructor instead of at opening would show up as the wrong number.
        h.clock.setToday(739000);
        QCOMPARE(h.ctx.theDate, runtime::kNoDate);  // not before the window opens
        h.frame->open();
        QCOMPARE(h.ctx.theDate, runtime::DayNumber(739000));
        // Opening the frame also makes Main the current procedure of the error handler; the exit
        // test checks that the name is cleared again on closing.
        QCOMPARE(h.ctx.errors.procedure(), std::string("Main"));
        // A run going on past midnight keeps the start date.
        h.clock.setToday(739001);
        // Starting a procedure must not take the date anew either, so one is started after the
        // clock has passed to the next day.
        h.item("?BROWSECONTACTS")->trigger();
        h.frame->open();  // opening again changes nothing
        QCOMPARE(h.ctx.theDate, runtime::DayNumber(739000));
    }

    void firstChoiceClosesTheSplashThreadsTopWindowOnly_data() {
        QTest::addColumn<bool>("browseOnTop");
        QTest::newRow("splash still up") << false;
        QTest::newRow("Customers browse opened on the splash thread") << true;
    }
    void firstChoiceClosesTheSplashThreadsTopWindowOnly() {
        QFETCH(bool, browseOnTop);
        Harness h;
        Log splash, browse, categories;
        // The frame starts this procedure by itself when it opens. In the second row it goes on to
        // call a browse, which lands on the splash's thread, above the splash.
        h.frame->procedures().add("Zelk", opens("splash", splash, [&](ui::Call& c) {
                                      if (browseOnTop) c.call(opens("customers", browse)(h.ctx));
                                  }));
        h.frame->procedures().add("BrwCat", opens("categories", categories));
        h.frame->open();
        // Checked without waiting: open() has already run the splash procedure by the time it
        // returns.
        QCOMPARE(splash.windows.size(), size_t(1));
        const int splashThread = splash.threads[0];
        QCOMPARE(h.frame->splashThread(), splashThread);
        QCOMPARE(splash.stacks[0], std::size_t(0));  // default stack
        ui::LogicalThread* t = h.frame->threads().thread(splashThread);
        QVERIFY(t);
        // The depth counts the procedures stacked on the thread: the splash alone gives 1, the
        // splash with the browse above it gives 2.
        QCOMPARE(t->depth(), browseOnTop ? size_t(2) : size_t(1));

        h.item("?BROWSELEADCATAGORY")->trigger();
        // The frame forgets the splash thread during the choice itself, before the window has
        // gone; this is what keeps later choices from closing anything there.
        QCOMPARE(h.frame->splashThread(), 0);
        QCOMPARE(categories.windows.size(), size_t(1));
        if (browseOnTop) {
            // The close is carried out by the event loop after the choice returns, so this has to
            // be retried.
            QTRY_VERIFY(browse.windows[0].isNull());
            // Leaves time for a second, unwanted close to arrive; checked at once, the splash
            // would still be there in either case.
            QTest::qWait(50);
            QVERIFY(!splash.windows[0].isNull());  // only the top window went
            QVERIFY(h.frame->threads().thread(splashThread));
        } else {
            QTRY_VERIFY(splash.windows[0].isNull());
            // With its only window gone, the procedure ends and its thread ends with it.
            QTRY_VERIFY(!h.frame->threads().thread(splashThread));
        }
        QVERIFY(!categories.windows[0].isNull());  // the new browse is not touched

        // Later choices send nothing to that thread.
        h.item("?BROWSELEADCATAGORY")->trigger();
        QTest::qWait(50);
        if (browseOnTop) QVERIFY(!splash.windows[0].isNull());
        QCOMPARE(categories.windows.size(), size_t(2));
        QVERIFY(!categories.windows[0].isNull() && !categories.windows[1].isNull());
        QCOMPARE(h.frame->splashThread(), 0);
    }

    void withoutASplashThereIsNoSplashThread() {
        Harness h;
        Log customers;
        h.frame->procedures().add("BrwCust", opens("customers", customers));
        h.frame->open();
        QCOMPARE(h.frame->splashThread(), 0);
        h.item("?BROWSECONTACTS")->trigger();
        // A close meant for a splash would come late, through the event loop. The pause gives it
        // the chance to hit the new window before the check.
        QTest::qWait(50);
        QVERIFY(!customers.windows[0].isNull());
    }

    void exitClosesEveryWindowThenTheFrame() {
        Harness h;
        Log customers, forms;
        // The log already holds the new window when this runs, so the size is 1 for the first
        // browse and 2 for the second: only the first one gets a form.
        h.frame->procedures().add("BrwCust", opens("customers", customers, [&](ui::Call& c) {
                                      if (customers.windows.size() == 1)
                                          c.call(opens("form", forms)(h.ctx));
                                  }));
        h.frame->open();
        h.item("?BROWSECONTACTS")->trigger();  // a browse with its form on top
        h.item("?BROWSECONTACTS")->trigger();
        // Two browses and one form, on two threads.
        QCOMPARE(h.mdiWindows().size(), size_t(3));
        // The spy must be in place before Exit is chosen, or the signal could be missed.
        QSignalSpy closed(h.frame.get(), &Frame::closed);

        h.item("?EXIT")->trigger();
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!h.frame->isVisible());
        QVERIFY(h.frame->threads().threadIds().empty());
        QVERIFY(forms.windows[0].isNull());
        QVERIFY(customers.windows[0].isNull() && customers.windows[1].isNull());
        // Main is taken off the error handler when the frame closes, which leaves no current
        // procedure.
        QCOMPARE(h.ctx.errors.procedure(), std::string());
    }

    void runMainReturnsOnceTheFrameHasClosed() {
        Harness h;  // its own frame stays unopened; runMain builds another
        h.clock.setToday(739500);
        // The real procedures are registered, and their environment holds the data files,
        // as the program's start-up gives them.
        h.ctx.data = std::make_unique<data::DataFiles>(
            storage::openSqliteDatabase(h.dir.path().toStdString()), h.ctx.errors);
        bool sawFrame = false;
        // runMain does not return until its frame has closed, so the closing is queued beforehand
        // and runs inside its event loop.
        QTimer::singleShot(0, [&] {
            // The Harness's own frame bears the name Main too; being visible is what tells the
            // running one from it.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "Main" && w->isVisible()) {
                    sawFrame = true;
                    w->close();
                }
        });
        runMain(h.ctx);
        QVERIFY(sawFrame);
        // The date was set after the Harness was built and its frame was never opened, so this
        // value can only come from the frame runMain opened.
        QCOMPARE(h.ctx.theDate, runtime::DayNumber(739500));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!(w->objectName() == "Main" && w->isVisible()));
    }

    void aWindowThatRefusesKeepsTheFrameOpen() {
        Harness h;
        Log customers;
        h.frame->procedures().add("BrwCust", opens("customers", customers));
        h.frame->open();
        h.item("?BROWSECONTACTS")->trigger();
        customers.windows[0]->refuse = true;
        QSignalSpy closed(h.frame.get(), &Frame::closed);

        h.frame->close();  // the close box
        // Nothing is expected to happen here, so there is no condition to retry on; the wait gives
        // a wrong close time to take effect.
        QTest::qWait(100);
        QCOMPARE(closed.count(), 0);
        QVERIFY(h.frame->isVisible());
        QVERIFY(!customers.windows[0].isNull());

        // Once the window lets go, the next close goes through.
        customers.windows[0]->refuse = false;
        h.frame->close();
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(customers.windows[0].isNull());
    }

    void reminderRunsTheCompanionWithoutWaiting() {
        Harness h;
        h.frame->open();
        QAction* reminder = h.item("?BROWSEREMINDER");
        // The default options have the reminder off, so the item starts out disabled.
        QVERIFY(reminder && !reminder->isEnabled());
        reminder->trigger();  // disabled: nothing
        QVERIFY(h.programs.commandLines().empty());
        // Switched off, the action behind the item runs nothing even when enabled.
        reminder->setEnabled(true);
        reminder->trigger();
        QVERIFY(h.programs.commandLines().empty());
        patterns::OfficeOptions on;
        on.set(patterns::OfficeSwitch::Reminder, true);
        h.ctx.options.set(on);
        // The fake runner now reports that the program could not be started, and the empty sink
        // below shows that the frame stays silent about it.
        h.programs.setAnswer(false);  // a missing program is not reported
        reminder->trigger();
        // One command line after three triggers: the first was stopped by the disabled item, the
        // second by the switched-off option.
        QCOMPARE(h.programs.commandLines(), std::vector<std::string>({kDefaultReminderCommand}));
        QVERIFY(h.sink.messages().empty());
    }

    // Print Setup sets up the frame's printer: which printer, its paper and orientation;
    // OK applies them, Cancel leaves the printer as it was. A file is a kind of output,
    // never a name: a name the printer held before is gone once set up.
    void printSetupWorksOnTheFramesPrinter() {
        Harness h;
        h.frame->open();
        QPrinter& printer = h.frame->printer();
        // Letter, portrait and a file name are the known starting point; each differs from what
        // the dialog later applies, so a setting that was not taken over shows.
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setOutputFileName(h.dir.filePath("before.pdf"));
        // Chooses the menu item and waits until the dialog is up. Used twice, because each run of
        // Print Setup brings a new dialog.
        const auto setUp = [&h] {
            h.item("?PRINTSETUP")->trigger();
            print::PrintSetupDialog* d = nullptr;
            // On failure QTRY_VERIFY leaves the enclosing function with a plain return, which does
            // not fit a lambda that returns a pointer. The inner lambda returns nothing and takes
            // that return; the caller then checks the pointer.
            [&] {
                QTRY_VERIFY((d = h.frame->findChild<print::PrintSetupDialog*>()) && d->isVisible());
            }();
            return d;
        };
        print::PrintSetupDialog* dialog = setUp();
        QVERIFY(dialog);
        QCOMPARE(&dialog->printer(), &printer);
        QVERIFY(h.frame->isVisible());                // not waited for: the frame goes on
        QVERIFY(dialog->printerBox()->count() >= 1);  // at least the file
        QCOMPARE(dialog->paperBox()->currentText(), QPageSize(QPageSize::Letter).name());
        QVERIFY(dialog->portrait()->isChecked());
        // Neither copies nor a print range: nothing prints from here.
        QVERIFY(!dialog->findChild<QSpinBox*>());
        QVERIFY(!dialog->findChild<QLineEdit*>());  // and no file to name

        // Becomes null when the dialog is destroyed, which the plain pointer cannot show.
        QPointer<print::PrintSetupDialog> guard(dialog);
        // The last entry of the box is the file, whatever printers the machine has; choosing it
        // makes the test independent of them.
        dialog->printerBox()->setCurrentIndex(dialog->printerBox()->count() - 1);
        dialog->paperBox()->setCurrentIndex(
            dialog->paperBox()->findText(QPageSize(QPageSize::A4).name()));
        dialog->landscape()->setChecked(true);
        dialog->reject();
        // The old dialog has to be gone before setUp runs again, since findChild could otherwise
        // hand back this one.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);

        dialog = setUp();
        QVERIFY(dialog);
        guard = dialog;
        dialog->printerBox()->setCurrentIndex(dialog->printerBox()->count() - 1);
        dialog->paperBox()->setCurrentIndex(
            dialog->paperBox()->findText(QPageSize(QPageSize::A4).name()));
        dialog->landscape()->setChecked(true);
        dialog->accept();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        // Choosing the file entry shows on the printer as PDF output.
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        // "before.pdf" must be gone although nothing in the dialog shows a name.
        QCOMPARE(printer.outputFileName(), QString());
    }

    void editItemsWorkOnTheFocusedControl() {
        Harness h;
        QPointer<QLineEdit> edit;
        // Written out instead of using opens(), because the Edit items need a control that can
        // hold text and take the focus.
        h.frame->procedures().add("BrwCust", [&](AppContext&) -> ui::Procedure {
            return [&](ui::Call& c) {
                auto* w = new QWidget;
                auto* layout = new QVBoxLayout(w);
                edit = new QLineEdit("hello");
                layout->addWidget(edit);
                c.open(w);
            };
        });
        h.frame->open();
        // Qt reports a focus widget only within the active window, so the focus checks below
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(h.frame.get()));
        h.item("?BROWSECONTACTS")->trigger();
        QVERIFY(edit);
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit.data()));
        // The Edit menu is hidden, so its items are chosen through the menu definition. A failed
        // check in here leaves only this lambda, not the test.
        auto choose = [&](const char* label) {
            const MenuEntry* e = entryLabelled(frameMenus(), label);
            QVERIFY(e);
            h.frame->choose(*e);
        };
        // Emptied first, so the text found after Copy cannot be left over from something earlier.
        QApplication::clipboard()->clear();
        edit->selectAll();
        choose("?COPY");
        QCOMPARE(QApplication::clipboard()->text(), QString("hello"));
        // Copy left the selection in place, so Cut takes the whole text; the field is then empty
        // and the clipboard still holds "hello".
        choose("?CUT");
        QCOMPARE(edit->text(), QString());
        choose("?PASTE");
        // The second paste adds to the first at the cursor, giving "hellohello", and shows that
        // pasting does not use up the clipboard.
        choose("?PASTE");
        QCOMPARE(edit->text(), QString("hellohello"));
    }

    void galleryPicture() {
        Harness h;
        h.frame->open();
        QVERIFY(QTest::qWaitForWindowExposed(h.frame.get()));
        // Put there by hand so that the picture shows the status bar in use; no pointer is over an
        // item here.
        h.frame->statusBar()->showMessage("Browse contacts");
        const QString path = ui::writeGalleryImage(h.frame.get(), VX_GALLERY_DIR, "Main");
        QVERIFY(!path.isEmpty());
        const QImage image(path);
        QVERIFY(!image.isNull());
        // The picture is in device pixels while the widget's size is in logical ones: a frame of
        // 800 by 600 at a ratio of 2 gives 1600 by 1200.
        QCOMPARE(image.size(), h.frame->size() * h.frame->devicePixelRatio());

        // The Browse menu as it drops down.
        QMenu* browse = qobject_cast<QMenu*>(h.item("?BROWSECONTACTS")->parent());
        QVERIFY(browse);
        h.frame->menuBar()->setActiveAction(browse->menuAction());
        QVERIFY(QTest::qWaitForWindowExposed(browse));
        // A popup is a window of its own and does not appear in the frame's picture, so it gets a
        // separate one while it is open.
        QVERIFY(!ui::writeGalleryImage(browse, VX_GALLERY_DIR, "Main-Browse").isEmpty());
        browse->close();
    }
};

// The font substitutions go in after the application object exists and before a test builds its
// first widget, so all of them are laid out with the same fonts. The exit code comes from qExec
// and is 0 only when no test failed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
