// The customer form's drafts: what is typed reaches the station's draft within the delay,
// and at once on a focus change; every normal end of the form removes it; a form opened
// on a draft shows what was typed, counts as changed, and meets another station's change
// at OK as any edit does, with the category drop-down's choice made again, and says
// that it came from a draft until it ends.

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "contacts/customer_form.h"
#include "customer_browse_fixture.h"
#include "patterns/form_drafts.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;
using runtime::Answer;

class CustomerFormDraftsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    QTemporaryDir m_station;
    std::unique_ptr<patterns::FormDrafts> m_drafts;
    int m_thread = 0;
    ui::Response m_answer = 0;

    std::string directory() const { return f->dir.path().toStdString(); }
    // What the station's draft file holds now, as another reader sees it.
    std::vector<storage::Draft> stored() {
        storage::Error e;
        auto store = f->files->database().openDrafts(m_station.path().toStdString(), e);
        std::vector<storage::Draft> out;
        if (store) store->list(directory(), out);
        return out;
    }
    std::string typedInto(const storage::Draft& d, const std::string& label) {
        for (const auto& [l, text] : d.entries)
            if (l == label) return text;
        return "<none>";
    }
    void load(std::int64_t pid) {
        auto& c = f->files->contacts();
        c.rm.open();
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, pid);
        QCOMPARE(c.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        c.rm.close();
    }
    ui::Window* open(ui::Request request) {
        m_answer = 0;
        m_thread = f->threads.start([this, request](ui::Call& c) {
            c.thread().setRequest(request);
            c.call(updCustomer(f->env), [this](ui::Response r) { m_answer = r; });
        });
        ui::Window* w = f->top(m_thread);
        // Focus changes are the application's only in its active window.
        return w && QTest::qWaitForWindowActive(w, 1000) ? w : nullptr;
    }
    bool ended() {
        return QTest::qWaitFor([&] { return m_answer != 0; }, 2000);
    }
    QPlainTextEdit* remarks(ui::Window* w) { return w->control<QPlainTextEdit>("?CON:REMARKS"); }
    // Another station saves `company` into contact `pid`.
    void changeElsewhere(std::int64_t pid, const std::string& company) {
        runtime::ScriptedSink sink;
        runtime::ErrorManager errors(&sink);
        data::DataFiles other(storage::openSqliteDatabase(directory()), errors);
        auto& c = other.contacts();
        c.rm.open();
        c.buffer.setNumber(data::con::PID, pid);
        QCOMPARE(c.fm.fetch(data::con::KeyPID), data::Outcome::Ok);
        c.rm.beginChange();
        c.buffer.setText(data::con::COMPANY, company);
        QCOMPARE(c.rm.update(data::ChangedText::FromRecallForm), data::Outcome::Ok);
        c.rm.close();
    }

