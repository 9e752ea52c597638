// The category browse and form driven through their windows: empty file, insert and
// cancel, the save question, the locator, duplicates, empty descriptions, the history
// key, delete, change with another station's version, two browses on two threads.

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <algorithm>

#include "categories/category_form.h"
#include "category_fixture.h"
#include "support/qt_test_registry.h"

using namespace vx;
using namespace vx::categories;
using namespace vx::categories::test;
using runtime::Answer;

namespace {

// Opens the insert form of a browse by its button; returns the form.
ui::Window* openInsert(CategoryFixture& f, int thread, ui::Window* browse) {
    // The click is handled before mouseClick returns, so a form that opened is already the
    // thread's top window here. If the browse is still on top, nothing opened and the result is
    // null; a caller that checks it stops there instead of using a null form.
    QTest::mouseClick(button(browse, "?INSERT:2"), Qt::LeftButton);
    return f.top(thread) != browse ? f.top(thread) : nullptr;
}

// Waits until the thread is back at its browse.
bool backAtBrowse(CategoryFixture& f, int thread) {
    // A depth of 1 means the form has left the thread's stack and the browse is alone on it. The
    // wait keeps events running while the form closes and gives false after two seconds, so
    // callers put it in QVERIFY.
    return QTest::qWaitFor([&] { return f.depth(thread) == 1; }, 2000);
}

}  // namespace

// Qt Test calls init and cleanup around each test function and each data row, so a test starts
// with no categories, no messages and no threads. The tests act on the windows, then compare what
// the list shows, which row is highlighted, what is stored and which messages the sink received.
// An answer to a question must be scripted before the key or click that raises it.
class BrwCatTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CategoryFixture> f;

