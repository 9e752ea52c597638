// The call list window: reached from the Customers browse's tabs at the highlighted
// contact, its buttons bound to the call queue, "Open" on the same thread and back.

#include "contacts/call_list.h"

#include <QCheckBox>
#include <QImage>
#include <QProcess>

#include "contacts/customer_browse.h"
#include "customer_browse_fixture.h"
#include "platform/ui/gallery.h"
#include "platform/ui/text_viewer.h"
#include "reminder/reminder_window.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;

namespace {
// Day number that the pictures show as 04/24/2024. Recall dates are written relative to it, so
// which contacts are due doesn't depend on the real date.
constexpr runtime::DayNumber kToday = 739000;

// Five contacts covering the cases of the due list. Recall dates up to today are due, earliest
// first: Dana (-2), Ada (-1), Luis (0). Tom is five days ahead, and Priya, though the longest
// overdue, is left out by the category "Hide". Dana and Tom make up the HOT list.
std::vector<Contact> samples() {
    auto k = [](std::int64_t pid, const char* contact, const char* cat, runtime::DayNumber rc) {
        Contact c;
        c.pid = pid;
        c.contact = contact;
        c.company = std::string(contact) + " Supply";
        c.leadcat = cat;
        // Adding 10 keeps the suffix at two digits, so pid 1 gives the ten digits 3125550111.
        c.tp1 = "31255501" + std::to_string(10 + pid);
        c.rcdate = rc;
        return c;
    };
    return {k(1, "Dana Whitfield", "HOT", kToday - 2), k(2, "Luis Ortega", "Warm", kToday),
            k(3, "Priya Raman", "Hide", kToday - 9), k(4, "Tom Becker", "HOT", kToday + 5),
            k(5, "Ada Brandt", "", kToday - 1)};
}
}  // namespace

