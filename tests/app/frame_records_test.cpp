// The real procedures inside the real frame, on data files of their own: the current
// contact of the Customers browse after every way of moving the highlight (the phone
// under the list, the HOT buttons, the "Salesman" tab), and Exit as the run's first
// menu choice while a form answers "Save Record" with Cancel from a real message box.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <map>
#include <memory>

#include "app/main_frame.h"
#include "app/real_frame.h"
#include "data/faulty_database.h"
#include "data/field_ids.h"
#include "platform/runtime/picture.h"
#include "platform/storage/database.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/message_box_sink.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::app;

namespace {

constexpr int kContacts = 80;  // several pages of the list in its child window

using vx::test::phoneOf;
using vx::test::RealFrame;

QTableView* listOf(ui::Window* w) { return w->control<QTableView>("?BROWSE:1"); }
ui::BrowseList* browseOf(ui::Window* w) { return listOf(w)->findChild<ui::BrowseList*>(); }
std::int64_t highlightedPid(ui::Window* w) {
    const storage::Record* r = browseOf(w)->currentRecord();
    return r ? r->integer(data::con::PID) : 0;
}
void wheel(ui::Window* w, int delta) {
    QWidget* vp = listOf(w)->viewport();
    const QPointF at = vp->rect().center();
    QWheelEvent e(at, vp->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &e);
}
void key(ui::Window* w, Qt::Key k) { QTest::keyClick(listOf(w), k); }
bool selectTab(ui::Window* w, const QString& caption) {
    auto* sheet = w->control<QTabWidget>("?CURRENTTAB");
    for (int i = 0; sheet && i < sheet->count(); ++i)
        if (sheet->tabText(i) == caption) {
            sheet->setCurrentIndex(i);
            return true;
        }
    return false;
}

// Answers each real message box titled `title` as scripted (then Cancel), from inside
// the box's own event loop, as a user would; counts the boxes.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer(QString title, std::vector<QMessageBox::StandardButton> answers)
        : m_title(std::move(title)), m_answers(std::move(answers)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible() || box->windowTitle() != m_title || box == m_last)
                    continue;
                m_last = box;
                const auto answer =
                    m_asked < m_answers.size() ? m_answers[m_asked] : QMessageBox::Cancel;
                ++m_asked;
                if (QAbstractButton* b = box->button(answer)) b->click();
            }
        });
        m_timer.start(10);
    }
    size_t asked() const { return m_asked; }

private:
    QString m_title;
    std::vector<QMessageBox::StandardButton> m_answers;
    size_t m_asked = 0;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

}  // namespace

class FrameRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Every way of moving the highlight, inside the frame's child window: afterwards the
    // phone under the list is the highlighted contact's, "&Add to HOT List" puts that
    // contact on the HOT list and the "Salesman" tab lists that contact's salesman.
    void theCurrentContactIsTheHighlightedOne_data() {
        QTest::addColumn<QString>("move");
        for (const char* m :
             {"Down past the last row", "Up past the first row", "PgDn from the last row",
              "PgUp from the first row", "wheel past the last row", "wheel past the first row",
              "scroll arrow past the last row", "scroll page down from the last row",
              "thumb dragged", "locator", "End", "Home onto the same line", "click on a row",
              "re-read once the highlighted contact is gone"})
            QTest::newRow(m) << QString(m);
    }
    void theCurrentContactIsTheHighlightedOne() {
        QFETCH(QString, move);
        RealFrame h;
        h.addContacts(kContacts);
        ui::Window* w = h.customersOnTheSplashThread();
        QVERIFY(w);
        ui::BrowseList* list = browseOf(w);
        const int rows = list->model().rowCount();
        QVERIFY2(rows >= 4 && rows < kContacts / 3, qPrintable(QString::number(rows)));
        QScrollBar* bar = list->scrollBar();
        auto toEnd = [&] { key(w, Qt::Key_End); };
        const std::map<QString, std::function<void()>> moves = {
            {"Down past the last row",
             [&] {
                 list->setCurrentRow(rows - 1);
                 key(w, Qt::Key_Down);
             }},
            {"Up past the first row",
             [&] {
                 toEnd();
                 list->setCurrentRow(0);
                 key(w, Qt::Key_Up);
             }},
            {"PgDn from the last row",
             [&] {
                 list->setCurrentRow(rows - 1);
                 key(w, Qt::Key_PageDown);
             }},
            {"PgUp from the first row",
             [&] {
                 toEnd();
                 list->setCurrentRow(0);
                 key(w, Qt::Key_PageUp);
             }},
            {"wheel past the last row",
             [&] {
                 list->setCurrentRow(rows - 1);
                 wheel(w, -120);
             }},
            {"wheel past the first row",
             [&] {
                 toEnd();
                 list->setCurrentRow(0);
                 wheel(w, 120);
             }},
            {"scroll arrow past the last row",
             [&] {
                 list->setCurrentRow(rows - 1);
                 bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             }},
            {"scroll page down from the last row",
             [&] {
                 list->setCurrentRow(rows - 1);
                 bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
             }},
            {"thumb dragged",
             [&] {
                 bar->setSliderDown(true);
                 bar->setSliderPosition(600);
                 bar->setSliderDown(false);
             }},
            {"locator", [&] { QTest::keyClicks(listOf(w), "6"); }},
            {"End", toEnd},
            {"Home onto the same line",
             [&] {
                 toEnd();
                 list->setCurrentRow(0);
                 key(w, Qt::Key_Home);
             }},
            {"click on a row",
             [&] {
                 const QRect r = listOf(w)->visualRect(list->model().index(3, 0));
                 QTest::mouseClick(listOf(w)->viewport(), Qt::LeftButton, {}, r.center());
             }},
            {"re-read once the highlighted contact is gone",
             [&] {
                 // Another station deletes it; "Print Record" finds it gone and re-reads,
                 // which puts its successor on the highlighted line.
                 list->setCurrentRow(1);
                 const storage::Record gone = *list->currentRecord();
                 auto& c = h.ctx.data->contacts();
                 c.rm.open();
                 QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
                 QVERIFY(c.fm.file()->remove(gone).ok());
                 c.rm.close();
                 h.sink.setDefault(runtime::Answer::Ok);
                 QTest::mouseClick(w->control<QPushButton>("?BUTTON6"), Qt::LeftButton);
                 QVERIFY(highlightedPid(w) != gone.integer(data::con::PID));
             }},
        };
        const std::int64_t before = highlightedPid(w);
        moves.at(move)();
        const std::int64_t pid = highlightedPid(w);
        QVERIFY(pid != 0);
        if (move != "Home onto the same line") QVERIFY(pid != before);

        static const runtime::Picture picture = runtime::Picture::literal("@p(###) ###-####pb");
        QCOMPARE(w->control<QLabel>("?CON:TP1")->text(),
                 QString::fromStdString(picture.format(runtime::Value(phoneOf(pid)))));

        QTest::mouseClick(w->control<QPushButton>("?BUTTON9"), Qt::LeftButton);
        for (const storage::Record& r : h.stored())
            QCOMPARE(r.text(data::con::LEADCAT),
                     std::string(r.integer(data::con::PID) == pid ? "HOT" : ""));

        QVERIFY(selectTab(w, "Salesman"));
        std::vector<std::int64_t> listed;
        for (const auto& r : list->model().rows()) listed.push_back(r.integer(data::con::PID));
        QCOMPARE(listed, std::vector<std::int64_t>{pid});
    }

    // Exit as the run's first choice posts a close to the splash thread (whose top window
    // is the form) as well as closing every window: the form asks once, Cancel keeps
    // everything open, the next Exit and the close box ask again, and closing the form
    // afterwards leaves the program running.
    void exitFirstWithAFormThatCancelsKeepsEverythingOpen() {
        RealFrame h;
        h.addContacts(3);
        ui::MessageBoxSink boxes(h.frame.get());
        h.ctx.errors.setSink(&boxes);
        ui::Window* customers = h.customersOnTheSplashThread();
        QVERIFY(customers);
        const int t = h.frame->splashThread();
        QTest::mouseClick(customers->control<QPushButton>("?CHANGE:2"), Qt::LeftButton);
        ui::Window* form = h.topOf(t);
        QVERIFY(form && form != customers);
        auto* name = form->control<QLineEdit>("?CON:CONTACT");
        QVERIFY(name);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Changed");
        QSignalSpy closed(h.frame.get(), &Frame::closed);
        BoxAnswerer answerer("Save Record", {QMessageBox::Cancel, QMessageBox::Cancel,
                                             QMessageBox::Cancel, QMessageBox::No});

        h.frame->menuItem("?EXIT")->trigger();
        QTRY_COMPARE(answerer.asked(), size_t(1));
        QTest::qWait(200);
        QCOMPARE(answerer.asked(), size_t(1));  // asked once for the one Exit
        QVERIFY(h.frame->isVisible());
        QCOMPARE(h.topOf(t), form);
        QCOMPARE(closed.count(), 0);

        h.frame->menuItem("?EXIT")->trigger();
        QTRY_COMPARE(answerer.asked(), size_t(2));
        h.frame->close();  // the close box (and Alt+F4) close the frame the same way
        QTRY_COMPARE(answerer.asked(), size_t(3));
        QTest::qWait(100);
        QCOMPARE(h.topOf(t), form);
        QCOMPARE(closed.count(), 0);

        // The form's own Cancel, answered No: it closes, and nothing else does.
        QTest::mouseClick(form->control<QPushButton>("?CANCEL"), Qt::LeftButton);
        QTRY_COMPARE(answerer.asked(), size_t(4));
        QTRY_COMPARE(h.topOf(t), customers);
        QTest::qWait(1500);
        QCOMPARE(closed.count(), 0);
        QVERIFY(h.frame->isVisible());
        QCOMPARE(h.topOf(t), customers);

        h.frame->menuItem("?EXIT")->trigger();
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(answerer.asked(), size_t(4));
        QVERIFY(h.frame->threads().threadIds().empty());
    }

    // A delete looks through the contact's issues and work records, and may wait for
    // another station's lock, under the wait cursor; what it tells comes after the
    // cursor is back.
    void aDeleteRunsUnderTheWaitCursorAndTellsAfterIt() {
        data::testing::FaultyDatabase* db = nullptr;
        RealFrame h([&db](RealFrame& f) {
            auto faulty = std::make_unique<data::testing::FaultyDatabase>(
                storage::openSqliteDatabase(f.dir.path().toStdString()));
            db = faulty.get();
            f.ctx.data = std::make_unique<data::DataFiles>(std::move(faulty), f.ctx.errors);
        });
        h.addContacts(2);
        auto& c = h.ctx.data->contacts();
        auto& i = h.ctx.data->issue();
        c.rm.open();
        i.buffer.clear();
        i.buffer.setNumber(data::iss::NUM, 1);
        i.buffer.setText(data::iss::CONPID, "2");
        QCOMPARE(i.fm.insert(), data::Outcome::Ok);
        auto load = [&](std::int64_t pid) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, pid);
            return c.fm.fetch(data::con::KeyPID) == data::Outcome::Ok;
        };
        std::vector<bool> waiting;
        db->faulty("Contacts").whileRemoving = [&] {
            waiting.push_back(QApplication::overrideCursor() &&
                              QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        };
        QVERIFY(load(1));
        QCOMPARE(c.rm.remove(false), data::Outcome::Ok);
        QCOMPARE(waiting, std::vector<bool>{true});
        QVERIFY(!QApplication::overrideCursor());

        // Contact 2 has an issue: the delete is refused with a message.
        std::vector<bool> busyWhileShown;
        h.sink.setWhileShown([&](const runtime::Message&) {
            busyWhileShown.push_back(QApplication::overrideCursor() != nullptr);
        });
        QVERIFY(load(2));
        QCOMPARE(c.rm.remove(false), data::Outcome::Failed);
        h.sink.setWhileShown({});
        QCOMPARE(busyWhileShown, std::vector<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
        c.rm.close();
    }
};
VX_QT_TEST(FrameRecordsTest);

#include "frame_records_test.moc"
