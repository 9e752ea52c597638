// The work browse and form driven through their labels: the six orders, clocking in and
// out with the figures they make, what OK saves, the rules for the end of the work, and
// which contact a new work record is for (the one in the Contacts buffer: chosen with
// "Select Contacts", or left there by the form's contact reload).

#include <QPlainTextEdit>

#include "billing/work_browse.h"
#include "contacts/customer_browse_fixture.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/time_number.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts::test;
using runtime::Answer;
using runtime::timeFromHms;
using namespace vx::data::wrk;

namespace {

struct Work {
    std::int64_t pid;
    std::string company, custname;
    runtime::DayNumber datein = 0, dateout = 0;
    runtime::TimeNumber timein = 0, timeout = 0;
    std::int64_t et = 0;  // hundredths of an hour
};

std::string date2(runtime::DayNumber day) {
    return runtime::Picture::literal("@d2").format(runtime::Value(day));
}

}  // namespace

class WorkWindowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    std::unique_ptr<patterns::ProcedureEnv> env;
    int m_thread = 0;
    static constexpr runtime::DayNumber kToday = 739000;

    void addWork(const std::vector<Work>& list) {
        auto& w = f->files->work();
        w.rm.open();
        for (const Work& k : list) {
            w.buffer.clear();
            QCOMPARE(w.fm.reserveNumber(), data::Outcome::Ok);
            w.buffer.setNumber(PID, k.pid);
            w.buffer.setText(COMPANY, k.company);
            w.buffer.setText(CUSTNAME, k.custname);
            w.buffer.setDate(DATEIN, k.datein);
            w.buffer.setDate(DATEOUT, k.dateout);
            w.buffer.setTime(TIMEIN, k.timein);
            w.buffer.setTime(TIMEOUT, k.timeout);
            w.buffer.setDecimal(ET, k.et);
            QCOMPARE(w.fm.insert(), data::Outcome::Ok);
        }
        w.rm.close();
    }
    std::vector<storage::Record> storedWork() { return f->storedIn(f->files->work()); }
    // The contact in the Contacts record buffer, as the Customers browse leaves it.
    void current(std::int64_t pid, const char* contact, const char* company) {
        auto& c = f->files->contacts().buffer;
        c.clear();
        c.setNumber(data::con::PID, pid);
        c.setText(data::con::CONTACT, contact);
        c.setText(data::con::COMPANY, company);
    }
    ui::Window* top() { return f->top(m_thread); }
    bool backTo(ui::Window* w) {
        return QTest::qWaitFor([&] { return top() == w; }, 2000);
    }
    static std::vector<std::int64_t> nums(ui::Window* w) {
        std::vector<std::int64_t> out;
        for (const auto& r : browseOf(w)->model().rows()) out.push_back(r.integer(NUM));
        return out;
    }
    static void showTab(ui::Window* w, int tab) {
        w->control<QTabWidget>("?CURRENTTAB")->setCurrentIndex(tab);
    }
    // Presses `label` in the browse and returns the form it opens.
    ui::Window* form(ui::Window* browse, const char* label) {
        QTest::mouseClick(button(browse, label), Qt::LeftButton);
        ui::Window* w = top();
        return w != browse ? w : nullptr;
    }