// Another station, a process of its own, marks contact `pid` called today.
bool calledElsewhere(const ContactFixture& f, std::int64_t pid) {
    QProcess p;
    p.start(VX_STATION_TOOL,
            {"set", f.dir.path(), QString::number(pid), "CON:LCL", QString::number(kToday)});
    // The exit code means something only after a normal exit, so a crash or a timeout of ten
    // seconds counts as failure too.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Qt Test finds the private slots through the meta-object and runs each as a test, which is why
// the moc output is included at the end. Each slot builds its own fixture and contacts, so none
// relies on what another wrote.
class CallListTest : public QObject {
    Q_OBJECT
private slots:
    void saysWhatAnotherStationCalledMeanwhile() {
        ContactFixture f;
        f.add(samples());
        int thread = 0;
        ui::Window* calls = f.start(callList(f.env, CallList::Due), &thread);
        QVERIFY(calls);
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Dana Whitfield"));
        QCOMPARE(shown(calls, "?POSITION"), QString());

        // The next one called elsewhere: passed over, and named.
        QVERIFY(calledElsewhere(f, 5));
        // Two watch intervals with the event loop running, so the other process's write can be
        // noticed before the step is taken.
        QTest::qWait(2 * int(data::kWatchInterval.count()));
        QTest::mouseClick(button(calls, "?NEXT"), Qt::LeftButton);
        // Ada, due a day before Luis, would have been next.
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Luis Ortega"));
        QVERIFY2(shown(calls, "?POSITION").contains("Ada Brandt"),
                 qPrintable(shown(calls, "?POSITION")));

        // The one shown called elsewhere: said at once.
        QVERIFY(calledElsewhere(f, 2));
        // No button is pressed here: the window has to pick up the write by itself, within three
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(shown(calls, "?POSITION"),
                                  QString("Marked called today at another station"), 3000);
        QCOMPARE(shown(calls, "?CON:LCL"), QString("04/24/2024"));
        calls->close();
    }

    void fromTheRecallTabAtTheHighlightedContactAndBack() {
        ContactFixture f;
        f.add(samples());
        f.procedures["CallList"] = callList(f.env, CallList::Due);
        ui::Request formRequest = 0;
        std::int64_t formPid = 0;
        // A bare form that notes, as it opens, the request it was given and the contact in the
        // shared buffer. Both are checked after "Open" is pressed.
        f.procedures["UpdCustomer"] = [&](ui::Call& call) {
            formRequest = ui::takeRequest(call.thread());
            formPid = f.files->contacts().buffer.number(data::con::PID);
            auto* w = new QWidget;
            w->setObjectName("UpdCustomer");
            call.open(w);
        };
        int thread = 0;
        ui::Window* browse = f.start(brwCust(f.env), &thread);
        QVERIFY(browse);
        QVERIFY(selectTab(browse, "Recall Date"));
        QTRY_VERIFY(highlight(browse, 5));
        QTest::mouseClick(button(browse, "?CALLLIST:6"), Qt::LeftButton);
        ui::Window* calls = nullptr;
        // The assignment is repeated on every retry, so calls ends up as the thread's top window
        // once the list has opened. The null test guards the name lookup.
        QTRY_VERIFY((calls = f.top(thread)) && calls->objectName() == "CallList");
        // Dana is due earlier, so showing Ada proves that the list started at the highlighted
        // contact.
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Ada Brandt"));
        QCOMPARE(shown(calls, "?CON:COMPANY"), QString("Ada Brandt Supply"));

        // Enter in the note adds it, and only that: "Called" is a key of its own.
        retype(entry(calls, "?NOTE"), "no answer");
        QTest::keyClick(entry(calls, "?NOTE"), Qt::Key_Return);
        QCOMPARE(std::get<std::string>(f.stored(5).values[data::con::REMARKS]),
                 std::string("04/24/2024 no answer"));
        QCOMPARE(f.stored(5).integer(data::con::LCL), std::int64_t(0));

        QTest::mouseClick(button(calls, "?CALLED"), Qt::LeftButton);
        QCOMPARE(f.stored(5).integer(data::con::LCL), std::int64_t(kToday));
        QCOMPARE(shown(calls, "?CON:LCL"), QString("04/24/2024"));

        retype(entry(calls, "?NOTE"), "left a message");
        QTest::mouseClick(button(calls, "?ADDNOTE"), Qt::LeftButton);
        QCOMPARE(std::get<std::string>(f.stored(5).values[data::con::REMARKS]),
                 std::string("04/24/2024 no answer\n04/24/2024 left a message"));
        QVERIFY(entry(calls, "?NOTE")->text().isEmpty());
        QCOMPARE(calls->control<ui::TextViewer>("?CON:REMARKS")->toPlainText(),
                 QString("04/24/2024 no answer\n04/24/2024 left a message"));

        retype(entry(calls, "?DAYS"), "3");
        QTest::mouseClick(button(calls, "?RECALL"), Qt::LeftButton);
        // Counted from today, not from the old recall date: 739000 + 3 = 739003, where Ada's old
        // date of 738999 would have given 739002.
        QCOMPARE(f.stored(5).integer(data::con::RCDATE), std::int64_t(kToday + 3));
        // A refused number of days writes nothing.
        retype(entry(calls, "?DAYS"), "x");
        QTest::mouseClick(button(calls, "?RECALL"), Qt::LeftButton);
        QCOMPARE(f.stored(5).integer(data::con::RCDATE), std::int64_t(kToday + 3));

        QTest::mouseClick(button(calls, "?NEXT"), Qt::LeftButton);
        // Ada is no longer due after the recall, yet the step goes on from her old place to Luis
        // instead of starting over at Dana.
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Luis Ortega"));

        QTest::mouseClick(button(calls, "?OPEN"), Qt::LeftButton);
        // The form is a plain QWidget rather than a ui::Window, so it is looked up as the thread's
        // active window.
        QTRY_COMPARE(f.threads.thread(thread)->activeWindow()->objectName(),
                     QString("UpdCustomer"));
        QCOMPARE(formRequest, ui::ReqChange);
        QCOMPARE(formPid, std::int64_t(2));
        f.threads.thread(thread)->activeWindow()->close();
        // Comparing pointers shows that the same list window is back, still at Luis, and not a new
        // one.
        QTRY_COMPARE(f.top(thread), calls);
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Luis Ortega"));

        // The HOT list, chosen in the window, from its first.
        calls->control<QCheckBox>("?HOTLIST")->setChecked(true);
        // Luis is "Warm" and so not on the HOT list, which leaves no place to keep.
        QCOMPARE(shown(calls, "?CON:CONTACT"), QString("Dana Whitfield"));
        calls->close();
        QTRY_COMPARE(f.top(thread), browse);
    }

    void anEmptyListLeavesNothingToPress() {
        ContactFixture f;
        ui::Window* calls = f.start(callList(f.env, CallList::Due));
        QVERIFY(calls);
        // The window still opens without any contact, but the buttons that need one are disabled.
        QVERIFY(!button(calls, "?CALLED")->isEnabled());
        QVERIFY(!button(calls, "?NEXT")->isEnabled());
        QCOMPARE(shown(calls, "?POSITION"), QString("No contact due for a call"));
    }

    void gallery() {
        ContactFixture f;
        f.add(samples());
        {  // the first contact's remarks, longer than a line and in paragraphs
            auto& c = f.files->contacts();
            c.rm.open();
            // The key value goes into the buffer first, since the fetch looks the record up by it.
            // The memo is set only after the fetch, so the update writes the stored contact back
            // with nothing but its remarks changed.
            c.buffer.setNumber(data::con::PID, 1);
            QCOMPARE(c.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
            c.buffer.setMemo(
                data::con::REMARKS,
                "04/18/2024 asked for the price list of the spring range and the order form "
                "for the new shop; sent both by mail the same day\n04/22/2024 no answer, "
                "call again");
            QCOMPARE(c.fm.update(data::ChangedText::Plain), data::Outcome::Ok);
            c.rm.close();
        }
        // Dana has the earliest due date, so the window opens on her and the picture shows the
        // long remarks.
        ui::Window* calls = f.start(callList(f.env, CallList::Due));
        QVERIFY(calls);
        QString file = ui::writeGalleryImage(calls, QStringLiteral(VX_GALLERY_DIR), "CallList");
        // Loading the file again proves that a readable image was written, not just that a name
        // came back.
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
        const auto due = reminder::readDueContacts(f.dir.path().toStdString(), kToday);
        // Dana, Luis and Ada; Tom's date is ahead and Priya is hidden, the same choice as in the
        // due list.
        QCOMPARE(due.count, std::int64_t(3));
        ui::Window* r = reminder::buildReminder(f.builder, due);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        QCOMPARE(r->control<QLabel>("?COUNT")->text(), QString("3 contacts due for a call"));
        file = ui::writeGalleryImage(r, QStringLiteral(VX_GALLERY_DIR), "Reminder");
        QVERIFY(!file.isEmpty() && !QImage(file).isNull());
        // This window was built directly and not started on a thread, so the test deletes it
        // itself.
        delete r;
    }
};
VX_QT_TEST(CallListTest);

#include "call_list_test.moc"