private slots:
    void init() {
        f = std::make_unique<ContactFixture>();
        f->add({{5, "S5", "Ann Lee", "Acme", "HOT"}, {6, "S6", "Bob Roe", "Brix", "Gone"}});
        storage::Error e;
        m_drafts = std::make_unique<patterns::FormDrafts>(
            f->files->database().openDrafts(m_station.path().toStdString(), e),
            m_station.path().toStdString(), directory());
        QVERIFY(m_drafts->on());
        f->env.drafts = m_drafts.get();
    }
    void cleanup() {
        f.reset();
        m_drafts.reset();
    }

    void typingIsKeptUntilTheFormEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("saved");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel, not saved") << "discard" << false;
        QTest::newRow("Cancel, saved") << "save" << true;
    }
    void typingIsKeptUntilTheFormEnds() {
        QFETCH(QString, how);
        QFETCH(bool, saved);
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QVERIFY(stored().empty());  // nothing typed, nothing kept
        remarks(form)->setFocus();
        QTest::keyClicks(remarks(form), "Call back");
        // Within the delay, with focus still in the memo.
        QTRY_COMPARE_WITH_TIMEOUT(stored().size(), size_t(1), 1000);
        storage::Draft d = stored()[0];
        QCOMPARE(d.procedure, std::string("UpdCustomer"));
        QCOMPARE(d.file, std::string("Contacts"));
        QCOMPARE(d.request, int(ui::ReqChange));
        QCOMPARE(d.record.integer(data::con::PID), std::int64_t(5));
        QCOMPARE(typedInto(d, "?CON:REMARKS"), std::string("Call back"));
        QCOMPARE(d.entries.size(), size_t(1));  // only what was typed
        QCOMPARE(d.session, m_drafts->session());
        QVERIFY(m_drafts->orphans().empty());  // this run's own are never offered

        if (how == "ok") {
            QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        } else {
            f->sink.script({how == "save" ? Answer::Yes : Answer::No});
            QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        }
        QVERIFY(ended());
        QCOMPARE(m_answer, saved ? ui::RespCompleted : ui::RespCancelled);
        QVERIFY(stored().empty());
        QTest::qWait(2 * int(patterns::kDraftDelay.count()));  // no late write brings it back
        QVERIFY(stored().empty());
    }

    void aFocusChangeWritesAtOnce() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QLineEdit* company = entry(form, "?CON:COMPANY");
        company->setFocus();
        company->selectAll();
        QTest::keyClicks(company, "Acme Mills");
        entry(form, "?CON:CITY")->setFocus();  // the entry is left: no waiting for the delay
        QApplication::processEvents();
        QCOMPARE(stored().size(), size_t(1));
        QCOMPARE(typedInto(stored()[0], "?CON:COMPANY"), std::string("Acme Mills"));
        // Undone by hand: nothing differs from the record, and the draft goes.
        company->setFocus();
        company->selectAll();
        QTest::keyClicks(company, "Acme");
        emit company->editingFinished();
        entry(form, "?CON:CITY")->setFocus();
        QApplication::processEvents();
        QVERIFY(stored().empty());
    }

    void aDraftOpensAsTypedAndMeetsAnotherStationsChange() {
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        retype(entry(form, "?CON:COMPANY"), "Acme Mills");
        remarks(form)->setFocus();
        QTest::keyClicks(remarks(form), "line one");
        QTest::keyClick(remarks(form), Qt::Key_Return);
        QTest::keyClicks(remarks(form), "line two");
        entry(form, "?CON:CITY")->setFocus();
        QApplication::processEvents();
        QCOMPARE(stored().size(), size_t(1));
        storage::Draft d = stored()[0];
        QCOMPARE(typedInto(d, "?CON:COMPANY"), std::string("Acme Mills"));  // taken, still kept
        // This form goes; the draft stands for one a station that died left behind.
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(ended());
        f->sink.clear();
        changeElsewhere(5, "Acme Holdings");

        // The next run opens it on the record as it was then.
        m_drafts->setPending(d);
        load(5);
        form = open(ui::ReqChange);
        QVERIFY(form);
        QCOMPARE(entry(form, "?CON:COMPANY")->text(), QString("Acme Mills"));
        QCOMPARE(remarks(form)->toPlainText(), QString("line one\nline two"));
        QCOMPARE(entry(form, "?CON:CONTACT")->text(), QString("Ann Lee"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(!ended());
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Record Was Not Updated"));
        // Theirs is shown, and what was typed is the history copy, as after any edit.
        QCOMPARE(entry(form, "?CON:COMPANY")->text(), QString("Acme Holdings"));
        QCOMPARE(f->stored(5).text(data::con::COMPANY), std::string("Acme Holdings"));
        QTest::keyClick(entry(form, "?CON:COMPANY"), Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(entry(form, "?CON:COMPANY")->text(), QString("Acme Mills"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(5).text(data::con::COMPANY), std::string("Acme Mills"));
        QVERIFY(stored().empty());
    }

    void aDropDownsChoiceIsKeptAndMadeAgain() {
        auto& cat = f->files->cat();
        cat.rm.open();
        for (const char* desc : {"Warm", "HOT", "Cold"}) {
            cat.buffer.clear();
            cat.buffer.setText(data::cat::DESC, desc);
            QCOMPARE(cat.fm.insert(), data::Outcome::Ok);
        }
        cat.rm.close();
        load(5);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QVERIFY(!form->findChild<QLabel*>("?FROMDRAFT"));  // read from the file only
        QVERIFY(!form->windowTitle().contains("draft"));
        auto* list = form->control<QComboBox>("?CAT:DESC");
        QCOMPARE(list->currentText(), QString("HOT"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);  // a user's choice, as from the popup
        QCOMPARE(list->currentText(), QString("Warm"));
        // Nothing typed besides: the choice alone makes the draft, within the delay.
        QTRY_COMPARE_WITH_TIMEOUT(stored().size(), size_t(1), 1000);
        storage::Draft d = stored()[0];
        QCOMPARE(typedInto(d, "?CAT:DESC"), std::string("Warm"));
        QCOMPARE(d.entries.size(), size_t(1));
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->stored(5).text(data::con::LEADCAT), std::string("HOT"));
        f->sink.clear();

        m_drafts->setPending(d);
        load(5);
        form = open(ui::ReqChange);
        QVERIFY(form);
        list = form->control<QComboBox>("?CAT:DESC");
        QCOMPARE(list->currentText(), QString("Warm"));
        auto* line = form->findChild<QLabel*>("?FROMDRAFT");
        QVERIFY(line);
        QVERIFY(line->isVisible());
        QVERIFY(line->text().contains("draft"));
        QCOMPARE(line->width(), form->width());
        QVERIFY(form->windowTitle().endsWith(" - from a draft"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(m_answer, ui::RespCompleted);
        QCOMPARE(f->stored(5).text(data::con::LEADCAT), std::string("Warm"));
        QVERIFY(stored().empty());
    }

    void aDraftCountsAsChanged() {
        storage::Draft d;
        load(6);
        d.procedure = "UpdCustomer";
        d.file = "Contacts";
        d.request = ui::ReqChange;
        d.record = f->files->contacts().buffer.record();
        d.entries = {{"?CON:STATE", "OR"}};
        QVERIFY(m_drafts->save(d));
        m_drafts->setPending(d);
        ui::Window* form = open(ui::ReqChange);
        QVERIFY(form);
        QCOMPARE(entry(form, "?CON:STATE")->text(), QString("OR"));
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(ended());
        QCOMPARE(f->sink.messages().size(), size_t(1));  // the save question was asked
        QCOMPARE(f->stored(6).text(data::con::STATE), std::string());
        QVERIFY(stored().empty());  // declined: the draft is gone with the form
    }
};
VX_QT_TEST(CustomerFormDraftsTest);

#include "customer_form_drafts_test.moc"
