// The drafts a run left behind, offered back in the real frame at the next start: the
// "Unsaved Forms" window lists them, Enter opens the first on its record with what was
// typed, a new record's draft gets a number of its own, Discard asks first, and the
// drafts of another run still working are not offered.

#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "app/real_frame.h"
#include "data/field_ids.h"
#include "patterns/form_drafts.h"
#include "platform/ui/gallery.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::app;

// Runs the real frame over a temporary folder of drafts and session locks, and checks what its
// opening offers and what becomes of each draft. A test calls start() first, since store(),
// plant() and kept() all work through the frame it builds; it then plants drafts under other
// session names and only afterwards opens the frame, which brings up the offer. The lock test
// stops after start(), because the sweep belongs to building the drafts object and not to opening
// the frame.
class FrameDraftsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_station;
    // Declared after the folder, so it is destroyed before the folder is removed.
    std::unique_ptr<test::RealFrame> r;

    std::string folder() const { return m_station.path().toStdString(); }
    // Opens a second store on the same folder, apart from the one the frame holds, so the tests
    // see what is really kept there. It needs a started frame for its database.
    std::unique_ptr<storage::DraftStore> store() {
        storage::Error e;
        return r->ctx.data->database().openDrafts(folder(), e);
    }
    // A draft as a run `session` left it.
    storage::Draft plant(const std::string& session, ui::Request request, std::int64_t pid,
                         std::vector<std::pair<std::string, std::string>> typed, int when) {
        // The contacts buffer is borrowed to build the record a draft carries. A change fetches
        // the stored contact by its number first; an insert has nothing to fetch and gets only a
        // number and a position.
        auto& c = r->ctx.data->contacts();
        c.rm.open();
        c.buffer.clear();
        if (request == ui::ReqChange) {
            c.buffer.setNumber(data::con::PID, pid);
            c.fm.fetch(data::con::KeyPID);
        } else {
            c.buffer.setNumber(data::con::PID, pid);  // the number it had reserved then
            c.buffer.record().position = 900;
        }
        storage::Draft d;
        d.session = session;
        d.directory = r->ctx.services.dataDirectory;
        d.procedure = "UpdCustomer";
        d.file = "Contacts";
        d.request = request;
        d.record = c.buffer.record();
        d.entries = std::move(typed);
        // Keeps the planted drafts apart in time: 1 gives 1767500000001 and 2 gives 1767500000002.
        d.savedAt = 1767500000000 + when;
        c.rm.close();
        store()->save(d);
        return d;
    }
    void start() {
        // The callback puts three contacts in and sets the drafts object before any test opens the
        // frame.
        r = std::make_unique<test::RealFrame>([this](test::RealFrame& f) {
            f.addContacts(3);
            storage::Error e;
            f.ctx.drafts = std::make_unique<patterns::FormDrafts>(
                f.ctx.data->database().openDrafts(folder(), e), folder(),
                f.ctx.services.dataDirectory);
        });
    }
    // Lists the drafts of this frame's data directory whatever their session, so those of a
    // working run are counted too.
    std::vector<storage::Draft> kept() {
        std::vector<storage::Draft> out;
        store()->list(r->ctx.services.dataDirectory, out);
        return out;
    }

