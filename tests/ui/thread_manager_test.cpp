// Logical threads: calls above a caller, continuations, the request protocol, posted
// closes and the end of a thread.

#include "platform/ui/thread_manager.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <optional>

#include "platform/ui/window_builder.h"
#include "platform/ui/window_host.h"
#include "sample_windows.h"
#include "support/qt_test_registry.h"

using namespace vx::ui;

namespace {

// A window whose close can be refused or taken over by the test.
class TestWindow : public QWidget {
public:
    explicit TestWindow(const QString& name) {
        setObjectName(name);
        resize(200, 100);
    }
    std::function<bool()> onClose;  // false = refuse
protected:
    void closeEvent(QCloseEvent* e) override {
        // An ignored event makes close() return false and keeps the window open. With no onClose
        // set the event stays accepted.
        if (onClose && !onClose()) e->ignore();
    }
};

// What one procedure saw and opened.
struct Opened {
    // Turns null when the window is deleted, which is how the tests see that a closed window is
    // really gone.
    QPointer<TestWindow> window;
    // Not cleared when the call ends, so use it only while the window is still open.
    Call* call = nullptr;
    Request request = 0;
    int runs = 0;
};

// Holds a reference to seen, which must therefore outlive the procedure. The request is taken
// first, because taking it also clears it on the thread.
Procedure opens(const QString& name, Opened& seen) {
    return [name, &seen](Call& c) {
        seen.request = takeRequest(c.thread());
        seen.window = new TestWindow(name);
        seen.call = &c;
        ++seen.runs;
        c.open(seen.window);
    };
}

// What a continuation received.
struct Returned {
    // Empty until the continuation runs, so "never ran" cannot be mistaken for a response of zero.
    std::optional<Response> response;
    int runs = 0;
    // The continuation keeps a pointer to this object, so the object must live until the call has
    // ended. Counting the runs shows a continuation that fires twice.
    Continuation record() {
        return [this](Response r) {
            response = r;
            ++runs;
        };
    }
};

}  // namespace

