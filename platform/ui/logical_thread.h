#pragma once
// Logical threads. Every window lives on the GUI thread; a "thread" of the program is a
// thread of control with its own THREADREQUEST and THREADRESPONSE and a stack of calls,
// each call being one procedure with (usually) one window.
//
// Calling on a thread opens the callee above the caller: the caller's window takes no
// input until the callee ends, every other window stays usable, and the caller goes on
// in a continuation that receives the callee's response. There is no nested event loop
// per call, so calls on different threads end in any order.
//
// Objects of these classes are created and owned by ThreadManager.

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "request_protocol.h"

namespace vx::ui {

class Call;
class LogicalThread;
class ThreadManager;

// A procedure: opens its window in the call it is given (or does its work and returns
// without a window, like a delete confirmed by a question).
using Procedure = std::function<void(Call&)>;
// What the caller does once the callee has ended; receives THREADRESPONSE.
using Continuation = std::function<void(Response)>;

// One procedure running on a logical thread. Valid until the call ends: when its window
// has closed, or when the procedure returned without opening one (and every call above
// it has ended).
class Call {
public:
    LogicalThread& thread() const { return *m_thread; }

    // Shows `window` through the frame's window host as this call's window; the call ends
    // when it closes. The window is deleted on close. Once per call.
    void open(QWidget* window);
    QWidget* window() const { return m_window; }

    // The response this call gives when it ends (RespCancelled until set).
    void answer(Response response) { m_answer = response; }
    Response answer() const { return m_answer; }

    // Runs `callee` on this thread above this call. This call's window takes no input
    // and refuses to close until the callee ends; then it is enabled again and `then`
    // runs with the callee's response (also in THREADRESPONSE). Only the top call of a
    // thread may call; otherwise nothing happens and false is returned.
    bool call(Procedure callee, Continuation then = {});

    bool hasCallee() const { return m_hasCallee; }
    ThreadManager& manager() const { return *m_manager; }

private:
    friend class ThreadManager;
    friend class LogicalThread;
    Call(ThreadManager* manager, LogicalThread* thread, std::uint64_t serial)
        : m_manager(manager), m_thread(thread), m_serial(serial) {}

    ThreadManager* m_manager;
    LogicalThread* m_thread;
    std::uint64_t m_serial;
    QPointer<QWidget> m_window;
    bool m_opened = false;
    bool m_done = false;  // window closed, or procedure returned without one
    int m_running = 0;    // its procedure or a continuation of it is executing
    bool m_hasCallee = false;
    QPointer<QWidget> m_focus;  // the control that had the focus when it called
    Response m_answer = RespCancelled;
    Continuation m_then;
};

class LogicalThread {
public:
    int id() const { return m_id; }
    // The stack size the thread was started with (bytes, 0 = default); kept for the
    // record, since a logical thread has no stack of its own.
    std::size_t stackSize() const { return m_stackSize; }

    // THREADREQUEST and THREADRESPONSE of this thread.
    Request request() const { return m_request; }
    void setRequest(Request r) { m_request = r; }
    Response response() const { return m_response; }
    void setResponse(Response r) { m_response = r; }

    // The open windows of the thread's calls, bottom to top.
    std::vector<QWidget*> windows() const;
    // The top window: the one that takes input and that a posted close reaches.
    QWidget* activeWindow() const;
    // The top call (nullptr once the thread has ended).
    Call* topCall() const { return m_calls.empty() ? nullptr : m_calls.back().get(); }
    std::size_t depth() const { return m_calls.size(); }

private:
    friend class ThreadManager;
    friend class Call;
    LogicalThread(int id, std::size_t stackSize) : m_id(id), m_stackSize(stackSize) {}

    int m_id;
    std::size_t m_stackSize;
    Request m_request = 0;
    Response m_response = 0;
    std::vector<std::unique_ptr<Call>> m_calls;
    int m_busy = 0;  // procedure bodies and continuations running on this thread
};

// The callee's side of the protocol, on opening: returns THREADREQUEST as the callee's
// own request and sets THREADREQUEST and THREADRESPONSE to 0.
inline Request takeRequest(LogicalThread& thread) {
    const Request r = thread.request();
    thread.setRequest(0);
    thread.setResponse(0);
    return r;
}

}  // namespace vx::ui
