// FindDuplicates through its windows: the progress window, then the list of pairs paged
// through the results file, "&Merge ..." opening the merge window on the pair's or the
// group's contacts (a group larger than one merge takes is refused), Enter and a double
// click opening the customer form on the contact chosen, Escape closing the list and
// taking the results file with it, and Cancel before anything was found.

#include <QSignalSpy>

#include "contacts/duplicate_find.h"
#include "contacts/merge_window.h"
#include "customer_browse_fixture.h"
#include "data/field_ids.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::contacts;
using namespace vx::contacts::test;

namespace {

// Contacts 1 to 3 share a phone (a group of three); after them, `pairs` pairs of two.
std::vector<Contact> sample(int pairs) {
    std::vector<Contact> out;
    for (int i = 1; i <= 3; ++i) {
        Contact c;
        c.pid = i;
        c.contact = "Group Member " + std::string(1, char('A' + i));
        c.tp1 = "(214) 555-0100";
        out.push_back(c);
    }
    for (int i = 0; i < 2 * pairs; ++i) {
        Contact c;
        c.pid = 10 + i;
        c.contact = "Pair Person " + std::to_string(i);
        c.company = "Firm " + std::to_string(i / 2);
        c.tp1 = "817-555-" + std::to_string(1000 + i / 2);
        out.push_back(c);
    }
    return out;
}

QStringList cells(ui::BrowseList* list, int row) {
    QStringList out;
    auto* m = list->list()->model();
    for (int c = 0; c < m->columnCount(); ++c) out << m->index(row, c).data().toString().trimmed();
    return out;
}

}  // namespace

class DuplicateListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ContactFixture> f;
    std::unique_ptr<QTemporaryDir> tmp;
    QByteArray oldTmp;
    std::vector<std::pair<std::int64_t, int>> opened;  // contact in the buffer, request

    // No results folder is left in the temporary folder (the fixture's data folder is
    // there too).
    bool tmpEmpty() const {
        return QDir(tmp->path()).entryList({"vendrix-duplicates-*"}, QDir::AllEntries).isEmpty();
    }

    // Starts FindDuplicates and answers the list once the progress window has gone.
    ui::Window* list(int& thread) {
        thread = f->threads.start([this](ui::Call& call) { findDuplicates(f->env)(call); });
        ui::Window* w = nullptr;
        if (!QTest::qWaitFor([&] { return (w = f->top(thread)) && DuplicateList::of(w); }, 10000))
            return nullptr;
        return QTest::qWaitForWindowActive(w, 1000) ? w : nullptr;
    }