private slots:
    void init() {
        f = std::make_unique<ContactFixture>();
        f->clock.setToday(kToday);
        env = std::make_unique<patterns::ProcedureEnv>(patterns::ProcedureEnv{
            *f->files, f->errors, f->history, f->builder, f->clock, f->env.procedure});
    }
    void cleanup() {
        env.reset();
        f.reset();
    }

    void everyTabListsEveryWorkRecordInItsOrder() {
        addWork({{30, "Cedar", "Zoe", kToday - 1, kToday},
                 {10, "Birch", "Yan", kToday - 3, kToday - 2},
                 {20, "Aspen", "Xia", kToday - 2, kToday - 1, 0, 0, 150}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Browse the Work File"));
        QCOMPARE(nums(w), (std::vector<std::int64_t>{1, 2, 3}));  // Num
        auto* select = button(w, "?SELECTCONTACTS");
        QVERIFY(!select->isVisible());
        showTab(w, 1);  // PID: all of them, by contact number
        QCOMPARE(nums(w), (std::vector<std::int64_t>{2, 3, 1}));
        QVERIFY(select->isVisible());
        showTab(w, 2);  // Company
        QCOMPARE(nums(w), (std::vector<std::int64_t>{3, 2, 1}));
        QVERIFY(!select->isVisible());
        showTab(w, 3);  // CustName
        QCOMPARE(nums(w), (std::vector<std::int64_t>{3, 2, 1}));
        showTab(w, 4);  // DateIn
        QCOMPARE(nums(w), (std::vector<std::int64_t>{2, 3, 1}));
        showTab(w, 5);  // DateOut
        QCOMPARE(nums(w), (std::vector<std::int64_t>{2, 3, 1}));
        // 1.50 hours in the ET column, without decimals.
        const auto& model = browseOf(w)->model();
        QCOMPARE(model.cellText(1, 8).trimmed(), QString("2"));
        QCOMPARE(model.cellText(0, 8).trimmed(), QString("0"));
    }

    void clockInThenOutLaterWithARate() {
        current(5, "Ann Lee", "Lee Co");
        f->clock.setNow(timeFromHms(9, 0));
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* in = form(w, "?INSERT:3");
        QVERIFY(in);
        QCOMPARE(in->windowTitle(), QString("Adding a Work Record"));
        QCOMPARE(shown(in, "?WRK:NUM:2"), QString("1"));
        QCOMPARE(entry(in, "?WRK:PID")->text(), QString("5"));
        QCOMPARE(entry(in, "?WRK:COMPANY")->text(), QString("Lee Co"));
        QCOMPARE(shown(in, "?WRK:CUSTNAME"), QString("Ann Lee"));
        QCOMPARE(entry(in, "?WRK:DATEIN")->text().toStdString(), date2(kToday));
        QCOMPARE(entry(in, "?WRK:TIMEIN")->text(), QString("9:00AM"));
        QCOMPARE(shown(in, "?WRK:ET"), QString("0.00"));
        QCOMPARE(shown(in, "?WRK:AMT"), QString("0.00"));
        // OK at once: saved as clocked in, ending where it started.
        QTest::mouseClick(button(in, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        storage::Record r = storedWork().at(0);
        QCOMPARE(r.integer(DATEOUT), std::int64_t(kToday));
        QCOMPARE(r.integer(TIMEOUT), std::int64_t(timeFromHms(9, 0)));
        QCOMPARE(r.integer(ET), std::int64_t(0));
        QCOMPARE(r.integer(PID), std::int64_t(5));

        // Later the same day: Clock Out at 14:30, a rate of 40.00.
        f->clock.setNow(timeFromHms(14, 30));
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        QTest::mouseClick(button(out, "?BUTTON3"), Qt::LeftButton);
        QCOMPARE(entry(out, "?WRK:TIMEOUT")->text(), QString("2:30PM"));
        QCOMPARE(shown(out, "?WRK:ET"), QString("5.50"));
        retype(entry(out, "?WRK:RATE"), "40");
        QCOMPARE(shown(out, "?WRK:AMT"), QString("220.00"));
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        r = storedWork().at(0);
        QCOMPARE(r.integer(TIMEOUT), std::int64_t(timeFromHms(14, 30)));
        QCOMPARE(r.integer(ET), std::int64_t(550));
        QCOMPARE(r.integer(RATE), std::int64_t(4000));
        QCOMPARE(r.integer(AMT), std::int64_t(22000));
        QVERIFY(f->sink.messages().empty());
    }

    // In at 23:00, out at 01:00 the next day: two hours, on the form and in the file.
    void workAcrossMidnightIsSavedAsItsHours() {
        addWork({{5, "Lee Co", "Ann Lee", kToday, 0, timeFromHms(23, 0), 0}});
        f->clock.setToday(kToday + 1);
        f->clock.setNow(timeFromHms(1, 0));
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        QTest::mouseClick(button(out, "?BUTTON3"), Qt::LeftButton);
        QCOMPARE(shown(out, "?WRK:ET"), QString("2.00"));
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        const storage::Record r = storedWork().at(0);
        QCOMPARE(r.integer(TIMEOUT), std::int64_t(timeFromHms(1, 0)));
        QCOMPARE(r.integer(ET), std::int64_t(200));
    }

    void theEndIsKeptAfterTheStartAndThePidStandsAlone() {
        addWork(
            {{5, "Lee Co", "Ann Lee", kToday, kToday, timeFromHms(9, 0), timeFromHms(17, 0), 800}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        // A Date Out before the Date In becomes the Date In when the entry is left.
        retype(entry(out, "?WRK:DATEOUT"), QString::fromStdString(date2(kToday - 3)));
        QCOMPARE(entry(out, "?WRK:DATEOUT")->text().toStdString(), date2(kToday));
        QCOMPARE(shown(out, "?WRK:ET"), QString("8.00"));
        // A new Time In changes nothing until the end is accepted again.
        retype(entry(out, "?WRK:TIMEIN"), "10:00AM");
        QCOMPARE(shown(out, "?WRK:ET"), QString("8.00"));
        retype(entry(out, "?WRK:TIMEOUT"), "8:00AM");  // before the start on the same day
        QCOMPARE(entry(out, "?WRK:TIMEOUT")->text(), QString("10:00AM"));
        QCOMPARE(shown(out, "?WRK:ET"), QString("0.00"));
        // Another number leaves the company and the name as they are.
        retype(entry(out, "?WRK:PID"), "77");
        QCOMPARE(entry(out, "?WRK:COMPANY")->text(), QString("Lee Co"));
        QCOMPARE(shown(out, "?WRK:CUSTNAME"), QString("Ann Lee"));
        // Cancel asks; No keeps what is stored.
        f->sink.script({Answer::No});
        QTest::mouseClick(button(out, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Save Record"));
        const storage::Record r = storedWork().at(0);
        QCOMPARE(r.integer(PID), std::int64_t(5));
        QCOMPARE(r.integer(ET), std::int64_t(800));
    }

    // Time In is primed to the hundredth of a second, more than its picture shows: an
    // insert left at once asks nothing and keeps nothing; OK at once saves what was primed.
    void anInsertLeftAtOnceAsksNothing_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void anInsertLeftAtOnceAsksNothing() {
        QFETCH(bool, ok);
        current(5, "Ann Lee", "Lee Co");
        const runtime::TimeNumber primed = timeFromHms(9, 0, 12, 34);
        f->clock.setNow(primed);
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* in = form(w, "?INSERT:3");
        QVERIFY(in);
        QCOMPARE(entry(in, "?WRK:TIMEIN")->text(), QString("9:00AM"));
        QTest::mouseClick(button(in, ok ? "?OK" : "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(storedWork().size(), size_t(ok ? 1 : 0));
        if (ok) QCOMPARE(storedWork().at(0).integer(TIMEIN), std::int64_t(primed));
    }

    // Text typed in the memo stays through the steps that redraw the form (Rate, Time Out,
    // Date Out accepted) and is saved by OK.
    void theTypedMemoIsKeptAndSaved() {
        addWork(
            {{5, "Lee Co", "Ann Lee", kToday, kToday, timeFromHms(9, 0), timeFromHms(17, 0), 800}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        auto* memo = out->control<QPlainTextEdit>("?WRK:MEMO");
        memo->setFocus();
        QTest::keyClicks(memo, "roof checked");
        retype(entry(out, "?WRK:RATE"), "40");
        QCOMPARE(memo->toPlainText(), QString("roof checked"));
        QTest::keyClicks(memo, ", gutter next");
        retype(entry(out, "?WRK:TIMEOUT"), "6:00PM");
        retype(entry(out, "?WRK:DATEOUT"), QString::fromStdString(date2(kToday)));
        QCOMPARE(memo->toPlainText(), QString("roof checked, gutter next"));
        QCOMPARE(shown(out, "?WRK:AMT"), QString("360.00"));
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        const storage::Record r = storedWork().at(0);
        QCOMPARE(r.text(MEMO), std::string("roof checked, gutter next"));
        QCOMPARE(r.integer(AMT), std::int64_t(36000));
    }

    // A refused Time Out stops OK there, named in a message; nothing of it is saved, and
    // the old value does not go in its place unseen.
    void aRefusedEntryStopsOk() {
        addWork(
            {{5, "Lee Co", "Ann Lee", kToday, kToday, timeFromHms(9, 0), timeFromHms(17, 0), 800}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        QLineEdit* timeOut = entry(out, "?WRK:TIMEOUT");
        retype(timeOut, "25:99PM");
        QVERIFY(timeOut->property("vxRefused").toBool());
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QTest::qWait(20);
        QVERIFY(top() == out);  // still open
        QCOMPARE(timeOut->text(), QString("25:99PM"));
        QCOMPARE(out->focusWidget(), timeOut);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Entry Refused"));
        QVERIFY(QString::fromStdString(f->sink.messages()[0].text).contains("\"Time Out\""));
        // Mended, OK saves it.
        retype(timeOut, "6:00PM");
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QCOMPARE(storedWork().at(0).integer(TIMEOUT), std::int64_t(timeFromHms(18, 0)));
        QCOMPARE(storedWork().at(0).integer(ET), std::int64_t(900));
    }

    // An amount beyond what Billing Amt holds is refused at the entry that made it, with a
    // message; OK saves nothing until it fits.
    void anAmountTooLargeIsRefusedAtItsEntry_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");  // a Date Out is typed as days after Date In
        QTest::addColumn<QString>("rate");   // typed first
        QTest::newRow("Rate") << "?WRK:RATE"
                              << "5000"
                              << "";
        QTest::newRow("Date Out") << "?WRK:DATEOUT"
                                  << "500"
                                  << "1000";
    }
    void anAmountTooLargeIsRefusedAtItsEntry() {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, rate);
        // 100 days: 2400.00 hours.
        addWork({{5, "Lee Co", "Ann Lee", kToday - 100, kToday, timeFromHms(9, 0),
                  timeFromHms(9, 0), 240000}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        if (!rate.isEmpty()) retype(entry(out, "?WRK:RATE"), rate);
        QVERIFY(f->sink.messages().empty());
        const QByteArray name = label.toLatin1();
        QLineEdit* e = entry(out, name.constData());
        if (label == "?WRK:DATEOUT")
            typed = QString::fromStdString(date2(kToday - 100 + typed.toInt()));
        retype(e, typed);
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Amount Too Large"));
        QVERIFY(e->property("vxRefused").toBool());
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QTest::qWait(20);
        QVERIFY(top() == out);  // still open
        QCOMPARE(f->sink.messages().size(), size_t(2));
        f->sink.script({Answer::No});
        QTest::mouseClick(button(out, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        const storage::Record r = storedWork().at(0);
        QCOMPARE(r.integer(AMT), std::int64_t(0));
        QCOMPARE(r.integer(RATE), std::int64_t(0));
        QCOMPARE(r.integer(ET), std::int64_t(240000));
    }

    // A later Date Out with no Time Out: what is saved is the figure of the saved dates
    // and times.
    void aLaterDateOutWithoutATimeOutSavesItsFigure() {
        addWork({{5, "Lee Co", "Ann Lee", kToday, 0, timeFromHms(9, 0), 0}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        ui::Window* out = form(w, "?CHANGE:3");
        QVERIFY(out);
        retype(entry(out, "?WRK:DATEOUT"), QString::fromStdString(date2(kToday + 1)));
        QTest::mouseClick(button(out, "?OK"), Qt::LeftButton);
        QVERIFY(backTo(w));
        const storage::Record r = storedWork().at(0);
        QCOMPARE(r.integer(DATEOUT), std::int64_t(kToday + 1));
        const std::int64_t figure = (r.integer(DATEOUT) - r.integer(DATEIN)) * 2400 +
                                    (r.integer(TIMEOUT) - r.integer(TIMEIN)) / 3600;
        QCOMPARE(r.integer(ET), figure);
        QCOMPARE(r.integer(ET), std::int64_t(2400));
    }

    // The contact for a new work record: the one chosen with "Select Contacts", and after
    // a work record was opened, that record's contact.
    void aNewWorkRecordIsForTheContactInTheBuffer() {
        f->add({{5, "", "Ann Lee", "Lee Co"}, {9, "", "Bo Ng", "Ng Ltd"}});
        addWork({{5, "Lee Co", "Ann Lee", kToday, kToday}});
        current(1, "Someone", "Else");
        int selections = 0;
        f->procedures["SelectContacts"] = [&](ui::Call& c) {
            ++selections;
            QCOMPARE(ui::takeRequest(c.thread()), ui::ReqSelect);
            auto& con = f->files->contacts();
            con.buffer.clear();
            con.buffer.setNumber(data::con::PID, 9);
            con.fm.fetch(data::con::KeyPID);
            c.answer(ui::RespCompleted);
        };
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        showTab(w, 1);
        QTest::mouseClick(button(w, "?SELECTCONTACTS"), Qt::LeftButton);
        QCOMPARE(selections, 1);
        QCOMPARE(nums(w), (std::vector<std::int64_t>{1}));  // not narrowed
        ui::Window* in = form(w, "?INSERT:3");
        QVERIFY(in);
        QCOMPARE(entry(in, "?WRK:PID")->text(), QString("9"));
        QCOMPARE(shown(in, "?WRK:CUSTNAME"), QString("Bo Ng"));
        QTest::mouseClick(button(in, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));

        // Opening contact 5's work record loads contact 5 into the buffer.
        showTab(w, 0);
        ui::Window* change = form(w, "?CHANGE:3");
        QVERIFY(change);
        QCOMPARE(f->files->contacts().buffer.text(data::con::CONTACT), std::string("Ann Lee"));
        QTest::mouseClick(button(change, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        in = form(w, "?INSERT:3");
        QCOMPARE(entry(in, "?WRK:PID")->text(), QString("5"));
        QTest::mouseClick(button(in, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backTo(w));
        QCOMPARE(storedWork().size(), size_t(1));
    }

    void gallery() {
        addWork({{5, "Whitfield Roofing", "Dana Whitfield", kToday - 2, kToday - 2,
                  timeFromHms(9, 0), timeFromHms(11, 30), 250},
                 {12, "Raman Dental", "Priya Raman", kToday - 1, kToday - 1, timeFromHms(13, 0),
                  timeFromHms(14, 0), 100}});
        ui::Window* w = f->start(billing::brwWrk(*env), &m_thread);
        QVERIFY(w);
        QString file = ui::writeGalleryImage(w, QStringLiteral(VX_GALLERY_DIR), "BrwWrk");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
        ui::Window* change = form(w, "?CHANGE:3");
        QVERIFY(change);
        file = ui::writeGalleryImage(change, QStringLiteral(VX_GALLERY_DIR), "UpdateWork");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
    }
};
VX_QT_TEST(WorkWindowsTest);

#include "work_windows_test.moc"
