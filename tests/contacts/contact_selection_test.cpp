// The contact selection driven through its window: picking by double click, Enter and
// "&Select", "Close", an empty file, the tabs (hidden contacts on every one), and the
// select control hidden under any other request.

#include "contacts/contact_selection.h"

#include <QAbstractItemModelTester>

#include "customer_browse_fixture.h"
#include "data/field_ids.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;
using Pids = std::vector<std::int64_t>;

namespace {

// The three contacts are built so that different keys give different orders: numbers run 10, 11,
// 12 while the SIDs run Sc, Sb, Sa. The first is hidden, and the last has no recall date, so a key
// that leaves out undated contacts shows two rows.
std::vector<Contact> sample() {
    std::vector<Contact> out;
    const char* cats[] = {"Hide", "Warm", "HOT"};
    for (int i = 0; i < 3; ++i) {
        Contact c;
        c.pid = 10 + i;
        c.sid = std::string("S") + char('c' - i);  // reverse order: Sc, Sb, Sa
        c.contact = "Person " + std::to_string(i);
        c.leadcat = cats[i];
        c.user1 = "Al";
        c.rcdate = i == 2 ? 0 : 739000 + i;
        out.push_back(c);
    }
    return out;
}

// Runs SelectContacts as BrwWrk does: called on an existing thread with ReqSelect; the
// caller's continuation records the response.
struct Caller {
    ui::Response response = 0;
    // Tells a recorded answer apart from the 0 that response starts with.
    bool returned = false;
    ui::Window* callee = nullptr;
    int thread = 0;

    // Opens a base window first so that the selection has a caller to return to, then sets the
    // request before making the call, because the selection reads it from the thread. Passing 0 as
    // the request gives the case without a selection. The result is true once the selection is the
    // thread's active window, which the key events in the tests need.
    bool run(ContactFixture& f, ui::Request request = ui::ReqSelect) {
        ui::Procedure select = selectContacts(f.env);
        thread = f.threads.start([this, select, request](ui::Call& call) {
            auto* base = new QWidget;
            base->setObjectName("Caller");
            call.open(base);
            call.thread().setRequest(request);
            call.call(select, [this](ui::Response r) {
                response = r;
                returned = true;
            });
        });
        // Read directly after start(), so the selection's window has to be open by the time
        // start() returns.
        callee = f.top(thread);
        return callee && callee->objectName() == "SelectContacts" &&
               QTest::qWaitForWindowActive(callee, 1000);
    }
};

}  // namespace

class SelectContactsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;