private slots:
    void init() {
        // The results go to the system's temporary folder: one of the test's own.
        tmp = std::make_unique<QTemporaryDir>();
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp->path().toLocal8Bit());
        f = std::make_unique<ContactFixture>();
        f->procedures["UpdCustomer"] = [this](ui::Call& call) {
            opened.emplace_back(f->files->contacts().buffer.number(data::con::PID),
                                ui::takeRequest(call.thread()));
        };
        opened.clear();
    }
    void cleanup() {
        f.reset();
        qputenv("TMPDIR", oldTmp);
        tmp.reset();
    }

    void pagesThroughThePairs() {
        f->add(sample(150));
        int t = 0;
        ui::Window* w = list(t);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Duplicates"));
        DuplicateList* d = DuplicateList::of(w);
        ui::BrowseList* l = d->list();
        QCOMPARE(cells(l, 0), (QStringList{"1", "", "", "", "", "", "", "3 contacts"}));
        QCOMPARE(cells(l, 1).mid(0, 3), (QStringList{"1", "1", "Group Member B"}));
        QCOMPARE(cells(l, 3),
                 (QStringList{"2", "10", "Pair Person 0", "Firm 0", "11", "Pair Person 1", "Firm 0",
                              "phone; name, same company"}));
        QVERIFY(w->control<QLabel>("?STATUS")->text().startsWith("152 pairs in 151 groups."));
        // A page, not the whole list: the last pair is read when the list gets there.
        QVERIFY(l->model().rowCount() < 100);
        l->list()->setFocus();
        QTest::keyClick(l->list(), Qt::Key_End);
        const int last = l->currentRow();
        QCOMPARE(cells(l, last).mid(0, 2), (QStringList{"151", "308"}));
        QCOMPARE(cells(l, last)[4], QString("309"));
    }

    void mergeTellsThePairOrTheGroup() {
        f->add(sample(2));
        int t = 0;
        ui::Window* w = list(t);
        QVERIFY(w);
        DuplicateList* d = DuplicateList::of(w);
        QSignalSpy spy(d, &DuplicateList::mergeRequested);
        auto* merge = w->control<QPushButton>("?MERGE");
        QVERIFY(merge->isEnabled());
        struct Case {
            int row;
            QStringList pids;
        } cases[] = {
            {0, {"1", "2", "3"}},  // the group's heading: every member
            {2, {"1", "3"}},       // one pair of the group
            {3, {"10", "11"}},
        };
        for (const auto& c : cases) {
            d->list()->setCurrentRow(c.row);
            merge->click();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.takeFirst().at(0).toStringList(), c.pids);
            // The merge window opens above the list; Escape takes the list back.
            ui::Window* m = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] { return (m = f->top(t)) && m->objectName() == "MergeContacts"; }, 5000));
            QVERIFY(QTest::qWaitForWindowActive(m, 1000));
            QTest::keyClick(m, Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return f->top(t) == w && merge->isEnabled(); }, 5000));
        }
    }

    void aHugeGroupIsNotMerged() {
        // Thirteen contacts sharing a phone, one more than a merge takes.
        std::vector<Contact> contacts;
        for (int i = 1; i <= 13; ++i) {
            Contact c;
            c.pid = i;
            c.contact = "Crowd Member " + std::to_string(i);
            c.tp1 = "(214) 555-0100";
            contacts.push_back(c);
        }
        f->add(contacts);
        int t = 0;
        ui::Window* w = list(t);
        QVERIFY(w);
        DuplicateList* d = DuplicateList::of(w);
        auto* merge = w->control<QPushButton>("?MERGE");
        d->list()->setCurrentRow(0);  // the crowd's heading
        QCOMPARE(d->chosen().size(), qsizetype(13));
        merge->click();
        QCOMPARE(f->sink.messages().size(), size_t(1));
        QCOMPARE(f->sink.messages()[0].title, std::string("Merge Not Possible"));
        QCOMPARE(f->top(t), w);
    }

    void enterAndDoubleClickOpenTheContact() {
        f->add(sample(2));
        int t = 0;
        ui::Window* w = list(t);
        QVERIFY(w);
        ui::BrowseList* l = DuplicateList::of(w)->list();
        QTableView* table = l->list();
        // Enter on the pair's row: its first contact; a double click on the second's
        // columns: the second.
        l->setCurrentRow(3);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(opened.size(), size_t(1));
        const QModelIndex second = table->model()->index(4, 5);
        table->setCurrentIndex(second);
        const QPoint at = table->visualRect(second).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(opened.size(), size_t(2));
        const std::vector<std::pair<std::int64_t, int>> expected = {{10, ui::ReqChange},
                                                                    {13, ui::ReqChange}};
        QCOMPARE(opened, expected);
    }

    void escapeClosesAndTakesTheResultsAlong() {
        f->add(sample(1));
        int t = 0;
        ui::Window* w = list(t);
        QVERIFY(w);
        QVERIFY(!tmpEmpty());
        QPointer<ui::Window> gone = w;
        QTest::keyClick(DuplicateList::of(w)->list()->list(), Qt::Key_Escape);
        QTRY_VERIFY(!gone);
        QTRY_VERIFY(!f->threads.thread(t));
        QVERIFY(tmpEmpty());
    }

    void cancelFindsNothingAndLeavesNothing() {
        f->add(sample(50));
        ui::Response answered = -1;
        const int t = f->threads.start([this, &answered](ui::Call& call) {
            auto* base = new QWidget;
            call.open(base);
            call.call(findDuplicates(f->env), [&answered](ui::Response r) { answered = r; });
        });
        ui::Window* progress = f->top(t);
        QVERIFY(progress);
        QCOMPARE(progress->objectName(), QString("FindDuplicates"));
        progress->control<QPushButton>("?PROGRESS:CANCEL")->click();
        QTRY_COMPARE(answered, ui::RespCancelled);
        QTest::qWait(100);
        QVERIFY(!DuplicateList::of(f->top(t)));
        QVERIFY(tmpEmpty());
    }
};
VX_QT_TEST(DuplicateListTest);

#include "duplicate_list_test.moc"
