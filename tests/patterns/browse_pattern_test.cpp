// The browse pattern with several orders, as a contact browse uses it: tabs selecting
// orders, filters, a range read when the list is read, numeric and text locators, and
// priming an insert from the range; the model tester watches the list throughout.

#include "patterns/browse_pattern.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>

#include "category_fixture.h"
#include "patterns/form_pattern.h"
#include "patterns/window_controls.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::categories;
using namespace vx::categories::test;
using data::con::FieldId;

namespace {

using namespace patterns;

// The three tabs stand in the same order as the three addOrder calls in browse(), so tab index 0
// is the PID order, 1 the company order and 2 the salesman order. The tests switch orders by these
// indexes.
ui::WindowDefinition contactList() {
    return window("BrwTest", "Contacts")
        .size(200, 160)
        .controls({
            sheet().at(4, 4, 192, 132),
            tab("?TAB:1", "PID"),
            tab("?TAB:2", "Company"),
            tab("?TAB:3", "Salesman"),
            list("?BROWSE:1")
                .at(8, 20, 180, 92)
                .columns({
                    column("PID", 40, "@s20", "CON:PID")
                        .data(Qt::AlignLeft, 0)
                        .heading(Qt::AlignLeft, 0),
                    column("Company", 40, "@S30", "CON:COMPANY")
                        .data(Qt::AlignLeft, 0)
                        .heading(Qt::AlignLeft, 0),
                }),
            button("?INSERT:2", "&Insert").at(8, 117, 45, 14),
            button("?CHANGE:2", "&Change").at(57, 117, 45, 14),
            button("?DELETE:2", "&Delete").at(106, 117, 45, 14),
            button("?CLOSE", "Close").at(9, 140, 45, 14),
        });
}

// Used only when realForm is set. The prompts carry the words "Company" and "Salesman", which the
// test of the changed-elsewhere notice looks for.
ui::WindowDefinition contactForm() {
    return window("UpdTest").size(200, 60).controls({
        prompt("?PROMPT:COMPANY", "&Company:").at(4, 10, 30, 10),
        entry("?CON:COMPANY", "@s30", "CON:COMPANY").at(40, 10, 120, 10),
        prompt("?PROMPT:USER1", "&Salesman:").at(4, 20, 30, 10),
        entry("?CON:USER1", "@s30", "CON:USER1").at(40, 20, 120, 10),
        button("?OK", "OK").at(10, 30, 45, 14).defaultButton(),
        button("?CANCEL", "Cancel").at(60, 30, 45, 14),
    });
}

// The texts are borrowed pointers, so whatever they point to must live until addContacts has
// copied them into the record buffer.
struct Contact {
    std::int64_t pid;
    const char* company;
    const char* leadcat;
    const char* user1;
    std::int64_t rcdate;
};

}  // namespace

