// The issue browse and form driven through their labels: the contact's own issues on
// the "PID" tab and every issue on the others, a new issue tied to the contact in the
// Contacts buffer on any tab, cancelled inserts leaving nothing behind, the contact
// shown above another contact's issue, delete; the browse called from the customer
// form while a new contact is being added, and that contact given up with its issues.

#include <QPlainTextEdit>

#include "contacts/customer_browse.h"
#include "contacts/customer_browse_fixture.h"
#include "contacts/customer_form.h"
#include "issues/issue_browse.h"
#include "issues/issue_form.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/picture.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts::test;
using runtime::Answer;

namespace {

struct Issue {
    std::string conpid, type, desc;
    runtime::DayNumber dateorg = 0;
};

}  // namespace

class IssueWindowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    std::unique_ptr<patterns::ProcedureEnv> env;
    int m_thread = 0;

    void addIssues(const std::vector<Issue>& list) {
        auto& iss = f->files->issue();
        iss.rm.open();
        for (const Issue& i : list) {
            iss.buffer.clear();
            QCOMPARE(iss.fm.reserveNumber(), data::Outcome::Ok);
            iss.buffer.setText(data::iss::CONPID, i.conpid);
            iss.buffer.setText(data::iss::TYPE, i.type);
            iss.buffer.setText(data::iss::DESC, i.desc);
            iss.buffer.setDate(data::iss::DATEORG, i.dateorg);
            QCOMPARE(iss.fm.insert(), data::Outcome::Ok);
        }
        iss.rm.close();
    }
    std::vector<storage::Record> storedIssues() { return f->storedIn(f->files->issue()); }
    // The contact in the Contacts record buffer, as the customer form leaves it.
    void current(std::int64_t pid, const char* contact = "Ann Lee",
                 const char* company = "Lee Co") {
        auto& c = f->files->contacts().buffer;
        c.clear();
        c.setNumber(data::con::PID, pid);
        c.setText(data::con::CONTACT, contact);
        c.setText(data::con::COMPANY, company);
    }
    ui::Window* openBrowse() {
        ui::Window* w = f->start(issues::brwIssue(*env), &m_thread);
        return w;
    }
    static std::vector<std::int64_t> nums(ui::Window* w) {
        std::vector<std::int64_t> out;
        for (const auto& r : browseOf(w)->model().rows()) out.push_back(r.integer(data::iss::NUM));
        return out;
    }
    static void showTab(ui::Window* w, int tab) {
        w->control<QTabWidget>("?CURRENTTAB")->setCurrentIndex(tab);
    }
    ui::Window* top() { return f->top(m_thread); }
    // Whether `w` is the thread's active window again (a closed window goes at the next
    // turn of the event loop).
    bool backTo(ui::Window* w) {
        return QTest::qWaitFor([&] { return top() == w; }, 2000);
    }

