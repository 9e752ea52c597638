// The Customers browse driven through its window: what each tab lists, the buttons on an
// empty list, insert priming from the "Salesman" tab, the HOT list buttons, the purge,
// the phone under the list, the calls to the reports, and a browse opened to view.

#include "contacts/customer_browse.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "customer_browse_fixture.h"
#include "data/field_ids.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;
using Pids = std::vector<std::int64_t>;

// Lets QtTest carry the list of numbers as a data column, through addColumn and QFETCH. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Pids)

namespace {

// Must equal the day of the fixture's fixed clock, because the window takes today from that clock
// and the tests compute their dates from this constant.
constexpr runtime::DayNumber kToday = 739000;

// The edge cases of the tabs: a hidden contact, an empty category, a category that
// differs from "HOT" only in case, a salesman longer than CURSALES holds, and a contact
// without a recall date.
std::vector<Contact> edgeCases() {
    // The texts are built from the number, so the tabs ordered by SID, contact, company or last
    // rep list the contacts in number order. Contact 2 gets the phone 5550000012.
    auto k = [](std::int64_t pid, const char* cat, const char* user1, runtime::DayNumber rc) {
        Contact c;
        c.pid = pid;
        c.sid = "S" + std::to_string(pid);
        c.contact = "Contact " + std::to_string(pid);
        c.company = "Company " + std::to_string(pid);
        c.leadcat = cat;
        c.user1 = user1;
        c.lastrep = "R" + std::to_string(pid);
        c.tp1 = "55500000" + std::to_string(10 + pid);
        c.state = "NY";
        c.rcdate = rc;
        return c;
    };
    // The recall dates fall as the numbers rise from 1 to 5, so a list in date order cannot be
    // mistaken for one in number order.
    return {k(1, "Hide", "Al", kToday + 1),
            k(2, "", "Al", kToday + 5),
            k(3, "Hot", "Al", kToday + 4),
            k(4, "HOT", "Al", kToday + 3),
            k(5, "Warm", "Bartholomew Longnameson X", kToday + 2),
            k(6, "Warm", "Al", 0)};
}

// A form that records what the browse put into the buffer and answers Cancelled
// without a window, giving a reserved number back as the real form does.
struct FakeForm {
    std::vector<ui::Request> requests;
    std::vector<storage::Record> buffers;
    // The returned procedure keeps a pointer to this object and a reference to the files, so both
    // must outlive every window that may call it.
    ui::Procedure procedure(data::DataFiles& files) {
        return [this, &files](ui::Call& call) {
            requests.push_back(ui::takeRequest(call.thread()));
            buffers.push_back(files.contacts().buffer.record());
            // Insert stores a record at once to hold its number. Without this the test would find
            // seven contacts after a cancelled insert instead of six.
            if (files.contacts().fm.reservationPending()) files.contacts().fm.cancelReservation();
        };
    }
};

}  // namespace

class BrwCustTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;

