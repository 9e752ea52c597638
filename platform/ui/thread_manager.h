#pragma once
// Starts logical threads, runs calls on them and ends them. One per process (the frame
// creates it; a test makes its own), everything on the GUI thread.
//
// A call ends when its window has closed: the close is noticed once the close event
// has been accepted (or the window is destroyed), and the caller's continuation runs
// afterwards from the event loop, never inside the callee's close handling. A call
// that opens no window ends as soon as its procedure returns, and its caller's
// continuation runs at once. A thread ends when its last call has ended.

#include <QObject>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "logical_thread.h"

namespace vx::ui {

class WindowHost;

class ThreadManager : public QObject {
    Q_OBJECT
public:
    explicit ThreadManager(WindowHost& host, QObject* parent = nullptr);
    ~ThreadManager() override;

    // Starts a new logical thread (numbered from 1, never reused) and runs `procedure`
    // as its first call. Returns the thread number; the thread may already have ended
    // when this returns, if the procedure opened no window.
    int start(Procedure procedure, std::size_t stackSize = 0);

    // Posts a close request to the thread's active window: when the event loop gets to it,
    // whatever window is then on top of that thread's stack is asked to close.
    void postClose(int threadId);

    // Asks every window of every thread to close, top of each stack first, letting each
    // caller's continuation run in between. `done(true)` once all threads have ended,
    // `done(false)` as soon as a window refuses to close.
    //
    // A window is asked one close at a time: while it decides one (a form's "Save Record"
    // box runs its own event loop, in which a posted close or the next step of closeAll
    // may come due), it is not asked again, and its answer decides for both: closed, and
    // closing goes on; kept, and closeAll is done(false).
    void closeAll(std::function<void(bool)> done);
    // Whether a closeAll is under way (windows may then skip what a close would start).
    bool closingAll() const { return bool(m_closeAllDone); }

    LogicalThread* thread(int id) const;                   // nullptr once ended
    LogicalThread* threadOf(const QWidget* widget) const;  // the widget or an ancestor
    Call* callOf(const QWidget* widget) const;
    std::vector<int> threadIds() const;
    WindowHost& host() const { return m_host; }

signals:
    void threadStarted(int id);
    void threadEnded(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Call;
    void open(Call& call, QWidget* window);
    bool call(Call& caller, Procedure callee, Continuation then);
    void run(Call& call, Procedure& procedure);
    void windowClosed(std::uint64_t serial);
    void unwind(int threadId);
    void endIfIdle(int threadId);
    void closeAllStep();
    // Asks `window` to close through the host, unless it is deciding a close already
    // (then false). True if it closed; a refusal ends a closeAll under way.
    bool closeWindow(QWidget* window);
    bool deciding(const QWidget* window) const;
    void finishCloseAll(bool allClosed);
    Call* findCall(std::uint64_t serial) const;
    Call* callOfWindow(const QObject* window) const;

    WindowHost& m_host;
    std::map<int, std::unique_ptr<LogicalThread>> m_threads;
    int m_nextId = 1;
    std::uint64_t m_nextSerial = 1;
    std::function<void(bool)> m_closeAllDone;
    std::vector<const QWidget*> m_deciding;  // windows asked to close, not yet answered
};

}  // namespace vx::ui