// Each test starts threads with procedures that open windows, calls further procedures above them,
// then closes windows and watches what comes back. Opened tells what a procedure saw, Returned
// what its caller was told. Closes may be completed through the event loop, so results after them
// are awaited with QTRY, while a callee without a window is checked straight away.
class ThreadManagerTest : public QObject {
    Q_OBJECT
private slots:
    void twoBrowsesWithFormsCloseInEitherOrder_data() {
        QTest::addColumn<bool>("firstAFirst");
        QTest::newRow("A's form first") << true;
        QTest::newRow("B's form first") << false;
    }
    void twoBrowsesWithFormsCloseInEitherOrder() {
        QFETCH(bool, firstAFirst);
        TopLevelWindowHost host;
        ThreadManager tm(host);
        Opened browseA, browseB, other, formA, formB;
        const int a = tm.start(opens("browseA", browseA), 50000);
        const int b = tm.start(opens("browseB", browseB), 25000);
        const int c = tm.start(opens("other", other));
        QVERIFY(a != b && b != c);
        QCOMPARE(tm.thread(a)->stackSize(), std::size_t(50000));
        QCOMPARE(tm.thread(b)->stackSize(), std::size_t(25000));
        // A thread started without a stack size reports 0.
        QCOMPARE(tm.thread(c)->stackSize(), std::size_t(0));

        // Each thread has its own THREADREQUEST; taking it clears only that thread's.
        Returned backA, backB;
        tm.thread(a)->setRequest(ReqChange);
        tm.thread(b)->setRequest(ReqInsert);
        // A leftover response on B: A's call must leave it alone, and B's own call must reset it
        // to 0, or an old answer could pass for the new form's.
        tm.thread(b)->setResponse(RespCompleted);
        QVERIFY(browseA.call->call(opens("formA", formA), backA.record()));
        QCOMPARE(formA.request, ReqChange);
        QCOMPARE(tm.thread(a)->request(), Request(0));
        QCOMPARE(tm.thread(b)->request(), ReqInsert);
        QCOMPARE(tm.thread(b)->response(), RespCompleted);
        QVERIFY(browseB.call->call(opens("formB", formB), backB.record()));
        QCOMPARE(formB.request, ReqInsert);
        QCOMPARE(tm.thread(b)->response(), Response(0));
        // Only records the answer. The form stays open, and the caller hears of it when the form
        // closes.
        formB.call->answer(RespCompleted);

        // Listed from the bottom up, the caller before its callee; the last one is the active
        // window.
        QCOMPARE(tm.thread(a)->windows(), (std::vector<QWidget*>{browseA.window, formA.window}));
        QCOMPARE(tm.thread(a)->activeWindow(), formA.window.data());
        QCOMPARE(tm.threadOf(formB.window), tm.thread(b));
        // A call disables just the window that made it; the third thread, which called nothing,
        // stays enabled.
        QVERIFY(!browseA.window->isEnabled() && !browseB.window->isEnabled());
        QVERIFY(formA.window->isEnabled() && formB.window->isEnabled() &&
                other.window->isEnabled());

        // These names let the same steps run for both orders, with "first" meaning the form closed
        // first.
        Opened& firstForm = firstAFirst ? formA : formB;
        Opened& firstBrowse = firstAFirst ? browseA : browseB;
        Opened& secondForm = firstAFirst ? formB : formA;
        Opened& secondBrowse = firstAFirst ? browseB : browseA;
        Returned& firstBack = firstAFirst ? backA : backB;
        Returned& secondBack = firstAFirst ? backB : backA;

        QVERIFY(firstForm.window->close());
        QTRY_COMPARE(firstBack.runs, 1);
        QVERIFY(!firstForm.window);  // deleted on close
        QVERIFY(firstBrowse.window->isEnabled());
        // Closing one form frees its own caller only; the other thread is still waiting.
        QVERIFY(!secondBrowse.window->isEnabled());
        QCOMPARE(secondBack.runs, 0);
        QVERIFY(secondForm.window->isVisible());

        QVERIFY(secondForm.window->close());
        QTRY_COMPARE(secondBack.runs, 1);
        QVERIFY(secondBrowse.window->isEnabled());
        // The second close must not run the first continuation again.
        QCOMPARE(firstBack.runs, 1);

        // A closed without a decision, B answered.
        QCOMPARE(backA.response, std::optional<Response>(RespCancelled));
        // The answer given before the close survives it. Form A gave none, which counts as
        // cancelled.
        QCOMPARE(backB.response, std::optional<Response>(RespCompleted));
        QCOMPARE(tm.thread(a)->response(), RespCancelled);
        QCOMPARE(tm.thread(b)->response(), RespCompleted);
        QCOMPARE(tm.thread(a)->depth(), std::size_t(1));
        QCOMPARE(tm.thread(b)->depth(), std::size_t(1));
        QCOMPARE(tm.threadIds().size(), std::size_t(3));
        // Deleting a window without closing it must end its call too, and each thread with its
        // last window.
        for (auto* w : {browseA.window.data(), browseB.window.data(), other.window.data()})
            delete w;
        QTRY_VERIFY(tm.threadIds().empty());
    }