private slots:
    void init() { f = std::make_unique<ContactFixture>(); }
    void cleanup() { f.reset(); }

    // The rows rest on the contacts of edgeCases. Contact 1 is "Hide" and appears only on the SID
    // and Lead Cat tabs; where the sort values are equal, as with the state "NY", the contacts
    // come in number order.
    void tabsListTheirOrdersWithFiltersAndRange_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<std::int64_t>("highlightFirst");  // on the PID tab, 0 = none
        QTest::addColumn<Pids>("expected");
        QTest::newRow("PID hides Hide") << "PID" << std::int64_t(0) << Pids{2, 3, 4, 5, 6};
        QTest::newRow("SID shows all") << "SID" << std::int64_t(0) << Pids{1, 2, 3, 4, 5, 6};
        QTest::newRow("Contact") << "Contact" << std::int64_t(0) << Pids{2, 3, 4, 5, 6};
        QTest::newRow("Company") << "Company" << std::int64_t(0) << Pids{2, 3, 4, 5, 6};
        // Contact 3 has "Hot" and is left out: the filter tells upper from lower case, though the
        // Lead Cat order below places "Hot" and "HOT" side by side after "Hide".
        QTest::newRow("Hot Lead: HOT exactly") << "Hot Lead" << std::int64_t(0) << Pids{4};
        // The dates are today plus 2, 3, 4 and 5 for contacts 5, 4, 3 and 2. Contact 6 has no date
        // and contact 1 is hidden.
        QTest::newRow("Recall Date: dated, earliest first")
            << "Recall Date" << std::int64_t(0) << Pids{5, 4, 3, 2};
        QTest::newRow("Lead Cat: Hide too, empty not")
            << "Lead Cat" << std::int64_t(0) << Pids{1, 3, 4, 5, 6};
        // Contact 3 belongs to "Al", so the tab lists Al's contacts. Contact 6 comes first because
        // its empty date is 0, and the hidden contact 1 is missing here too.
        QTest::newRow("Salesman of the highlighted, by recall date")
            << "Salesman" << std::int64_t(3) << Pids{6, 4, 3, 2};
        // The name has 25 characters and is cut to "Bartholomew Longname", which equals no stored
        // salesman, so not even contact 5 itself is listed.
        QTest::newRow("Salesman longer than 20 shows nobody")
            << "Salesman" << std::int64_t(5) << Pids{};
        QTest::newRow("LastRep") << "LastRep" << std::int64_t(0) << Pids{2, 3, 4, 5, 6};
        QTest::newRow("State") << "State" << std::int64_t(0) << Pids{2, 3, 4, 5, 6};
    }
    void tabsListTheirOrdersWithFiltersAndRange() {
        QFETCH(QString, tab);
        QFETCH(std::int64_t, highlightFirst);
        QFETCH(Pids, expected);
        f->add(edgeCases());
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Customers"));
        // Watches the model from here on and fails the test if a tab change resets or alters the
        // rows without the proper signals.
        QAbstractItemModelTester tester(&browseOf(w)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w->control<QTabWidget>("?CURRENTTAB")->currentIndex(), 0);  // PID first
        // Has to come before the tab change: the Salesman tab takes its salesman from the contact
        // highlighted at that moment.
        if (highlightFirst) QVERIFY(highlight(w, highlightFirst));
        QVERIFY(selectTab(w, tab));
        QCOMPARE(shownPids(w), expected);
        // Change and Delete need a contact to work on and go dead on an empty list, while Insert
        // stays usable.
        QCOMPARE(button(w, "?CHANGE:2")->isEnabled(), !expected.empty());
        QCOMPARE(button(w, "?DELETE:2")->isEnabled(), !expected.empty());
        QVERIFY(button(w, "?INSERT:2")->isEnabled());
        // "Call List" sits on the tabs of the contacts to call, and shows with them alone.
        QCOMPARE(button(w, "?CALLLIST:5")->isVisible(), tab == "Hot Lead");
        QCOMPARE(button(w, "?CALLLIST:6")->isVisible(), tab == "Recall Date");
        QVERIFY(selectTab(w, "PID"));
        QVERIFY(!button(w, "?CALLLIST:5")->isVisible() && !button(w, "?CALLLIST:6")->isVisible());
        QVERIFY(f->sink.messages().empty());
    }

    void locatorsStayWithinTheirTab() {
        f->add(edgeCases());
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        QVERIFY(selectTab(w, "Contact"));
        QTest::keyClicks(listOf(w), "c");
        // "Contact 1" would be the first match for "c", but it is hidden on this tab, so the
        // highlight lands on contact 2.
        QCOMPARE(highlightedPid(w), std::int64_t(2));
        QVERIFY(selectTab(w, "PID"));
        QTest::keyClicks(listOf(w), "5");
        QCOMPARE(highlightedPid(w), std::int64_t(5));
        // The "Salesman" locator is the recall date, after the range: typing stays with
        // the salesman's contacts.
        QVERIFY(highlight(w, 3));
        QVERIFY(selectTab(w, "Salesman"));
        QTest::keyClicks(listOf(w), "9");
        QCOMPARE(shownPids(w), (Pids{6, 4, 3, 2}));
        QVERIFY(f->sink.messages().empty());
    }

    void columnsShowTheirPictures() {
        Contact c;
        c.pid = 7;
        c.user1 = "Alfred";
        c.tp1 = "5551234567";
        c.rcdate = kToday;  // 05/14/24
        c.state = "NY";
        f->add({c});
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        auto& m = browseOf(w)->model();
        QCOMPARE(m.columnCount(), 11);
        QCOMPARE(m.headerData(9, Qt::Horizontal).toString(), QString("Ph 1"));
        // The column has room for three characters, so "Alfred" is cut.
        QCOMPARE(m.cellText(0, 2), QString("Alf"));
        QCOMPARE(m.cellText(0, 9), QString("(555) 123-4567"));
        QCOMPARE(m.cellText(0, 7), QString::fromStdString(runtime::Picture::literal("@d1").format(
                                       runtime::Value(kToday))));
        // The comparison above formats the expected text with the same picture, so it would hold
        // even if both sides came out blank. The length of 05/14/24 rules that out.
        QVERIFY(m.cellText(0, 7).size() == 8);
    }

    void phoneUnderTheListFollowsTheHighlight() {
        f->add(edgeCases());
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        auto* phone = w->control<QLabel>("?CON:TP1");
        QCOMPARE(phone->text(), QString("(555) 000-0012"));  // contact 2, first on PID
        QCOMPARE(phone->font().bold(), true);
        QCOMPARE(phone->font().pointSize(), 12);
        QTest::keyClick(listOf(w), Qt::Key_Down);
        QCOMPARE(highlightedPid(w), std::int64_t(3));
        QCOMPARE(phone->text(), QString("(555) 000-0013"));
        // Contact 4 is the only one on this tab, so the label must follow a highlight that moves
        // by a tab change as well as by a key.
        QVERIFY(selectTab(w, "Hot Lead"));
        QCOMPARE(phone->text(), QString("(555) 000-0014"));
    }

    void emptyListDisablesChangeAndDeleteAndThePrintsCallNothing() {
        int printed = 0;
        f->procedures["PrintRecord"] = [&](ui::Call&) { ++printed; };
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        QVERIFY(shownPids(w).empty());
        QVERIFY(button(w, "?INSERT:2")->isEnabled());
        QVERIFY(!button(w, "?CHANGE:2")->isEnabled());
        QVERIFY(!button(w, "?DELETE:2")->isEnabled());
        QTest::mouseClick(button(w, "?BUTTON6"), Qt::LeftButton);
        QCOMPARE(printed, 0);
        // isHidden is true only for a widget hidden in its own right; a failed isVisible could
        // also come from a hidden parent.
        QVERIFY(button(w, "?BUTTON13")->isHidden());
        QVERIFY(button(w, "?BUTTON7")->isHidden());
        QVERIFY(button(w, "?BUTTON11")->isHidden());
    }

    void insertFromSalesmanTabPrimesNumberAndSalesman() {
        FakeForm form;
        f->procedures["UpdCustomer"] = form.procedure(*f->files);
        f->add(edgeCases());
        int t = 0;
        ui::Window* w = f->start(brwCust(f->env), &t);
        QVERIFY(w);
        QVERIFY(highlight(w, 3));
        QVERIFY(selectTab(w, "Salesman"));
        QTest::mouseClick(button(w, "?INSERT:2"), Qt::LeftButton);
        QCOMPARE(form.requests, std::vector<ui::Request>{ui::ReqInsert});
        // The buffer as the form found it on being called, copied before the fake cancelled the
        // reservation.
        const storage::Record& primed = form.buffers.at(0);
        QCOMPARE(primed.text(data::con::USER1), std::string("Al"));
        // Contacts 1 to 6 are stored, so the next number is 7.
        QCOMPARE(primed.integer(data::con::PID), std::int64_t(7));
        QVERIFY(primed.position != 0);  // reserved: added at once
        // The fake cancelled: the reservation is gone and the list is as it was.
        QCOMPARE(f->stored().size(), size_t(6));
        QCOMPARE(shownPids(w), (Pids{6, 4, 3, 2}));

        // From another tab nothing but the number is primed.
        QVERIFY(selectTab(w, "PID"));
        QTest::mouseClick(button(w, "?INSERT:2"), Qt::LeftButton);
        QCOMPARE(form.buffers.size(), size_t(2));
        QCOMPARE(form.buffers[1].text(data::con::USER1), std::string());
        // Again 7 and not 8: the cancelled reservation gave its number back.
        QCOMPARE(form.buffers[1].integer(data::con::PID), std::int64_t(7));
    }

    void changeLoadsTheHighlightedAndWithoutAFormNothingIsReserved() {
        f->add(edgeCases());
        {
            // No UpdCustomer yet: the buttons do nothing and leave no reserved record.
            ui::Window* w = f->start(brwCust(f->env));
            QVERIFY(w);
            QTest::mouseClick(button(w, "?INSERT:2"), Qt::LeftButton);
            QTest::mouseClick(button(w, "?CHANGE:2"), Qt::LeftButton);
            QTest::mouseClick(button(w, "?DELETE:2"), Qt::LeftButton);
            // A seventh record here would be a number reserved for a form that never opened.
            QCOMPARE(f->stored().size(), size_t(6));
            QVERIFY(f->sink.messages().empty());
            w->close();
        }
        FakeForm form;
        f->procedures["UpdCustomer"] = form.procedure(*f->files);
        ui::Window* w = f->start(brwCust(f->env));
        // A highlight other than the first row, so the Return key is shown to load contact 4 and
        // not simply the top of the list.
        QVERIFY(highlight(w, 4));
        QTest::keyClick(listOf(w), Qt::Key_Return);  // the default button: Change
        // A double click on a row (its first click highlights it) presses Change.
        const QPoint first = listOf(w)->visualRect(browseOf(w)->model().index(0, 0)).center();
        // Row 0 of the PID tab is contact 2, since contact 1 is hidden. The highlight was on
        // contact 4, so the second recorded buffer shows that the click moved it before Change
        // ran.
        QTest::mouseClick(listOf(w)->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(listOf(w)->viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(form.requests, (std::vector<ui::Request>{ui::ReqChange, ui::ReqChange}));
        QCOMPARE(form.buffers[0].integer(data::con::PID), std::int64_t(4));
        QCOMPARE(form.buffers[1].integer(data::con::PID), std::int64_t(2));
    }

    void viewRequestNeverCallsTheForm() {
        FakeForm form;
        f->procedures["UpdCustomer"] = form.procedure(*f->files);
        f->add(edgeCases());
        int t = 0;
        ui::Window* w = f->start(brwCust(f->env), &t, ui::ReqView);
        QVERIFY(w);
        // The browse takes the request off the thread as it starts, so what it calls later cannot
        // mistake the view request for its own.
        QCOMPARE(f->threads.thread(t)->request(), 0);
        for (const char* b : {"?INSERT:2", "?CHANGE:2", "?DELETE:2"})
            QTest::mouseClick(button(w, b), Qt::LeftButton);
        QVERIFY(form.requests.empty());
        QCOMPARE(f->stored().size(), size_t(6));
        QTest::mouseClick(button(w, "?CLOSE"), Qt::LeftButton);
        // The thread ends through the event loop after the click, so the test waits for it instead
        // of checking at once.
        QTRY_VERIFY(!f->threads.thread(t));
    }

    void hotButtonsWorkOnTheFirstContactOfThePhone() {
        Contact a, b, none;
        // Contacts 1 and 2 share a phone. The button is pressed on contact 2, yet contact 1 is
        // marked, because the lookup goes by phone and takes the first match.
        a.pid = 1, a.tp1 = "5551112222", a.leadcat = "Warm";
        b.pid = 2, b.tp1 = "5551112222", b.leadcat = "Cold";
        none.pid = 3, none.leadcat = "Warm";
        f->add({a, b, none});
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        QVERIFY(highlight(w, 2));
        QTest::mouseClick(button(w, "?BUTTON9"), Qt::LeftButton);
        QCOMPARE(f->stored(1).text(data::con::LEADCAT), std::string("HOT"));
        QCOMPARE(f->stored(2).text(data::con::LEADCAT), std::string("Cold"));
        // The list is not re-read.
        QCOMPARE(browseOf(w)->model().cellText(0, 8), QString("Warm"));
        QTest::mouseClick(button(w, "?BUTTON10"), Qt::LeftButton);
        QCOMPARE(f->stored(1).text(data::con::LEADCAT), std::string());

        // Without a phone nothing is written.
        const auto before = f->stored();
        QVERIFY(highlight(w, 3));
        QCOMPARE(w->control<QLabel>("?CON:TP1")->text(), QString());
        QTest::mouseClick(button(w, "?BUTTON9"), Qt::LeftButton);
        const auto after = f->stored();
        QCOMPARE(after.size(), before.size());
        // The version tells whether a record was written at all, so even a write of unchanged
        // values would be noticed.
        for (size_t i = 0; i < after.size(); ++i) QCOMPARE(after[i].version, before[i].version);
        QVERIFY(f->sink.messages().empty());
    }

    // The HOT buttons load the highlighted contact first: the phone they look up is the
    // one it has now, not the one the list read before another station rewrote it.
    void hotButtonsLoadTheHighlightedContactFirst() {
        Contact a, b;
        a.pid = 1, a.tp1 = "5551110001";
        b.pid = 2, b.tp1 = "5551110002";
        f->add({a, b});
        ui::Window* w = f->start(brwCust(f->env));
        // The highlight is set before the phones change, so the row in the list holds the old
        // number 5551110001.
        QVERIFY(w && highlight(w, 1));
        // Another station gives contact 1 a new number and contact 2 contact 1's old one.
        auto& c = f->files->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        for (auto [pid, phone] : {std::pair{1, "5551110003"}, std::pair{2, "5551110001"}}) {
            // The record is read back from the file first, so the put replaces that contact and
            // leaves its other fields alone.
            storage::Record r = f->stored(pid);
            r.values[size_t(data::con::TP1)] = std::string(phone);
            QVERIFY(c.fm.file()->put(r).ok());
        }
        c.rm.close();
        QTest::mouseClick(button(w, "?BUTTON9"), Qt::LeftButton);
        // A lookup by the number in the list, 5551110001, would now find contact 2. Loading
        // contact 1 first gives 5551110003, and the mark lands on the highlighted contact.
        QCOMPARE(f->stored(1).text(data::con::LEADCAT), std::string("HOT"));
        QCOMPARE(f->stored(2).text(data::con::LEADCAT), std::string());
        QCOMPARE(w->control<QLabel>("?CON:TP1")->text(), QString("(555) 111-0003"));
    }

    void purgeWithDaysThirtyThroughTheWindow() {
        // More contacts than one batch, so the purge runs over several timer ticks.
        std::vector<Contact> many;
        const std::vector<runtime::DayNumber> dates{kToday - 31, kToday - 30, kToday - 1,
                                                    kToday + 10, 0};
        // The five dates repeat in turn, so every batch meets dates to clear and dates to keep.
        for (int i = 0; i < kPurgeBatch + 100; ++i) {
            Contact c;
            c.pid = i + 1;
            c.rcdate = dates[size_t(i) % dates.size()];
            many.push_back(c);
        }
        f->add(many);
        ui::Window* w = f->start(brwCust(f->env));
        QVERIFY(w);
        auto* days = w->control<QLineEdit>("?RCLDAYS");
        QCOMPARE(days->text(), QString("0"));
        days->setText("30");
        QTest::mouseClick(button(w, "?BUTTON12"), Qt::LeftButton);
        // Checked right after the click: the purge is still running then, as its batches wait for
        // timer ticks. overrideCursor returns null when no cursor is set, hence the fallback to
        // the arrow.
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                : Qt::ArrowCursor,
                 Qt::WaitCursor);
        // Waiting here runs the event loop and with it the batches. The purge is over when the
        // cursor is given back.
        QTRY_VERIFY(!QApplication::overrideCursor());
        for (const auto& r : f->stored()) {
            // Contacts are numbered from 1 and the dates were dealt out from 0, so the number less
            // one finds the date a contact began with. Contact 6 started with the same date as
            // contact 1.
            const auto was = dates[size_t(r.integer(data::con::PID) - 1) % dates.size()];
            // With 30 days the cut-off is 738970, so only the date 31 days back is cleared. An
            // empty date stays 0.
            QCOMPARE(r.integer(data::con::RCDATE), std::int64_t(was == kToday - 31 ? 0 : was));
        }
        QVERIFY(f->sink.messages().empty());
    }

    void closingDuringThePurgeStopsIt() {
        std::vector<Contact> many;
        for (int i = 0; i < 3 * kPurgeBatch; ++i) {
            Contact c;
            c.pid = i + 1;
            c.rcdate = kToday - 100;
            many.push_back(c);
        }
        f->add(many);
        int t = 0;
        ui::Window* w = f->start(brwCust(f->env), &t);
        QVERIFY(w);
        // The days field is left at 0, so the cut-off is today and every contact here would lose
        // its date if the purge ran.
        QTest::mouseClick(button(w, "?BUTTON12"), Qt::LeftButton);
        QVERIFY(QApplication::overrideCursor());
        // Pressed before the test lets the event loop turn, so the close comes ahead of the first
        // batch.
        QTest::mouseClick(button(w, "?CLOSE"), Qt::LeftButton);
        QTRY_VERIFY(!f->threads.thread(t));
        // The wait cursor belongs to the whole application, so a browse that closed without giving
        // it back would leave it on every other window.
        QVERIFY(!QApplication::overrideCursor());
        // The closed browse has let go of the Contacts file; a purge still holding on to it would
        // show here.
        QCOMPARE(f->files->contacts().fm.users(), 0);
        QTest::qWait(20);  // no batch runs after the close
        for (const auto& r : f->stored())
            QCOMPARE(r.integer(data::con::RCDATE), std::int64_t(kToday - 100));
    }

    void purgeRefusesDaysBeyondThreeDigits_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("too large") << "1000";
        QTest::newRow("too small") << "-1000";
        // The second character is the letter o, not a zero.
        QTest::newRow("letters") << "3o";
        QTest::newRow("decimals") << "1.5";
    }
    void purgeRefusesDaysBeyondThreeDigits() {
        QFETCH(QString, typed);
        Contact c;
        c.pid = 1;
        // Five days back, so a lenient reading of the field would show: "3o" taken as 3 or "1.5"
        // taken as 1 puts the cut-off after this date, and the purge would clear it.
        c.rcdate = kToday - 5;
        f->add({c});
        ui::Window* w = f->start(brwCust(f->env));
        auto* days = w->control<QLineEdit>("?RCLDAYS");
        days->setText(typed);
        QTest::mouseClick(button(w, "?BUTTON12"), Qt::LeftButton);
        // The cursor is the sign of a running purge, so a refused entry has not started one.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!days->toolTip().isEmpty());
        QVERIFY(days->property("vxRefused").toBool());
        // Gives a purge started by mistake time to run its timer ticks before the date is checked.
        QTest::qWait(20);
        QCOMPARE(f->stored(1).integer(data::con::RCDATE), std::int64_t(kToday - 5));
        // -999 is the smallest accepted: the cut-off moves 999 days ahead.
        days->setText("-999");
        QTest::mouseClick(button(w, "?BUTTON12"), Qt::LeftButton);
        QTRY_VERIFY(!QApplication::overrideCursor());
        // An accepted value also takes the mark of the earlier refusal off the field.
        QVERIFY(!days->property("vxRefused").toBool());
        // The cut-off is 739999 here, far past the stored date, so the date goes.
        QCOMPARE(f->stored(1).integer(data::con::RCDATE), std::int64_t(0));
    }

    void printsAndBillingCallTheirProceduresOnThisThread() {
        f->add({edgeCases()[1], edgeCases()[3]});  // contacts 2 and 4
        std::vector<std::string> calls;
        std::vector<std::int64_t> buffered;
        std::vector<int> threadsSeen;
        // The name is captured by value because the loop variable changes with each round, while
        // the lists are shared by reference and must outlive the clicks.
        for (const char* name : {"PrintRecord", "PrintHOTList", "BrwWrk", "PrintEnvelope"})
            f->procedures[name] = [&, name](ui::Call& call) {
                calls.push_back(name);
                buffered.push_back(f->files->contacts().buffer.number(data::con::PID));
                threadsSeen.push_back(call.thread().id());
                // A contact added meanwhile shows after the call (the list is refreshed).
                Contact extra;
                // The call has already been added to the list, so the first one stores contact
                // 101, the second 102, and so on. The highest number shown then tells when the
                // list was last read.
                extra.pid = 100 + std::int64_t(calls.size());
                f->add({extra});
            };
        int t = 0;
        ui::Window* w = f->start(brwCust(f->env), &t);
        QVERIFY(highlight(w, 4));
        QTest::mouseClick(button(w, "?BUTTON6"), Qt::LeftButton);
        QCOMPARE(calls, std::vector<std::string>{"PrintRecord"});
        // The highlighted contact is loaded into the buffer before the call, so the report finds
        // its record there.
        QCOMPARE(buffered.back(), std::int64_t(4));
        QCOMPARE(shownPids(w).back(), std::int64_t(101));
        // The refresh reads the rows again but keeps the highlight on the same contact.
        QCOMPARE(highlightedPid(w), std::int64_t(4));
        QTest::mouseClick(button(w, "?BUTTON8"), Qt::LeftButton);
        QCOMPARE(calls.back(), std::string("PrintHOTList"));
        // Contact 102 is in the file by now, but the list still ends at 101 because this button
        // does not read it again.
        QCOMPARE(shownPids(w).back(), std::int64_t(101));  // no refresh
        button(w, "?BUTTON13")->click();                   // hidden, but wired
        QCOMPARE(calls.back(), std::string("BrwWrk"));
        // The list is refreshed after this call, so it takes in 102 as well as 103.
        QCOMPARE(shownPids(w).back(), std::int64_t(103));
        button(w, "?BUTTON11")->click();
        QCOMPARE(calls.back(), std::string("PrintEnvelope"));
        // Each call saw the browse's own thread, so none of the procedures was started on a new
        // one.
        QCOMPARE(threadsSeen, std::vector<int>(4, t));
        // "Duplicate Record" does nothing.
        button(w, "?BUTTON7")->click();
        QCOMPARE(calls.size(), size_t(4));
    }

    // The work log is the browse of every contact's work, not of the highlighted one's:
    // with no contact listed it opens all the same.
    void billingOnAnEmptyListOpensTheWorkLog() {
        int opened = 0;
        f->procedures["BrwWrk"] = [&](ui::Call&) { ++opened; };
        int t = 0;
        ui::Window* w = f->start(brwCust(f->env), &t);
        QVERIFY(w);
        QVERIFY(shownPids(w).empty());
        // click() also works on a hidden button as long as it is enabled, so the wiring can be
        // tested without showing it.
        button(w, "?BUTTON13")->click();  // hidden, but wired
        QCOMPARE(opened, 1);
        QVERIFY(f->sink.messages().empty());
    }

    void exitAnswersCancelled() {
        int t = 0;
        ui::Window* w = f->start(brwCust(f->env), &t);
        QVERIFY(w);
        // While it is open the browse is named as the current procedure in the error manager; once
        // its thread has ended the name before it, here none, must be back.
        QCOMPARE(f->errors.procedure(), std::string("BrwCust"));
        QTest::mouseClick(button(w, "?CLOSE"), Qt::LeftButton);
        QTRY_VERIFY(!f->threads.thread(t));
        QCOMPARE(f->errors.procedure(), std::string());
        // Every open of Contacts by the browse has been matched by a close.
        QCOMPARE(f->files->contacts().fm.users(), 0);
    }
};
VX_QT_TEST(BrwCustTest);

#include "customer_browse_test.moc"