// A test fills the contacts file, starts browse() on a thread of the fixture and drives the window
// by keys and clicks, then looks at the rows the model holds. The procedures capture this, so they
// see a member's present value, and a test can change the range or choose the form without
// building a new procedure.
class BrowsePatternTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CategoryFixture> f;
    // The range of the salesman order. It is read through a callback when the list is read, so
    // changing it shows no effect until the next tab switch or refresh.
    std::string salesman = "Bob";
    // What the fake form saw when it was called.
    ui::Request formRequest = 0;
    // Copied out of the shared contacts buffer while the fake form runs, since the browse goes on
    // using that buffer afterwards.
    std::string primedUser1;
    std::int64_t primedPid = 0;
    bool realForm = false;

    // The contacts carry their own PIDs and go in without reserving a number, so the tests can
    // count on exact numbers, gaps included.
    void addContacts(const std::vector<Contact>& contacts) {
        auto& c = f->files->contacts();
        c.rm.open();
        for (const Contact& k : contacts) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, k.pid);
            c.buffer.setText(data::con::COMPANY, k.company);
            c.buffer.setText(data::con::LEADCAT, k.leadcat);
            c.buffer.setText(data::con::USER1, k.user1);
            c.buffer.setDate(data::con::RCDATE, k.rcdate);
            QCOMPARE(c.fm.insert(), data::Outcome::Ok);
        }
        c.rm.close();
    }

    // realForm is looked at when the procedure runs, not when browse() is called, so a test has to
    // set it before threads.start.
    ui::Procedure browse() {
        return [this](ui::Call& call) {
            ui::Window* w = f->builder.build(contactList());
            patterns::BrowseSettings s;
            s.procedure = "BrwTest";
            if (realForm)
                s.form = [this](ui::Call& c) {
                    patterns::FormSettings fs;
                    fs.procedure = "UpdTest";
                    fs.insertCaption = "Adding";
                    fs.changeCaption = "Changing";
                    patterns::FormPattern::runForm(c, f->files->contacts(), f->errors, f->history,
                                                   f->builder, contactForm(), fs);
                };
            else
                s.form = [this](ui::Call& c) {
                    auto& con = f->files->contacts();
                    // Taking the request tells the test which button led here: ReqChange or
                    // ReqInsert.
                    formRequest = ui::takeRequest(c.thread());
                    primedUser1 = con.buffer.text(data::con::USER1);
                    primedPid = con.buffer.number(data::con::PID);
                    con.fm.cancelReservation();
                    c.answer(ui::RespCancelled);
                };
            // Nothing here deletes the pattern. It is a QObject below the window, where the tests
            // find it with findChild, and it goes when the window is destroyed.
            auto* b =
                new patterns::BrowsePattern(call, w, f->files->contacts(), f->errors, std::move(s));
            // The same filter is given to the three orders, so a contact whose LEADCAT is "Hide"
            // appears on no tab.
            const std::string hide = "(Con:LeadCat<>'Hide')";
            b->addOrder({data::con::KeyPID, hide, {}, data::con::PID, ui::Estimate::Numeric});
            b->addOrder(
                {data::con::KeyCOMPANY, hide, {}, data::con::COMPANY, ui::Estimate::Alphabetic});
            // The range is a function rather than a value, so it yields the salesman of the
            // moment. Within it the locator works on RCDATE, not on the name.
            b->addOrder({data::con::KeyUSER1, hide,
                         [this] { return std::vector<storage::Value>{salesman}; },
                         data::con::RCDATE, ui::Estimate::None});
            b->open();
        };
    }

    // These are the rows the model holds at present, which with a longer file is a page and not
    // the whole file.
    std::vector<std::int64_t> pids(ui::Window* w) {
        std::vector<std::int64_t> out;
        for (const auto& r : browseOf(w)->model().rows()) out.push_back(r.integer(data::con::PID));
        return out;
    }
    std::int64_t current(ui::Window* w) {
        const storage::Record* r = browseOf(w)->currentRecord();
        // -1 stands for no highlighted row, and no contact in these tests has that PID.
        return r ? r->integer(data::con::PID) : -1;
    }

    // Another station, as a process of its own, writes to the directory.
    bool station(const QStringList& args) {
        QProcess p;
        // The directory goes in after the command: {"delete", "40"} runs the tool with delete, the
        // directory, 40. Waiting here does not run this process's event loop, so the browse can
        // notice the write only once the test waits with qWaitFor or qWait.
        p.start(VX_STATION_TOOL, QStringList{args.front(), f->dir.path()} + args.mid(1));
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    std::string company(ui::Window* w, std::int64_t pid) {
        for (const auto& r : browseOf(w)->model().rows())
            if (r.integer(data::con::PID) == pid) return r.text(data::con::COMPANY);
        // A text of its own, so that a row out of view is not mistaken for a contact with an empty
        // company.
        return "(not shown)";
    }

private slots:
    // Only the fixture is renewed between tests. The other members belong to the one test object
    // and keep their values, so realForm stays true once a test has set it.
    void init() { f = std::make_unique<CategoryFixture>(); }
    void cleanup() { f.reset(); }

    void tabsSelectOrdersWithFiltersRangesAndLocators() {
        // The set separates the orders: contact 2 is Bob's but hidden, 3 and 4 belong to others,
        // and the mixed case of the names would put "banana" last if case counted. Bob's tab is
        // left with 1 and 5, whose dates are 720000 and 740000.
        addContacts({{5, "Mango Ltd", "", "Bob", 740000},
                     {2, "zeta inc", "Hide", "Bob", 730000},
                     {3, "Apple Co", "HOT", "Ann", 735000},
                     {1, "banana", "", "Bob", 720000},
                     {4, "Cherry", "", "Cid", 0}});
        const int t = f->threads.start(browse());
        auto* w = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        QVERIFY(w);
        // The tester checks the model's signals and indexes as the list changes and reports a
        // breach as a test failure. It needs the window's model, so it can only be made once the
        // window is up.
        QAbstractItemModelTester tester(&browseOf(w)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* sheet = w->control<QTabWidget>("?CURRENTTAB");

        // PID: the hidden contact left out; numeric locator and estimate.
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 3, 4, 5}));
        QTest::keyClicks(listOf(w), "2");
        QCOMPARE(current(w), 3);  // the first at or after 2 that the filter lets through
        QTest::keyClick(listOf(w), Qt::Key_End);
        QCOMPARE(browseOf(w)->scrollBar()->value(), browseOf(w)->scrollBar()->maximum());

        // Company: text order without case.
        sheet->setCurrentIndex(1);
        QCOMPARE(pids(w), (std::vector<std::int64_t>{3, 1, 4, 5}));
        QCOMPARE(current(w), 3);
        // "m" finds the first company at or after it, regardless of case: Apple, banana and Cherry
        // come before, so Mango Ltd, contact 5, is highlighted.
        QTest::keyClicks(listOf(w), "m");
        QCOMPARE(current(w), 5);

        // Salesman: only Bob's contacts (the hidden one left out), by recall date.
        sheet->setCurrentIndex(2);
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 5}));
        // Both of Bob's dates lie far beyond day 7, so the locator stops at the earlier one,
        // contact 1.
        QTest::keyClicks(listOf(w), "7");  // recall date at or after day 7
        QCOMPARE(current(w), 1);
        // Back on a tab (the same range): its view and its own order as they were kept.
        sheet->setCurrentIndex(0);
        sheet->setCurrentIndex(2);
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 5}));
        sheet->setCurrentIndex(0);
        QTest::keyClicks(listOf(w), "2");
        QCOMPARE(current(w), 3);
        // Changed while another tab is shown. Ann has one contact, 3, so the list proves that the
        // kept view of Bob's contacts was not used again.
        salesman = "Ann";
        sheet->setCurrentIndex(0);
        sheet->setCurrentIndex(2);  // the range is read again with the list
        QCOMPARE(pids(w), (std::vector<std::int64_t>{3}));
        auto* pattern = w->findChild<patterns::BrowsePattern*>();
        QVERIFY(pattern);
        salesman = "Bob";
        pattern->refresh();  // a refresh reads the range again as well
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 5}));
        salesman = "Ann";
        pattern->refresh();
        QCOMPARE(pids(w), (std::vector<std::int64_t>{3}));

        // Change loads the highlighted record first.
        int loads = 0;
        // The callback runs when the browse has loaded the record into the shared buffer. Contact
        // 3 is the only row for Ann, so the buffer must hold Apple Co, whatever was in it before.
        pattern->setLoaded([&] {
            ++loads;
            QCOMPARE(f->files->contacts().buffer.text(data::con::COMPANY), std::string("Apple Co"));
        });
        QTest::mouseClick(button(w, "?CHANGE:2"), Qt::LeftButton);
        QCOMPARE(loads, 1);
        QCOMPARE(formRequest, ui::ReqChange);

        // Insert from the Salesman tab primes the range field and reserves a number.
        QTest::mouseClick(button(w, "?INSERT:2"), Qt::LeftButton);
        QCOMPARE(formRequest, ui::ReqInsert);
        QCOMPARE(primedUser1, std::string("Ann"));
        // The highest PID in the file is 5, so the reserved number is 6, although the Salesman tab
        // shows only contact 3.
        QCOMPARE(primedPid, std::int64_t(6));
        QVERIFY(!f->files->contacts().fm.reservationPending());
        QCOMPARE(pids(w), (std::vector<std::int64_t>{3}));
        // A depth of 1 means that only the browse is left on the thread, the form having returned.
        QCOMPARE(f->threads.thread(t)->depth(), size_t(1));

        // Coming back to an order reads it afresh: a contact added meanwhile is listed.
        addContacts({{7, "Fig", "", "Dan", 0}});
        sheet->setCurrentIndex(0);
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 3, 4, 5, 7}));
        QVERIFY(f->sink.messages().empty());
    }

    void listFollowsAnotherStationsWritesKeepingHighlightAndRows() {
        std::vector<Contact> many;
        std::vector<std::string> names;
        // The names are complete before the next loop takes their c_str(), because a vector that
        // grows may move its strings and leave the pointers dangling. Counting from 101 to 140
        // keeps the digits equal in number, so company order agrees with PID order.
        for (int i = 1; i <= 40; ++i) names.push_back("Company " + std::to_string(100 + i));
        for (int i = 1; i <= 40; ++i) many.push_back({i, names[size_t(i - 1)].c_str(), "", "", 0});
        addContacts(many);
        const int t = f->threads.start(browse());
        auto* w = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        QVERIFY(w);
        QAbstractItemModelTester tester(&browseOf(w)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Somewhere in the middle of the file, the highlight inside the page.
        QTest::keyClick(listOf(w), Qt::Key_PageDown);
        QTest::keyClick(listOf(w), Qt::Key_Down);
        const std::vector<std::int64_t> inView = pids(w);
        // Contact 40 has to be out of view, since it is deleted below as the row that must not
        // disturb the page.
        QVERIFY(inView.size() >= 4 && inView.back() < 40);
        const std::int64_t highlighted = current(w);
        const int row = browseOf(w)->currentRow();
        // The row renamed elsewhere must not be the highlighted one: row 1 if the highlight is on
        // row 0, otherwise row 0.
        const std::int64_t other = inView[size_t(row == 0 ? 1 : 0)];

        // A change to a row in view and a delete out of view: the page shows the one, and
        // the rows and the highlight stay.
        QVERIFY(station({"set", QString::number(other), "CON:COMPANY", "Renamed Elsewhere"}));
        QVERIFY(station({"delete", "40"}));
        QVERIFY(QTest::qWaitFor([&] { return company(w, other) == "Renamed Elsewhere"; }, 3000));
        QCOMPARE(pids(w), inView);
        QCOMPARE(current(w), highlighted);
        QCOMPARE(browseOf(w)->currentRow(), row);

        // The highlighted record deleted: its neighbour takes its line.
        QVERIFY(station({"delete", QString::number(highlighted)}));
        QVERIFY(QTest::qWaitFor([&] { return current(w) != highlighted; }, 3000));
        // The PIDs run without gaps here, so the next record is highlighted + 1. It moves up to
        // the same line, which is why the row number stays.
        QCOMPARE(current(w), highlighted + 1);
        QCOMPARE(browseOf(w)->currentRow(), row);

        // In company order, the highlighted record renamed elsewhere moves and stays
        // highlighted.
        auto* sheet = w->control<QTabWidget>("?CURRENTTAB");
        sheet->setCurrentIndex(1);
        QTest::keyClick(listOf(w), Qt::Key_Down);
        const std::int64_t moving = current(w);
        // "Zulu Last" sorts after both "Company ..." and "Renamed Elsewhere", so the record must
        // jump to the end of the file, and the page has to follow it there.
        QVERIFY(station({"set", QString::number(moving), "CON:COMPANY", "Zulu Last"}));
        QVERIFY(QTest::qWaitFor([&] { return company(w, moving) == "Zulu Last"; }, 3000));
        QCOMPARE(current(w), moving);
        QCOMPARE(pids(w).back(), moving);

        // A window not shown reads nothing; shown again, it shows what came meanwhile.
        sheet->setCurrentIndex(0);
        // Home brings contact 1 into view. Otherwise company() would answer "(not shown)" in the
        // checks below.
        QTest::keyClick(listOf(w), Qt::Key_Home);
        w->hide();
        QVERIFY(station({"set", "1", "CON:COMPANY", "While Hidden"}));
        // Three watch intervals are long enough for a visible window to have picked up the write,
        // so the old name still in the model shows that the hidden one did not read.
        QTest::qWait(3 * int(data::kWatchInterval.count()));
        QCOMPARE(company(w, 1), std::string("Company 101"));
        w->show();
        QVERIFY(QTest::qWaitFor([&] { return company(w, 1) == "While Hidden"; }, 3000));
        // Minimized likewise.
        w->showMinimized();
        // The window system may minimize the window with a delay. A write made before that could
        // still be read by a window that counts as shown.
        QVERIFY(QTest::qWaitFor([&] { return w->isMinimized(); }, 1000));
        QVERIFY(station({"set", "1", "CON:COMPANY", "While Minimized"}));
        QTest::qWait(3 * int(data::kWatchInterval.count()));
        QCOMPARE(company(w, 1), std::string("While Hidden"));
        w->showNormal();
        QVERIFY(QTest::qWaitFor([&] { return company(w, 1) == "While Minimized"; }, 3000));
        QVERIFY(f->sink.messages().empty());
    }

    void formSaysAtOnceWhatAnotherStationChangedKeepingTheTyping() {
        realForm = true;
        addContacts({{1, "banana", "", "Bob", 0}, {2, "Mango", "", "Bob", 0}});
        const int t = f->threads.start(browse());
        auto* w = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        // The highlight starts on the first row, so the form opens on contact 1, the record the
        // station changes and deletes below.
        QTest::mouseClick(button(w, "?CHANGE:2"), Qt::LeftButton);
        auto* form = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        QVERIFY(form && form != w);
        const QString title = form->windowTitle();
        auto* company = form->control<QLineEdit>("?CON:COMPANY");
        // With the text selected, the typing replaces "banana" instead of adding to it.
        company->selectAll();
        QTest::keyClicks(company, "Typed Here");
        // The label is looked up anew on each call, so it may be created later than this point. A
        // missing or invisible label counts as no notice.
        auto notice = [&]() -> QString {
            auto* line = form->findChild<QLabel*>("?CHANGEDELSEWHERE");
            return line && line->isVisible() ? line->text() : QString();
        };
        QVERIFY(notice().isEmpty());

        // Another station changes the salesman: named, the company left as typed.
        QVERIFY(station({"set", "1", "CON:USER1", "Zed"}));
        QVERIFY(QTest::qWaitFor([&] { return !notice().isEmpty(); }, 3000));
        QVERIFY2(notice().contains("Salesman") && !notice().contains("Company"),
                 qPrintable(notice()));
        // The title must keep its beginning and differ from before, so the form has added
        // something to its end.
        QVERIFY(form->windowTitle().startsWith(title) && form->windowTitle() != title);
        QCOMPARE(company->text(), QString("Typed Here"));
        // The field still shows the old value: the form tells of the change but does not load it.
        QCOMPARE(form->control<QLineEdit>("?CON:USER1")->text(), QString("Bob"));

        // Then deletes it.
        QVERIFY(station({"delete", "1"}));
        QVERIFY(QTest::qWaitFor([&] { return notice().contains("deleted"); }, 3000));
        QCOMPARE(company->text(), QString("Typed Here"));
        // The answer is queued before close(), because the form may ask about the unsaved typing
        // during that call.
        f->sink.script({runtime::Answer::No});
        form->close();
        QVERIFY(QTest::qWaitFor([&] { return f->threads.thread(t)->depth() == 1; }, 2000));
    }

    void cancelledInsertGivesItsNumberBack() {
        realForm = true;
        addContacts({{1, "banana", "", "Bob", 0}, {2, "Mango", "", "Bob", 0}});
        const int t = f->threads.start(browse());
        auto* w = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        QTest::mouseClick(button(w, "?INSERT:2"), Qt::LeftButton);
        auto* form = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        QVERIFY(form != w);
        // Two contacts and the reserved record make 3 before anything is typed. Cancel must take
        // the count back to 2, and the second insert ends at 3 again, not 4.
        QCOMPARE(f->files->contacts().fm.file()->recordCount(), 3);  // reserved at once
        QTest::keyClicks(form->control<QLineEdit>("?CON:COMPANY"), "Apple");
        f->sink.script({runtime::Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->threads.thread(t)->depth() == 1; }, 2000));
        QCOMPARE(f->files->contacts().fm.file()->recordCount(), 2);
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 2}));

        // The next insert gets the same number and completes the reserved record.
        QTest::mouseClick(button(w, "?INSERT:2"), Qt::LeftButton);
        // The first form is gone by now, so the pointer has to be taken again from the thread.
        form = qobject_cast<ui::Window*>(f->threads.thread(t)->activeWindow());
        QTest::keyClicks(form->control<QLineEdit>("?CON:COMPANY"), "Apple");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->threads.thread(t)->depth() == 1; }, 2000));
        QCOMPARE(pids(w), (std::vector<std::int64_t>{1, 2, 3}));
        QCOMPARE(current(w), 3);
        QCOMPARE(f->files->contacts().fm.file()->recordCount(), 3);
        // One title for both inserts: Cancel after typing asked once, and the OK of the second
        // insert asked nothing.
        QCOMPARE(f->titles(), std::vector<std::string>{"Save Record"});
    }
};
VX_QT_TEST(BrowsePatternTest);

#include "browse_pattern_test.moc"