private slots:
    void init() { f = std::make_unique<CategoryFixture>(); }
    // Destroys the fixture before the next init builds another. Without this, the assignment in
    // init would construct the new fixture while the old one, with its windows and files, still
    // existed.
    void cleanup() { f.reset(); }

    // With no record to act on, only Insert may be available, in the buttons, the popup and the
    // keys alike. The first insert then has to switch Change and Delete on again.
    void emptyFileDisablesChangeAndDeleteButInsertWorks() {
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        QVERIFY(browse);
        QCOMPARE(browse->windowTitle(), QString("Lead Catagory"));
        QVERIFY(shown(browse).empty());
        QVERIFY(button(browse, "?INSERT:2")->isEnabled());
        QVERIFY(!button(browse, "?CHANGE:2")->isEnabled());
        QVERIFY(!button(browse, "?DELETE:2")->isEnabled());
        // The caller owns the menu that makePopup returns; the unique_ptr deletes it at the end of
        // the test.
        std::unique_ptr<QMenu> popup(browseOf(browse)->makePopup());
        const auto items = popup->actions();
        // The items come in the order Insert, Change, Delete, and the other tests that use the
        // popup rely on the same indexes 0, 1 and 2.
        QCOMPARE(items.size(), 3);
        QVERIFY(items[0]->isEnabled());
        QVERIFY(!items[1]->isEnabled());
        QVERIFY(!items[2]->isEnabled());
        // The keys of the disabled buttons do nothing on an empty list.
        QTest::keyClick(listOf(browse), Qt::Key_Delete);
        QTest::keyClick(listOf(browse), Qt::Key_Return, Qt::ControlModifier);
        // A key that got through would leave a trace: a form would raise the depth to 2, and a
        // delete question would add a message.
        QCOMPARE(f->depth(t), 1);
        QVERIFY(f->sink.messages().empty());

        // The Insert key opens the form; Enter in the entry presses OK.
        QTest::keyClick(listOf(browse), Qt::Key_Insert);
        ui::Window* form = f->top(t);
        QVERIFY(form && form != browse);
        QCOMPARE(form->windowTitle(), QString("Adding a Cat Record"));
        // The browse is disabled while its form is open and enabled again once the form has gone,
        // so the list cannot be worked on underneath the form.
        QVERIFY(!browse->isEnabled());
        QTest::keyClicks(descEntry(form), "Hot");
        QTest::keyClick(descEntry(form), Qt::Key_Return);
        QVERIFY(backAtBrowse(*f, t));
        QVERIFY(browse->isEnabled());
        QCOMPARE(shown(browse), std::vector<std::string>{"Hot"});
        QCOMPARE(highlighted(browse), std::string("Hot"));
        QVERIFY(button(browse, "?CHANGE:2")->isEnabled());
        QVERIFY(button(browse, "?DELETE:2")->isEnabled());
        QVERIFY(f->sink.messages().empty());
    }

    // An insert form starts from a primed record, and Cancel asks only when the record differs
    // from it. Nothing was typed here, so the form closes without a question and leaves no blank
    // record behind.
    void insertCancelledWithoutTypingAsksNothing() {
        f->add({"Warm"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        ui::Window* form = openInsert(*f, t, browse);
        QVERIFY(form);
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QVERIFY(f->sink.messages().empty());
        QCOMPARE(f->stored(), std::vector<std::string>{"Warm"});
        QCOMPARE(shown(browse), std::vector<std::string>{"Warm"});
        // The form's answer can still be read from the thread after the form has closed.
        QCOMPARE(f->threads.thread(t)->response(), ui::RespCancelled);
    }

    void saveQuestionOnCancelWithChanges_data() {
        // The answer travels as an int, a type the test tables handle without further declaration,
        // and is cast back to Answer in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("No writes nothing") << int(Answer::No) << false;
        QTest::newRow("Yes saves") << int(Answer::Yes) << true;
    }
    void saveQuestionOnCancelWithChanges() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        ui::Window* form = openInsert(*f, t, browse);
        QVERIFY(form);
        QTest::keyClicks(descEntry(form), "Cold");
        // The question comes up as a result of the click, so its answer has to be waiting in the
        // sink beforehand.
        f->sink.script({Answer(answer)});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QCOMPARE(f->titles(), std::vector<std::string>{"Save Record"});
        QCOMPARE(f->sink.messages()[0].text,
                 std::string("Do you want to save the changes to this record?"));
        QCOMPARE(f->sink.messages()[0].kind, runtime::MessageKind::SaveQuestion);
        // File and list are compared separately: the first shows whether the record was written,
        // the second whether the browse took up the result when the form closed.
        QCOMPARE(f->stored(),
                 saved ? std::vector<std::string>{"Cold"} : std::vector<std::string>{});
        QCOMPARE(shown(browse),
                 saved ? std::vector<std::string>{"Cold"} : std::vector<std::string>{});
    }

    // The third answer to the save question: neither saved nor dropped, with the typed text still
    // in the entry.
    void saveQuestionCancelKeepsTheFormOpen() {
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        ui::Window* form = openInsert(*f, t, browse);
        QTest::keyClicks(descEntry(form), "Cold");
        f->sink.script({Answer::Cancel});
        form->close();  // the close box asks like Cancel
        // Gives a delayed close time to happen. Without the wait, the checks below could pass
        // merely because the form had not closed yet.
        QTest::qWait(20);
        QCOMPARE(f->top(t), form);
        QVERIFY(form->isVisible());
        QCOMPARE(descEntry(form)->text(), QString("Cold"));
        QVERIFY(f->stored().empty());
    }

    // In key order, case ignored, the list is apple, Banana, cherry, Coconut, date, m100 to m139,
    // Zebra, zinc. A new letter goes to the first key at or after it, forwards or backwards; the
    // same letter again moves one row down.
    void locatorFindsFirstAtOrAfterWhateverTheCase() {
        // More categories than a page holds, so the locator must read beyond it.
        std::vector<std::string> names{"apple", "Banana", "cherry", "Coconut", "date"};
        // Forty rows between date and Zebra make 47 in all; the row count check below proves that
        // the first page does not hold them all.
        for (int i = 0; i < 40; ++i) names.push_back("m" + std::to_string(100 + i));
        names.push_back("Zebra");
        names.push_back("zinc");
        f->add(names);
        ui::Window* browse = f->startBrowse();
        QTableView* list = listOf(browse);
        QVERIFY(browseOf(browse)->model().rowCount() < int(names.size()));
        QCOMPARE(highlighted(browse), std::string("apple"));

        QTest::keyClicks(list, "c");
        QCOMPARE(highlighted(browse), std::string("cherry"));
        QTest::keyClicks(list, "C");  // the same letter in the other case: one row down
        QCOMPARE(highlighted(browse), std::string("Coconut"));
        // The third c steps from Coconut to date, although date does not begin with c: a repeated
        // letter moves down without testing the row it reaches.
        QTest::keyClicks(list, "c");
        QCOMPARE(highlighted(browse), std::string("date"));
        // A different letter starts a new search. Zebra lies behind the forty m rows, so this one
        // has to read past the rows loaded so far.
        QTest::keyClicks(list, "Z");
        QCOMPARE(highlighted(browse), std::string("Zebra"));
        // The search is not tied to the current row: from Zebra near the end it goes back to
        // Banana, the second record.
        QTest::keyClicks(list, "b");
        QCOMPARE(highlighted(browse), std::string("Banana"));
        // A letter after every key: the last record.
        QTest::keyClicks(list, "~");
        QCOMPARE(highlighted(browse), std::string("zinc"));
        QVERIFY(f->sink.messages().empty());
    }

    // Walks 30 records by key, page and scroll bar, comparing the highlight with the sorted names
    // at each stop. The steps build on one another, each starting from the row where the previous
    // one left the highlight.
    void pagingWalksTheWholeOrder() {
        std::vector<std::string> names;
        // The names run from cat10 to cat39. With two digits throughout, text order is also number
        // order, so sorting the vector gives the order the browse must show.
        for (int i = 0; i < 30; ++i) names.push_back("cat" + std::to_string(10 + i));
        std::reverse(names.begin(), names.end());  // physical order is not key order
        f->add(names);
        std::sort(names.begin(), names.end());
        ui::Window* browse = f->startBrowse();
        // The tester stays attached for the rest of the test and checks the model's structure and
        // signals as pages are read in and dropped. An inconsistency is reported as a failure of
        // this test.
        QAbstractItemModelTester tester(&browseOf(browse)->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTableView* list = listOf(browse);
        QScrollBar* bar = browseOf(browse)->scrollBar();
        QCOMPARE(bar->value(), bar->minimum());
        // Index 0 is highlighted on opening, so 29 presses lead from cat10 to cat39, one record at
        // a time, with the page moving along under the highlight.
        for (size_t i = 1; i < names.size(); ++i) {
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(highlighted(browse), names[i]);
        }
        QTest::keyClick(list, Qt::Key_Down);  // at the end it stays
        QCOMPARE(highlighted(browse), names.back());
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(highlighted(browse), names.front());
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(highlighted(browse), names.back());
        // Counts down without an unsigned index going below zero inside the loop: i starts at 29,
        // the condition lowers it to 28 before the first pass, the last pass has i at 0, and the
        // next test ends the loop.
        for (size_t i = names.size() - 1; i-- > 0;) {
            QTest::keyClick(list, Qt::Key_Up);
            QCOMPARE(highlighted(browse), names[i]);
        }
        const int page = browseOf(browse)->model().pageSize();
        QTest::keyClick(list, Qt::Key_PageDown);
        // The upward walk ended on names[0], so one page down lands on names[page]; with a page of
        // 10 rows that would be cat20. This and the next step need page + 1 to stay below the 30
        // names.
        QCOMPARE(highlighted(browse), names[size_t(page)]);
        // The thumb lies between the ends for a key in between.
        QVERIFY(bar->value() > bar->minimum() && bar->value() < bar->maximum());
        // A single step of the scroll bar moves the highlight by one record, just as the Down key
        // does.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(highlighted(browse), names[size_t(page) + 1]);
        // Dragging the thumb to either end reads that end of the order.
        bar->setSliderPosition(bar->maximum());
        QCOMPARE(highlighted(browse), names.back());
        bar->setSliderPosition(bar->minimum());
        QCOMPARE(highlighted(browse), names.front());

        // A taller window holds a longer page, the highlight staying where it was.
        QTest::keyClick(list, Qt::Key_Down);
        browse->resize(browse->width(), browse->height() * 2);
        // Lets the resize be processed, so that the model has read its longer page before the rows
        // are counted against the old page size.
        QTest::qWait(20);
        QVERIFY(browseOf(browse)->model().rowCount() > page);
        // Dragging to the minimum left names[0] highlighted and the Down key moved on to names[1];
        // the refill after the resize must not change that.
        QCOMPARE(highlighted(browse), names[1]);
    }

    // The description key ignores case, so hOT collides with the stored Hot. The refusal must
    // leave the form open with the focus in the entry, ready to be corrected, and the file as it
    // was.
    void duplicateInOtherCaseIsRefusedAndTheFormStays() {
        f->add({"Hot"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        ui::Window* form = openInsert(*f, t, browse);
        QTest::keyClicks(descEntry(form), "hOT");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(f->titles(), std::vector<std::string>{"Duplicate Key Error"});
        QCOMPARE(
            f->sink.messages()[0].text,
            std::string("Adding this record creates a duplicate entry for the key: CAT:KeyDesc"));
        QCOMPARE(f->top(t), form);
        QVERIFY(descEntry(form)->hasFocus());
        QCOMPARE(f->stored(), std::vector<std::string>{"Hot"});
        // Cancelling now asks, since the record differs from the primed one.
        f->sink.clear();
        // With the sink cleared just before, titles() below holds only what Cancel brings and not
        // the duplicate error as well.
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QCOMPARE(f->titles(), std::vector<std::string>{"Save Record"});
        QCOMPARE(f->stored(), std::vector<std::string>{"Hot"});
    }

    // OK on an untouched insert form writes a record with a blank description. The list leaves it
    // out, so there is no new row to highlight and the highlight falls on Warm.
    void emptyDescriptionIsStoredButNeverListed() {
        f->add({"Warm"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        ui::Window* form = openInsert(*f, t, browse);
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QVERIFY(f->sink.messages().empty());
        auto stored = f->stored();
        // Sorting makes the comparison independent of the order in which the records are read
        // back; the blank description comes first.
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (std::vector<std::string>{"", "Warm"}));
        QCOMPARE(shown(browse), std::vector<std::string>{"Warm"});
        QCOMPARE(highlighted(browse), std::string("Warm"));
    }

    void historyKeyBringsBackTheLastSavedDescription() {
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        ui::Window* form = openInsert(*f, t, browse);
        QTest::keyClicks(descEntry(form), "typed");
        // The history key replaces the entry with the last saved value. Nothing has been saved
        // yet, so that value is blank and the typed text disappears.
        QTest::keyClick(descEntry(form), Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(descEntry(form)->text(), QString());  // blank before any save
        QTest::keyClicks(descEntry(form), "Warm");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));

        // A change form of another record recalls it as well.
        f->add({"Cold"});
        // Cold went straight into the file, not through a form, so the browse knows nothing of it
        // until it reads its page again.
        browseOf(browse)->refill();
        QTest::keyClick(listOf(browse), Qt::Key_Home);
        QCOMPARE(highlighted(browse), std::string("Cold"));
        QTest::keyClick(listOf(browse), Qt::Key_Return);  // Enter presses Change
        form = f->top(t);
        QVERIFY(form != browse);
        QCOMPARE(form->windowTitle(), QString("Changing a Cat Record"));
        QCOMPARE(descEntry(form)->text(), QString("Cold"));
        QTest::keyClick(descEntry(form), Qt::Key_Apostrophe, Qt::ControlModifier);
        // The history belongs to the form and not to the record: Warm was saved by the earlier
        // insert, yet it is recalled while Cold is being changed.
        QCOMPARE(descEntry(form)->text(), QString("Warm"));
        // The recalled Warm makes the record differ from the stored Cold, so Cancel asks. No drops
        // it, and both records remain as they were.
        f->sink.script({Answer::No});
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QCOMPARE(f->titles(), std::vector<std::string>{"Save Record"});
        QCOMPARE(shown(browse), (std::vector<std::string>{"Cold", "Warm"}));
        QCOMPARE(highlighted(browse), std::string("Cold"));
    }

    void changeRenamesAndHighlightsTheSavedRecord() {
        f->add({"apple", "Hot", "zinc"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        // A double click on a row (its first click highlights it) presses Change.
        const QPoint onHot =
            listOf(browse)->visualRect(listOf(browse)->model()->index(1, 0)).center();
        // The rows are apple, Hot, zinc, so row 1 is Hot. Its rectangle is in viewport
        // coordinates, which is why the clicks go to the viewport and not to the table itself.
        QTest::mouseClick(listOf(browse)->viewport(), Qt::LeftButton, {}, onHot);
        QCOMPARE(highlighted(browse), std::string("Hot"));
        QTest::mouseDClick(listOf(browse)->viewport(), Qt::LeftButton, {}, onHot);
        ui::Window* form = f->top(t);
        QVERIFY(form != browse);
        QCOMPARE(descEntry(form)->text(), QString("Hot"));
        // The entry already holds Hot; selecting it first makes the typing replace the old text
        // instead of adding to it.
        descEntry(form)->selectAll();
        QTest::keyClicks(descEntry(form), "Tepid");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QCOMPARE(shown(browse), (std::vector<std::string>{"apple", "Tepid", "zinc"}));
        // The highlight follows the saved record by its new key. Tepid still sorts between apple
        // and zinc, so it keeps the middle row.
        QCOMPARE(highlighted(browse), std::string("Tepid"));
        QCOMPARE(f->threads.thread(t)->response(), ui::RespCompleted);
    }

    // The file goes from Hot to Theirs while the form is open. The first OK with Mine is refused
    // and loads Theirs into the form, Ctrl+' brings Mine back, and the second OK, now based on
    // Theirs, saves it.
    void changeByAnotherStationIsShownAndTheFormStays() {
        f->add({"Hot"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        QTest::mouseClick(button(browse, "?CHANGE:2"), Qt::LeftButton);
        ui::Window* form = f->top(t);
        QVERIFY(form != browse);
        {
            // Another station renames the record meanwhile.
            runtime::ScriptedSink otherSink;
            // The second station has its own sink, error manager and database connection over the
            // same directory. They are declared in this order so that each is destroyed before
            // what it was built on.
            runtime::ErrorManager otherErrors(&otherSink);
            data::DataFiles other(storage::openSqliteDatabase(f->dir.path().toStdString()),
                                  otherErrors);
            auto& cat = other.cat();
            cat.rm.open();
            cat.buffer.setText(data::cat::DESC, "Hot");
            // The description set in the buffer serves as the search key. The record must be
            // fetched before its text is changed, so that the update applies to that existing
            // record.
            QCOMPARE(cat.fm.fetch(data::cat::KeyDesc), data::Outcome::Ok);
            cat.buffer.setText(data::cat::DESC, "Theirs");
            QCOMPARE(cat.fm.update(data::ChangedText::Plain), data::Outcome::Ok);
            cat.rm.close();
        }
        descEntry(form)->selectAll();
        QTest::keyClicks(descEntry(form), "Mine");
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(f->titles(), std::vector<std::string>{"Record Was Not Updated"});
        QCOMPARE(
            f->sink.messages()[0].text,
            std::string("This record was changed by another station. Those changes will now "
                        "be displayed. Use the Ditto Button or Ctrl+' to recall your changes."));
        // The refusal leaves the form open with the other station's text, so the user sees what
        // changed before deciding to save over it.
        QCOMPARE(f->top(t), form);
        QCOMPARE(descEntry(form)->text(), QString("Theirs"));
        QTest::keyClick(descEntry(form), Qt::Key_Apostrophe, Qt::ControlModifier);
        QCOMPARE(descEntry(form)->text(), QString("Mine"));
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QCOMPARE(f->stored(), std::vector<std::string>{"Mine"});
    }

    void deleteAsksAndNoLeavesEverything_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(Answer::No);
        QTest::newRow("Yes") << int(Answer::Yes);
    }
    // Runs for both answers. With No, list, highlight and file stay as they were; with Yes, the
    // record leaves both the list and the file.
    void deleteAsksAndNoLeavesEverything() {
        QFETCH(int, answer);
        f->add({"apple", "Hot", "zinc"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        // The locator moves the highlight from apple to Hot, so the message must name Hot and the
        // deletion must take the middle row.
        QTest::keyClicks(listOf(browse), "h");
        f->sink.script({Answer(answer)});
        QTest::keyClick(listOf(browse), Qt::Key_Delete);
        QVERIFY(backAtBrowse(*f, t));
        QCOMPARE(f->titles(), std::vector<std::string>{"Confirm Delete"});
        QCOMPARE(f->sink.messages()[0].text,
                 std::string("Are you sure you want to delete the highlighted record (Hot)?"));
        if (Answer(answer) == Answer::No) {
            QCOMPARE(shown(browse), (std::vector<std::string>{"apple", "Hot", "zinc"}));
            QCOMPARE(highlighted(browse), std::string("Hot"));
            QCOMPARE(f->stored().size(), size_t(3));
        } else {
            QCOMPARE(shown(browse), (std::vector<std::string>{"apple", "zinc"}));
            QCOMPARE(highlighted(browse), std::string("zinc"));  // the one after it
            QCOMPARE(f->stored().size(), size_t(2));
        }
        // After either answer the focus is back in the list, so the keyboard goes on working
        // there.
        QCOMPARE(browse->focusWidget(), listOf(browse));
    }

    void popupItemsDoWhatTheButtonsDo() {
        f->add({"Hot"});
        int t = 0;
        ui::Window* browse = f->startBrowse(&t);
        std::unique_ptr<QMenu> popup(browseOf(browse)->makePopup());
        const auto items = popup->actions();
        QVERIFY(items[1]->isEnabled() && items[2]->isEnabled());
        // Triggering the action runs its command without the menu being on screen.
        items[1]->trigger();  // Change
        ui::Window* form = f->top(t);
        QVERIFY(form != browse);
        QCOMPARE(form->windowTitle(), QString("Changing a Cat Record"));
        QTest::mouseClick(button(form, "?CANCEL"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, t));
        QVERIFY(f->sink.messages().empty());

        // The right button opens the same menu; its Delete asks as the button does.
        QWidget* viewport = listOf(browse)->viewport();
        const QPoint at = listOf(browse)->visualRect(listOf(browse)->model()->index(0, 0)).center();
        // The menu event is built by hand and sent to the viewport, with the same point given in
        // viewport and in global coordinates.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        // This line is reached with the menu still open, so the browse has to show it without
        // blocking in exec(). The active popup is then that menu.
        auto* shownMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(shownMenu);
        QCOMPARE(shownMenu->actions().size(), 3);
        f->sink.script({Answer::No});
        shownMenu->actions()[2]->trigger();
        QCOMPARE(f->titles(), std::vector<std::string>{"Confirm Delete"});
        // Triggering an action from code does not close a menu that is showing, so the test closes
        // it.
        shownMenu->close();
        QCOMPARE(shown(browse), std::vector<std::string>{"Hot"});
    }

    // Both threads work through the one Cat buffer. Thread a's form has Hot open when thread b's
    // insert clears that buffer; saving Tepid must still change the Hot record, and the insert
    // must then add New as a record of its own.
    void formsOnTwoThreadsKeepTheirOwnRecordInTheSharedBuffer() {
        f->add({"apple", "Hot"});
        int ta = 0, tb = 0;
        ui::Window* a = f->startBrowse(&ta);
        ui::Window* b = f->startBrowse(&tb);
        QTest::keyClicks(listOf(a), "h");
        QTest::mouseClick(button(a, "?CHANGE:2"), Qt::LeftButton);
        ui::Window* change = f->top(ta);
        ui::Window* insert = openInsert(*f, tb, b);  // clears the one Cat buffer
        QVERIFY(change != a && insert);
        descEntry(change)->selectAll();
        QTest::keyClicks(descEntry(change), "Tepid");
        QTest::mouseClick(button(change, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, ta));
        QVERIFY(f->sink.messages().empty());
        QTest::keyClicks(descEntry(insert), "New");
        QTest::mouseClick(button(insert, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, tb));
        auto stored = f->stored();
        // std::sort compares bytes, so capitals come before small letters: New, Tepid, apple. The
        // key order of the browse ignores case and would differ.
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (std::vector<std::string>{"New", "Tepid", "apple"}));
        QCOMPARE(highlighted(a), std::string("Tepid"));
        QCOMPARE(highlighted(b), std::string("New"));
    }

    void browseOpenedToViewCallsNoForm() {
        f->add({"Hot"});
        ui::Window* browse = nullptr;
        ui::Response answer = 0;
        // The callback has run by the time start returns, so browse can be checked right after it.
        // The request is set before the call because the procedure takes it from the thread when
        // it starts.
        const int t = f->threads.start([&](ui::Call& c) {
            c.thread().setRequest(ui::ReqView);
            // The answer is written through a reference only when the browse closes. The test
            // therefore waits for it before its locals go away; 0 means that no answer has come
            // yet.
            c.call(brwCat(f->env), [&](ui::Response r) { answer = r; });
            browse = qobject_cast<ui::Window*>(c.thread().activeWindow());
        });
        QVERIFY(browse);
        QCOMPARE(f->threads.thread(t)->request(), ui::Request(0));  // taken and cleared
        QCOMPARE(shown(browse), std::vector<std::string>{"Hot"});
        QVERIFY(button(browse, "?CHANGE:2")->isEnabled());  // there, but doing nothing
        QTest::mouseClick(button(browse, "?INSERT:2"), Qt::LeftButton);
        QTest::mouseClick(button(browse, "?CHANGE:2"), Qt::LeftButton);
        QTest::keyClick(listOf(browse), Qt::Key_Delete);
        // Neither the two buttons nor the Delete key has put a form on top of the browse, and no
        // question was asked.
        QCOMPARE(f->top(t), browse);
        QVERIFY(f->sink.messages().empty());
        QTest::mouseClick(button(browse, "?CLOSE"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return answer != 0; }, 2000));
        QCOMPARE(answer, ui::RespCancelled);
    }

    // The form works on the record in the shared buffer, so the test opens the file and fetches
    // Hot before calling it. OK then only closes the form: the answer is the same as for a
    // cancelled one.
    void formOpenedToViewWritesNothing() {
        f->add({"Hot"});
        auto& cat = f->files->cat();
        cat.rm.open();
        cat.buffer.setText(data::cat::DESC, "Hot");
        QCOMPARE(cat.fm.fetch(data::cat::KeyDesc), data::Outcome::Ok);
        ui::Window* form = nullptr;
        ui::Response answer = 0;
        f->threads.start([&](ui::Call& c) {
            c.thread().setRequest(ui::ReqView);
            c.call(updateCat(f->env), [&](ui::Response r) { answer = r; });
            form = qobject_cast<ui::Window*>(c.thread().activeWindow());
        });
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("View Record"));
        QCOMPARE(descEntry(form)->text(), QString("Hot"));
        QVERIFY(descEntry(form)->isReadOnly());
        QTest::mouseClick(button(form, "?OK"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return answer != 0; }, 2000));
        QCOMPARE(answer, ui::RespCancelled);
        QVERIFY(f->sink.messages().empty());
        cat.rm.close();
        // The count is zero only if the form has given up its own use of the file too, the test's
        // use having ended just above.
        QCOMPARE(cat.fm.users(), 0);
    }

    void twoBrowsesOnTwoThreadsWithFormsCloseInEitherOrder_data() {
        QTest::addColumn<bool>("firstClosesFirst");
        QTest::newRow("first form first") << true;
        QTest::newRow("second form first") << false;
    }
    // Each thread has its own stack of windows, so closing one form must release its own browse
    // and leave the other thread's form and disabled browse alone, whichever form goes first.
    void twoBrowsesOnTwoThreadsWithFormsCloseInEitherOrder() {
        QFETCH(bool, firstClosesFirst);
        f->add({"Hot"});
        int ta = 0, tb = 0;
        ui::Window* a = f->startBrowse(&ta);
        ui::Window* b = f->startBrowse(&tb);
        QVERIFY(a && b && ta != tb);
        ui::Window* formA = openInsert(*f, ta, a);
        ui::Window* formB = openInsert(*f, tb, b);
        QVERIFY(formA && formB);
        QVERIFY(!a->isEnabled() && !b->isEnabled());
        QTest::keyClicks(descEntry(formA), "FromA");
        QTest::keyClicks(descEntry(formB), "FromB");

        ui::Window* firstForm = firstClosesFirst ? formA : formB;
        ui::Window* secondForm = firstClosesFirst ? formB : formA;
        ui::Window* firstBrowse = firstClosesFirst ? a : b;
        ui::Window* secondBrowse = firstClosesFirst ? b : a;
        QTest::mouseClick(button(firstForm, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, firstClosesFirst ? ta : tb));
        QVERIFY(firstBrowse->isEnabled());
        QVERIFY(!secondBrowse->isEnabled());  // its own form is still open
        QCOMPARE(f->top(firstClosesFirst ? tb : ta), secondForm);
        QTest::mouseClick(button(secondForm, "?OK"), Qt::LeftButton);
        QVERIFY(backAtBrowse(*f, firstClosesFirst ? tb : ta));
        QVERIFY(secondBrowse->isEnabled());
        QCOMPARE(highlighted(a), std::string("FromA"));
        QCOMPARE(highlighted(b), std::string("FromB"));
        QVERIFY(f->sink.messages().empty());

        // Both browses close; the file is then closed on disk.
        QTest::mouseClick(button(a, "?CLOSE"), Qt::LeftButton);
        QTest::mouseClick(button(b, "?CLOSE"), Qt::LeftButton);
        // A thread ends when its last window closes, so the list of thread ids empties once both
        // browses have gone.
        QVERIFY(QTest::qWaitFor([&] { return f->threads.threadIds().empty(); }, 2000));
        QCOMPARE(f->files->cat().fm.users(), 0);
        QVERIFY(!f->files->cat().fm.isOpenOnDisk());
        // No procedure name may be left in the error manager once all procedures have ended, in
        // whichever order their forms were closed.
        QCOMPARE(f->errors.procedure(), std::string());
    }
};
// The class is declared in a .cpp file, so moc's output for its Q_OBJECT has to be included here,
// after the class definition.
VX_QT_TEST(BrwCatTest);

#include "category_browse_test.moc"