private slots:
    // QtTest runs this after each test function. The frame goes, but the folder stays for the next
    // test, as both belong to the one test object.
    void cleanup() { r.reset(); }

    void enterOpensTheFirstAndANewRecordGetsANumber() {
        start();
        plant("ended-run", ui::ReqChange, 2, {{"?CON:REMARKS", "call on Monday"}}, 1);
        plant("ended-run", ui::ReqInsert, 3, {{"?CON:CONTACT", "New Person"}}, 2);
        r->frame->open();
        ui::Window* offer = r->waitFor("Unsaved Forms");
        QVERIFY(offer);
        auto* list = offer->control<QTableView>("?DRAFTS");
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QString("Customer"));
        QCOMPARE(list->model()->index(0, 1).data().toString(), QString("Contacts 2"));
        QCOMPARE(list->model()->index(1, 1).data().toString(), QString("new"));
        QVERIFY(list->model()->index(0, 3).data().toString().contains("call on Monday"));
        QVERIFY(offer->control<QPushButton>("?OPEN")->isDefault());
        QVERIFY(!ui::writeGalleryImage(offer, VX_GALLERY_DIR, "Drafts").isEmpty());

        QTest::keyClick(list, Qt::Key_Return);
        // Each form says it came from a draft.
        ui::Window* change = r->waitFor("Changing a Customer Record - from a draft");
        QVERIFY(change);
        QCOMPARE(change->control<QLineEdit>("?CON:PID")->text(), QString("2"));
        QCOMPARE(change->control<QPlainTextEdit>("?CON:REMARKS")->toPlainText(),
                 QString("call on Monday"));
        // The opened draft leaves the list at once, so the new record's draft is now the first and
        // the Open button takes it.
        QCOMPARE(list->model()->rowCount(), 1);

        QTest::mouseClick(offer->control<QPushButton>("?OPEN"), Qt::LeftButton);
        ui::Window* insert = r->waitFor("Adding a Customer Record - from a draft");
        QVERIFY(insert);
        // The draft was planted with number 3, which a stored contact already has, so the form
        // must take the next one.
        QCOMPARE(insert->control<QLineEdit>("?CON:PID")->text(), QString("4"));  // not 3
        QCOMPARE(insert->control<QLineEdit>("?CON:CONTACT")->text(), QString("New Person"));
        QTRY_VERIFY(!r->window("Unsaved Forms"));  // nothing left to offer
        QTest::mouseClick(insert->control<QPushButton>("?OK"), Qt::LeftButton);
        QTRY_VERIFY(!r->window("Adding a Customer Record - from a draft"));
        // Number and name must match in the same record; a 4 in one and the name in another would
        // not do.
        bool saved = false;
        for (const auto& rec : r->stored())
            saved = saved || (rec.integer(data::con::PID) == 4 &&
                              rec.text(data::con::CONTACT) == "New Person");
        QVERIFY(saved);
        // The change form still open keeps its draft, now as this run's.
        QCOMPARE(kept().size(), size_t(1));
        QCOMPARE(kept()[0].session, r->ctx.drafts->session());
    }

    void discardAsksAndARunStillWorkingIsLeftAlone() {
        start();
        // The lock's name is the session's name plus ".lock", which ties it to the draft planted
        // below. QLockFile unlocks when destroyed, so it has to live until the last check.
        QLockFile working(m_station.filePath("still-working.lock"));
        QVERIFY(working.tryLock(0));
        plant("still-working", ui::ReqChange, 1, {{"?CON:STATE", "NY"}}, 1);
        plant("ended-run", ui::ReqChange, 3, {{"?CON:STATE", "OR"}}, 2);
        r->frame->open();
        ui::Window* offer = r->waitFor("Unsaved Forms");
        QVERIFY(offer);
        auto* list = offer->control<QTableView>("?DRAFTS");
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 1).data().toString(), QString("Contacts 3"));
        // The answer is set before the click because the question is asked and answered within it.
        r->sink.script({runtime::Answer::No});
        QTest::mouseClick(offer->control<QPushButton>("?DISCARD"), Qt::LeftButton);
        QCOMPARE(r->sink.messages().back().title, std::string("Discard Draft"));
        // After No both drafts remain: the one offered and the one of the working run.
        QCOMPARE(kept().size(), size_t(2));
        r->sink.script({runtime::Answer::Yes});
        QTest::mouseClick(offer->control<QPushButton>("?DISCARD"), Qt::LeftButton);
        QCOMPARE(kept().size(), size_t(1));
        QCOMPARE(kept()[0].session, std::string("still-working"));
        QTRY_VERIFY(!r->window("Unsaved Forms"));
        QVERIFY(QFile::exists(m_station.filePath("still-working.lock")));  // still held
    }

    void theLocksOfEndedRunsAreSweptAtStart() {
        QLockFile ended(m_station.filePath("ended.lock"));
        QVERIFY(ended.tryLock(0));
        // As a killed process leaves it: the file stays, naming a process that is gone.
        QFile file(m_station.filePath("ended.lock"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read before unlock(), which removes the lock file. The content is then written back with
        // only the process number changed: with 4321 as this process, "4321" becomes "999999999".
        const QByteArray content = file.readAll();
        file.close();
        ended.unlock();
        QFile again(m_station.filePath("ended.lock"));
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write(QByteArray(content).replace(
            QByteArray::number(QCoreApplication::applicationPid()), "999999999"));
        again.close();
        start();
        QVERIFY(!QFile::exists(m_station.filePath("ended.lock")));
        QVERIFY(QFile::exists(
            m_station.filePath(QString::fromStdString(r->ctx.drafts->session() + ".lock"))));
    }
};
VX_QT_TEST(FrameDraftsTest);

#include "frame_drafts_test.moc"