private slots:
    void init() {
        f = std::make_unique<ContactFixture>();
        env = std::make_unique<patterns::ProcedureEnv>(
            patterns::ProcedureEnv{*f->files, f->errors, f->history, f->builder, f->clock, {}});
    }
    void cleanup() {
        env.reset();
        f.reset();
    }

    void thePidTabListsTheContactsIssuesAndTheOthersEveryIssue() {
        current(7);
        addIssues(
            {{"7", "Call", "b"}, {"8", "Assess", "a"}, {"07", "Zed", "c"}, {"7", "Bill", "d"}});
        ui::Window* w = openBrowse();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Browse the Issue File"));
        QVERIFY(button(w, "?SELECT:2")->isHidden());
        // "07" is not the text form of 7: it belongs to no contact's tab.
        QCOMPARE(nums(w), (std::vector<std::int64_t>{1, 4}));
        showTab(w, 1);  // Type
        QCOMPARE(nums(w), (std::vector<std::int64_t>{2, 4, 1, 3}));
        QTest::keyClicks(listOf(w), "c");
        QCOMPARE(browseOf(w)->currentRecord()->integer(data::iss::NUM), std::int64_t(1));
        showTab(w, 2);  // Desc
        QCOMPARE(nums(w), (std::vector<std::int64_t>{2, 1, 3, 4}));
        showTab(w, 3);  // Num
        QCOMPARE(nums(w), (std::vector<std::int64_t>{1, 2, 3, 4}));
        // Opened for a contact without issues: an empty "PID" tab.
        w->close();
        current(9);
        w = openBrowse();
        QVERIFY(w);
        QVERIFY(nums(w).empty());
        QVERIFY(!button(w, "?CHANGE:3")->isEnabled());
        QVERIFY(!button(w, "?DELETE:3")->isEnabled());
        QVERIFY(button(w, "?INSERT:3")->isEnabled());
        QVERIFY(f->sink.messages().empty());
    }

    void aNewIssueIsTheContactsOnEveryTab() {
        current(7);
        ui::Window* w = openBrowse();
        QVERIFY(w);
        // Insert on the contact's tab, Cancel without typing: nothing asked, nothing kept.
        QTest::mouseClick(button(w, "?INSERT:3"), Qt::LeftButton);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        QCOMPARE(form->windowTitle(), QString("Adding a Issue Record"));
        QCOMPARE(shown(form, "?ISS:NUM"), QString("1"));
        QCOMPARE(entry(form, "?ISS:CONPID")->text(), QString("7"));
        QCOMPARE(entry(form, "?ISS:DATEORG")->text().toStdString(),
                 runtime::Picture::literal("@d2").format(runtime::Value(f->clock.today())));
        QVERIFY(entry(form, "?ISS:DATERES")->text().trimmed().isEmpty());
        QCOMPARE(shown(form, "?CON:CONTACT"), QString("Ann Lee"));
        QCOMPARE(shown(form, "?CON:COMPANY"), QString("Lee Co"));
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QVERIFY(f->sink.messages().empty());
        QVERIFY(storedIssues().empty());

        // On the "Num" tab the new issue still belongs to the contact.
        showTab(w, 3);
        QTest::mouseClick(button(w, "?INSERT:3"), Qt::LeftButton);
        form = top();
        retype(entry(form, "?ISS:DESC"), "Call back");
        form->control<QPlainTextEdit>("?ISS:MEMO:2")->setPlainText("asked for a quote");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        const auto stored = storedIssues();
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].text(data::iss::CONPID), std::string("7"));
        QCOMPARE(stored[0].text(data::iss::DESC), std::string("Call back"));
        QCOMPARE(stored[0].integer(data::iss::DATEORG), std::int64_t(f->clock.today()));
        QCOMPARE(stored[0].text(data::iss::MEMO), std::string("asked for a quote"));
        showTab(w, 0);
        QCOMPARE(nums(w), (std::vector<std::int64_t>{stored[0].integer(data::iss::NUM)}));
        QVERIFY(f->sink.messages().empty());
    }

    void aCancelledInsertWithTypingLeavesNoIssue() {
        current(7);
        ui::Window* w = openBrowse();
        QTest::mouseClick(button(w, "?INSERT:3"), Qt::LeftButton);
        ui::Window* form = top();
        retype(entry(form, "?ISS:DESC"), "Demo");
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Save Record"));
        QVERIFY(storedIssues().empty());
        QVERIFY(nums(w).empty());
    }

    void anotherContactsIssueShowsTheCurrentContactAndDeletes() {
        current(7);
        addIssues({{"8", "Visit", "site survey"}});
        ui::Window* w = openBrowse();
        showTab(w, 1);  // Type: every issue
        QCOMPARE(nums(w), (std::vector<std::int64_t>{1}));
        QTest::mouseClick(button(w, "?CHANGE:3"), Qt::LeftButton);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        QCOMPARE(form->windowTitle(), QString("Changing a Issue Record"));
        QCOMPARE(entry(form, "?ISS:CONPID")->text(), QString("8"));
        QCOMPARE(shown(form, "?CON:CONTACT"), QString("Ann Lee"));  // the buffer's, not 8's
        retype(entry(form, "?ISS:TYPE"), "Call");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QCOMPARE(storedIssues().at(0).text(data::iss::TYPE), std::string("Call"));
        QCOMPARE(storedIssues().at(0).text(data::iss::CONPID), std::string("8"));

        f->sink.script({Answer::Yes});
        QTest::mouseClick(button(w, "?DELETE:3"), Qt::LeftButton);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Confirm Delete"));
        QVERIFY(storedIssues().empty());
        QVERIFY(nums(w).empty());
    }

    // An issue written by another tool with " 5" as its contact: opened and left with OK
    // or Exit, it stays the issue of " 5", and nothing is asked.
    void anUntouchedContactNumberIsSavedAsStored_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Exit") << false;
    }
    void anUntouchedContactNumberIsSavedAsStored() {
        QFETCH(bool, ok);
        current(5);
        addIssues({{" 5", "Call", "  two  blanks"}});
        ui::Window* w = openBrowse();
        showTab(w, 3);  // Num: every issue
        QTest::mouseClick(button(w, "?CHANGE:3"), Qt::LeftButton);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        QCOMPARE(entry(form, "?ISS:CONPID")->text(), QString("5"));
        QTest::mouseClick(button(form, ok ? "?OK" : "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(storedIssues().at(0).text(data::iss::CONPID), std::string(" 5"));
        QCOMPARE(storedIssues().at(0).text(data::iss::DESC), std::string("  two  blanks"));
    }

    // "Tasks/Issues" on the customer form of a contact being added: the issues of its
    // reserved number (none), and a new one belongs to that number.
    void calledFromTheCustomerFormOfANewContact() {
        f->procedures["BrwIssue"] = issues::brwIssue(*env);
        auto& con = f->files->contacts();
        con.rm.open();
        con.buffer.clear();
        QCOMPARE(con.fm.reserveNumber(), data::Outcome::Ok);
        const std::int64_t pid = con.buffer.number(data::con::PID);
        con.rm.close();
        ui::Response answer = 0;
        m_thread = f->threads.start([&](ui::Call& c) {
            c.thread().setRequest(ui::ReqInsert);
            c.call(contacts::updCustomer(f->env), [&](ui::Response r) { answer = r; });
        });
        ui::Window* form = top();
        QVERIFY(form);
        retype(entry(form, "?CON:CONTACT"), "Nina Park");
        QTest::mouseClick(button(form, "?BUTTON4"), Qt::LeftButton);
        ui::Window* browse = top();
        QVERIFY(browse && browse != form);
        QVERIFY(nums(browse).empty());
        QTest::mouseClick(button(browse, "?INSERT:3"), Qt::LeftButton);
        ui::Window* issue = top();
        QCOMPARE(entry(issue, "?ISS:CONPID")->text(), QString::number(pid));
        QCOMPARE(shown(issue, "?CON:CONTACT"), QString("Nina Park"));
        retype(entry(issue, "?ISS:DESC"), "First call");
        QTest::mouseClick(button(issue, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(browse));
        QCOMPARE(nums(browse).size(), size_t(1));
        QTest::mouseClick(button(browse, "?CLOSE"), Qt::LeftButton);
        QVERIFY(backTo(form));
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Nina Park"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return answer != 0; }, 2000));
        QCOMPARE(f->stored(pid).text(data::con::CONTACT), std::string("Nina Park"));
        QCOMPARE(storedIssues().at(0).text(data::iss::CONPID), std::to_string(pid));
    }

    // The browse keeps the contact it was opened for: another Customers browse loading
    // contact 9 into the shared buffer changes neither the "PID" tab nor the contact a
    // new issue is tied to and the form shows, on any tab.
    void theBrowseKeepsItsContactWhateverAnotherWindowLoads() {
        f->procedures["BrwIssue"] = issues::brwIssue(*env);
        f->procedures["UpdCustomer"] = contacts::updCustomer(f->env);
        f->procedures["PrintRecord"] = [](ui::Call&) {};
        Contact ann, bob;
        ann.pid = 7, ann.contact = "Ann Lee", ann.company = "Lee Co";
        bob.pid = 9, bob.contact = "Bob Roe", bob.company = "Roe Inc";
        f->add({ann, bob});
        addIssues({{"7", "Call", "ann's"}, {"9", "Visit", "bob's"}});
        int mine = 0, other = 0;
        ui::Window* customers = f->start(contacts::brwCust(f->env), &mine);
        QVERIFY(customers && highlight(customers, 7));
        QTest::mouseClick(button(customers, "?CHANGE:2"), Qt::LeftButton);
        ui::Window* form = f->top(mine);
        QVERIFY(form && form != customers);
        QTest::mouseClick(button(form, "?BUTTON4"), Qt::LeftButton);  // Tasks/Issues
        ui::Window* w = f->top(mine);
        QVERIFY(w && w != form);
        QCOMPARE(nums(w), (std::vector<std::int64_t>{1}));

        ui::Window* elsewhere = f->start(contacts::brwCust(f->env), &other);
        QVERIFY(elsewhere && highlight(elsewhere, 9));
        QTest::mouseClick(button(elsewhere, "?BUTTON6"), Qt::LeftButton);  // loads 9
        QCOMPARE(f->files->contacts().buffer.number(data::con::PID), std::int64_t(9));

        for (int tab : {0, 3}) {  // "PID", then "Num"
            showTab(w, tab);
            if (tab == 0) QCOMPARE(nums(w), (std::vector<std::int64_t>{1}));
            QTest::mouseClick(button(w, "?INSERT:3"), Qt::LeftButton);
            ui::Window* issue = f->top(mine);
            QVERIFY(issue && issue != w);
            QCOMPARE(entry(issue, "?ISS:CONPID")->text(), QString("7"));
            QCOMPARE(shown(issue, "?CON:CONTACT"), QString("Ann Lee"));
            retype(entry(issue, "?ISS:DESC"), QString("new on tab %1").arg(tab));
            QTest::mouseClick(button(issue, "?OK"), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return f->top(mine) == w; }, 2000));
            // Between the two inserts another window loads 9 again.
            QTest::mouseClick(button(elsewhere, "?BUTTON6"), Qt::LeftButton);
        }
        const auto stored = storedIssues();
        QCOMPARE(stored.size(), size_t(4));
        for (size_t i = 2; i < 4; ++i)
            QCOMPARE(stored[i].text(data::iss::CONPID), std::string("7"));
        showTab(w, 0);
        QCOMPARE(nums(w).size(), size_t(3));  // 7's own, and the two new ones
        QTest::mouseClick(button(w, "?CLOSE"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f->top(mine) == form; }, 2000));
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Ann Lee"));
        QVERIFY(f->sink.messages().empty());
    }

    // A new contact given up after an issue was added under it (Insert, "Tasks/Issues",
    // add an issue, Exit, Exit): the issue goes with the number, and the next new
    // contact, who gets the same number, starts without issues.
    void theIssuesOfANewContactGivenUpGoWithItsNumber() {
        f->procedures["BrwIssue"] = issues::brwIssue(*env);
        f->procedures["UpdCustomer"] = contacts::updCustomer(f->env);
        addIssues({{"3", "Call", "another contact's"}});
        ui::Window* customers = f->start(contacts::brwCust(f->env), &m_thread);
        QVERIFY(customers);
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(button(customers, "?INSERT:2"), Qt::LeftButton);
            ui::Window* form = top();
            QVERIFY(form && form != customers);
            QCOMPARE(entry(form, "?CON:PID")->text(), QString("1"));
            QTest::mouseClick(button(form, "?BUTTON4"), Qt::LeftButton);
            ui::Window* browse = top();
            QVERIFY(browse && browse != form);
            QVERIFY2(nums(browse).empty(), "a given-back number kept its issue");
            QTest::mouseClick(button(browse, "?INSERT:3"), Qt::LeftButton);
            ui::Window* issue = top();
            QCOMPARE(entry(issue, "?ISS:CONPID")->text(), QString("1"));
            retype(entry(issue, "?ISS:DESC"), "Call back");
            QTest::mouseClick(button(issue, "?OK"), Qt::LeftButton);
            QVERIFY(backTo(browse));
            QCOMPARE(nums(browse).size(), size_t(1));
            QTest::mouseClick(button(browse, "?CLOSE"), Qt::LeftButton);
            QVERIFY(backTo(form));
            f->sink.script({Answer::No});  // should "Save Record" be asked
            QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
            QVERIFY(backTo(customers));
            QVERIFY(f->stored().empty());
            // Only the other contact's issue is left.
            QCOMPARE(storedIssues().size(), size_t(1));
            QCOMPARE(storedIssues()[0].text(data::iss::CONPID), std::string("3"));
        }
    }

    void gallery() {
        current(7, "Dana Whitfield", "Whitfield Roofing");
        const runtime::DayNumber today = f->clock.today();
        addIssues({{"7", "Quote", "Roof estimate for the warehouse", today - 12},
                   {"7", "Call", "Follow up on the estimate", today - 3},
                   {"12", "Visit", "Site survey", today - 1}});
        ui::Window* w = openBrowse();
        QVERIFY(w);
        QString file = ui::writeGalleryImage(w, QStringLiteral(VX_GALLERY_DIR), "BrwIssue");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
        QTest::mouseClick(button(w, "?CHANGE:3"), Qt::LeftButton);
        ui::Window* form = top();
        QVERIFY(form && form != w);
        file = ui::writeGalleryImage(form, QStringLiteral(VX_GALLERY_DIR), "UpdateIssue");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
    }
};
VX_QT_TEST(IssueWindowsTest);

#include "issue_windows_test.moc"