private slots:
    // Qt Test calls this before each test function and before each data row, so records and
    // windows do not carry over between rows.
    void init() { f = std::make_unique<ContactFixture>(); }
    void cleanup() { f.reset(); }

    void doubleClickReturnsCompletedWithThatContact() {
        f->add(sample());
        Caller c;
        QVERIFY(c.run(*f));
        ui::Window* w = c.callee;
        QCOMPARE(w->windowTitle(), QString("Select a Contacts Record"));
        // Watches the list's model for the rest of the test and reports broken index or row
        // behaviour as a test failure.
        QAbstractItemModelTester tester(&browseOf(w)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(button(w, "?SELECT:2")->isVisible());
        QVERIFY(button(w, "?SELECT:2")->isEnabled());
        QCOMPARE(w->defaultButton(), button(w, "?SELECT:2"));
        QCOMPARE(shownPids(w), (Pids{10, 11, 12}));  // the hidden contact too
        // Emptied beforehand, so that contact 11 found in it later must have been put there by the
        // selection and not left over from filling the file.
        f->files->contacts().buffer.clear();
        // Row 1 is contact 11. The click goes to the viewport, since visualRect() gives viewport
        // coordinates.
        QTest::mouseDClick(listOf(w)->viewport(), Qt::LeftButton, {},
                           listOf(w)->visualRect(browseOf(w)->model().index(1, 0)).center());
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QCOMPARE(f->files->contacts().buffer.number(data::con::PID), std::int64_t(11));
        // Checking a field other than the key shows that the whole record was loaded for the
        // caller, not just its number.
        QCOMPARE(f->files->contacts().buffer.text(data::con::LEADCAT), std::string("Warm"));
        QCOMPARE(f->errors.procedure(), std::string());
    }

    void enterAndSelectButtonPickTheHighlighted_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter") << true;
        QTest::newRow("Select") << false;
    }
    void enterAndSelectButtonPickTheHighlighted() {
        QFETCH(bool, byEnter);
        f->add(sample());
        Caller c;
        QVERIFY(c.run(*f));
        ui::Window* w = c.callee;
        QVERIFY(selectTab(w, "con:KeySID"));
        QCOMPARE(shownPids(w), (Pids{12, 11, 10}));
        // In SID order the list reads 12, 11, 10, so one step down from the first row highlights
        // 11. Both ways of picking must return that row and not the first.
        QTest::keyClick(listOf(w), Qt::Key_Down);
        if (byEnter)
            QTest::keyClick(listOf(w), Qt::Key_Return);
        else
            QTest::mouseClick(button(w, "?SELECT:2"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCompleted);
        QCOMPARE(f->files->contacts().buffer.number(data::con::PID), std::int64_t(11));
    }

    void closeReturnsCancelledAndHelpDoesNothing() {
        f->add(sample());
        Caller c;
        QVERIFY(c.run(*f));
        QTest::mouseClick(button(c.callee, "?HELP"), Qt::LeftButton);
        // Help must leave the selection open; a window that closed here would have handed the
        // caller an answer.
        QVERIFY(!c.returned);
        QTest::mouseClick(button(c.callee, "?CLOSE"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCancelled);
    }

    void emptyFileDisablesSelect() {
        Caller c;
        QVERIFY(c.run(*f));
        ui::Window* w = c.callee;
        QVERIFY(shownPids(w).empty());
        QVERIFY(button(w, "?SELECT:2")->isVisible());
        QVERIFY(!button(w, "?SELECT:2")->isEnabled());
        QTest::keyClick(listOf(w), Qt::Key_Return);
        QTest::keyClick(listOf(w), Qt::Key_Insert);
        QTest::mouseDClick(listOf(w)->viewport(), Qt::LeftButton);
        // Lets pending events run, so that a late reaction to the keys or the double click would
        // show up before the checks that nothing happened.
        QTest::qWait(20);
        QVERIFY(!c.returned);
        // Insert must not add a contact from here, even when the file is empty and there is
        // nothing else to do.
        QVERIFY(f->stored().empty());
        QTest::mouseClick(button(w, "?CLOSE"), Qt::LeftButton);
        QTRY_VERIFY(c.returned);
        QCOMPARE(c.response, ui::RespCancelled);
    }

    void withoutReqSelectNoRowCanBeChosen() {
        f->add(sample());
        Caller c;
        QVERIFY(c.run(*f, 0));
        ui::Window* w = c.callee;
        // Hidden, not merely disabled as on an empty list: without a select request there is
        // nothing to pick for.
        QVERIFY(button(w, "?SELECT:2")->isHidden());
        QTest::keyClick(listOf(w), Qt::Key_Return);
        QTest::mouseDClick(listOf(w)->viewport(), Qt::LeftButton, {},
                           listOf(w)->visualRect(browseOf(w)->model().index(0, 0)).center());
        QTest::keyClick(listOf(w), Qt::Key_Insert);
        QTest::keyClick(listOf(w), Qt::Key_Delete);
        QCOMPARE(listOf(w)->contextMenuPolicy(), Qt::NoContextMenu);
        QTest::qWait(20);
        QVERIFY(!c.returned);
        // Three records still stored means that neither Insert nor Delete reached the file.
        QCOMPARE(f->stored().size(), size_t(3));
    }

    void tabsAreTheKeysInTheirOrders_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<Pids>("expected");
        QTest::newRow("PID first") << "con:KeyPID" << Pids{10, 11, 12};
        QTest::newRow("RCDate leaves out no date") << "con:KeyRCDate" << Pids{10, 11};
        // Hide, HOT, Warm is an order that ignores case. Compared byte by byte, HOT would precede
        // Hide, as a capital O sorts before a small i.
        QTest::newRow("LeadCat by category") << "con:KeyLeadCat" << Pids{10, 12, 11};
        QTest::newRow("SID") << "con:KeySID" << Pids{12, 11, 10};
        // The sample sets neither this field nor the ZIP. The two keys treat that differently:
        // this one drops empty values and shows no rows, while the ZIP key keeps the three
        // contacts, whose equal values leave them in number order.
        QTest::newRow("PriSSN leaves out empty") << "con:KeyPriSSN" << Pids{};
        QTest::newRow("ZIP keeps empty") << "con:KeyZIP" << Pids{10, 11, 12};
    }
    void tabsAreTheKeysInTheirOrders() {
        QFETCH(QString, tab);
        QFETCH(Pids, expected);
        f->add(sample());
        Caller c;
        QVERIFY(c.run(*f));
        auto* sheet = c.callee->control<QTabWidget>("?CURRENTTAB");
        QCOMPARE(sheet->count(), 12);
        QCOMPARE(sheet->tabText(0), QString("con:KeyPID"));
        QVERIFY(selectTab(c.callee, tab));
        QCOMPARE(shownPids(c.callee), expected);
        // The button follows the tab on show: it is disabled on the one with no rows, although the
        // file itself holds contacts.
        QCOMPARE(button(c.callee, "?SELECT:2")->isEnabled(), !expected.empty());
    }
};
VX_QT_TEST(SelectContactsTest);

#include "contact_selection_test.moc"