    void aCallerWaitsForItsCallee() {
        TopLevelWindowHost host;
        ThreadManager tm(host);
        QSignalSpy ended(&tm, &ThreadManager::threadEnded);
        Opened browse, form;
        Returned back;
        const int t = tm.start(opens("browse", browse));
        browse.call->call(opens("form", form), back.record());
        // The caller may not call again, nor close, while its callee is open.
        Opened second;
        // A refused call returns false and does not run its procedure at all, which the run count
        // below confirms.
        QVERIFY(!browse.call->call(opens("second", second)));
        QCOMPARE(second.runs, 0);
        // This window has no onClose, so the refusal comes from the manager and not from the
        // window.
        QVERIFY(!browse.window->close());
        // Lets the event loop run once, so that a close posted by mistake would show up in the
        // checks below.
        QTest::qWait(0);
        QVERIFY(browse.window && browse.window->isVisible());
        QCOMPARE(back.runs, 0);
        // A window can refuse to close: nothing ends.
        form.window->onClose = [] { return false; };
        QVERIFY(!form.window->close());
        QTest::qWait(0);
        QCOMPARE(back.runs, 0);
        form.window->onClose = nullptr;
        QVERIFY(form.window->close());
        QTRY_COMPARE(back.runs, 1);
        QVERIFY(browse.window->close());
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), t);
        // The id of an ended thread gives null, so look it up again rather than keep the pointer.
        QVERIFY(!tm.thread(t));
    }

    void aCalleeWithoutWindowAnswersAtOnce() {
        TopLevelWindowHost host;
        ThreadManager tm(host);
        Opened browse;
        tm.start(opens("browse", browse));
        LogicalThread& thread = browse.call->thread();
        // Like a delete confirmed by a question: no window, an answer, at once.
        Request seen = 0;
        Returned back;
        thread.setRequest(ReqDelete);
        // Without a window there is nothing to wait for: the callee, its answer and the
        // continuation all run inside call(), so the checks below need no QTRY.
        browse.call->call(
            [&](Call& c) {
                seen = takeRequest(c.thread());
                c.answer(RespCompleted);
            },
            back.record());
        QCOMPARE(seen, ReqDelete);
        QCOMPARE(back.runs, 1);  // before call() returned
        QCOMPARE(back.response, std::optional<Response>(RespCompleted));
        QCOMPARE(thread.response(), RespCompleted);
        QVERIFY(browse.window->isEnabled());
        // No decision: cancelled.
        browse.call->call([](Call&) {}, back.record());
        // The same record is used again, so the count goes on from 1 to 2.
        QCOMPARE(back.runs, 2);
        QCOMPARE(back.response, std::optional<Response>(RespCancelled));
        // A continuation that calls again, with the answer of the inner callee first.
        std::vector<int> order;
        // By the time the continuation runs the caller must be free to call again. Otherwise the
        // inner call would be refused and the order would be 1, 3, without the inner response
        // between them.
        browse.call->call([](Call& c) { c.answer(RespCompleted); },
                          [&](Response) {
                              order.push_back(1);
                              // This callee neither opens a window nor answers, so its
                              // continuation gets RespCancelled before the outer one pushes 3.
                              browse.call->call([](Call&) {},
                                                [&](Response r) { order.push_back(r); });
                              order.push_back(3);
                          });
        QCOMPARE(order, (std::vector<int>{1, RespCancelled, 3}));
        // Finished callees leave nothing behind; only the browse remains on the thread.
        QCOMPARE(browse.call->thread().depth(), std::size_t(1));
        delete browse.window;
    }

    void postedCloseReachesTheTopOfItsThread() {
        TopLevelWindowHost host;
        ThreadManager tm(host);
        QSignalSpy ended(&tm, &ThreadManager::threadEnded);
        Opened browseA, browseB, formA, formB;
        Returned backA;
        const int a = tm.start(opens("browseA", browseA));
        const int b = tm.start(opens("browseB", browseB));
        browseA.call->call(opens("formA", formA), backA.record());
        browseB.call->call(opens("formB", formB));

        // Names a thread, not a window: the close goes to whatever is on top of it, here form A.
        tm.postClose(a);
        QVERIFY(formA.window);  // posted, not yet delivered
        QTRY_COMPARE(backA.runs, 1);
        QVERIFY(!formA.window);
        QVERIFY(browseA.window && browseA.window->isEnabled());
        QVERIFY(formB.window && browseB.window);

        // With the form gone the browse is on top, and closing it ends the thread.
        tm.postClose(a);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), a);
        QVERIFY(!browseA.window);
        QVERIFY(formB.window && browseB.window);
        tm.postClose(a);  // a thread that has ended: nothing happens
        QTest::qWait(0);
        QVERIFY(formB.window);
        // Thread B took no part in any of this and is the only one left.
        QCOMPARE(tm.threadIds(), std::vector<int>{b});
        // The form goes before the browse that is waiting for it.
        delete formB.window;
        delete browseB.window;
    }

    // The opening sequence: a window whose close runs a call first and goes only when
    // that call has ended, so the thread ends with the last of them.
    void aThreadEndsWithItsLastWindow() {
        TopLevelWindowHost host;
        ThreadManager tm(host);
        QSignalSpy ended(&tm, &ThreadManager::threadEnded);
        QPointer<TestWindow> splash;
        Opened browse;
        const int t = tm.start([&](Call& c) {
            takeRequest(c.thread());
            splash = new TestWindow("splash");
            Call* self = &c;
            bool calling = false;
            // The pointer and the flag are copied, since the procedure's own locals are gone when
            // the window closes; mutable lets the copied flag change between closes. The first
            // close starts the browse and is refused, the second is let through.
            splash->onClose = [&, self, calling]() mutable {
                if (calling) return true;
                calling = true;
                // When the browse ends, this closes the splash again. The flag is set by then, so
                // the window goes.
                self->call(opens("browse", browse), [&](Response) { splash->close(); });
                return false;
            };
            c.open(splash);
        });
        tm.postClose(t);
        QTRY_VERIFY(browse.window);
        // The refused splash stays on screen, disabled like any caller that waits.
        QVERIFY(splash && splash->isVisible() && !splash->isEnabled());
        QCOMPARE(tm.thread(t)->activeWindow(), browse.window.data());
        tm.postClose(t);  // reaches the browse, not the splash
        // One posted close is enough for both windows: the browse ends, its continuation closes
        // the splash, and the thread has no window left.
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!splash);
        QVERIFY(!browse.window);
        QCOMPARE(browse.runs, 1);
    }

    void framesHostTheWindows() {
        QMainWindow frame;
        auto* area = new QMdiArea;
        frame.setCentralWidget(area);
        frame.resize(900, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        MdiWindowHost host(area);
        ThreadManager tm(host);
        QPointer<Window> browse;
        Opened form;
        Returned back;
        const int t = tm.start([&](Call& c) {
            // A built window is used here instead of a TestWindow, so that the frame's title can
            // be checked against the definition's.
            browse = WindowBuilder().build(vx::ui::test::listWindow());
            c.open(browse);
        });
        QCOMPARE(area->subWindowList().size(), 1);
        QVERIFY(frame.isAncestorOf(browse));
        QCOMPARE(host.frameOf(browse), host.subWindowOf(browse));
        QCOMPARE(host.subWindowOf(browse)->windowTitle(), QString("Lead Catagory"));
        // The procedure above did not keep its Call, so it is looked up by the window it opened.
        tm.callOf(browse)->call(opens("form", form), back.record());
        QCOMPARE(area->subWindowList().size(), 2);
        QCOMPARE(area->activeSubWindow(), host.subWindowOf(form.window));
        QVERIFY(!browse->isEnabled());
        // The disabled caller's own close box does nothing.
        QVERIFY(!host.subWindowOf(browse)->close());
        // Closing the frame must reach the window inside and end its call just as closing the
        // window itself does.
        QVERIFY(host.subWindowOf(form.window)->close());
        QTRY_COMPARE(back.runs, 1);
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QVERIFY(browse->isEnabled());
        // The caller becomes active again, not merely enabled.
        QCOMPARE(area->activeSubWindow(), host.subWindowOf(browse));
        // A window that closes itself takes its child window frame with it.
        QVERIFY(browse->close());
        QTRY_VERIFY(!tm.thread(t));
        QTRY_COMPARE(area->subWindowList().size(), 0);
    }

    void closeAllClosesTopsFirst() {
        TopLevelWindowHost host;
        ThreadManager tm(host);
        Opened browseA, browseB, formA, formB;
        Returned backA, backB;
        tm.start(opens("browseA", browseA));
        tm.start(opens("browseB", browseB));
        browseA.call->call(opens("formA", formA), backA.record());
        browseB.call->call(opens("formB", formB), backB.record());
        // A form that refuses (the user cancelled the save question) stops it.
        formB.window->onClose = [] { return false; };
        std::optional<bool> result;
        // The outcome comes through the callback, not as a return value, so the test waits until
        // result holds something.
        tm.closeAll([&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);
        // Nothing on thread B may be lost after a refusal. How far thread A got by then is not
        // checked.
        QVERIFY(formB.window && browseB.window);
        formB.window->onClose = nullptr;
        // Without the reset the wait below would be satisfied by the first run's false.
        result.reset();
        tm.closeAll([&](bool ok) { result = ok; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, true);
        QVERIFY(tm.threadIds().empty());
        // Counted over both runs: whichever run closed a form, its caller was told once.
        QCOMPARE(backA.runs, 1);
        QCOMPARE(backB.runs, 1);
        QVERIFY(!browseA.window && !browseB.window);
    }
};

VX_QT_TEST(ThreadManagerTest);
#include "thread_manager_test.moc"
