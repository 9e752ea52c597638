#include "thread_manager.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QtDebug>
#include <algorithm>

#include "window_host.h"

namespace vx::ui {

// --- Call and LogicalThread -------------------------------------------------------------

void Call::open(QWidget* window) { m_manager->open(*this, window); }

bool Call::call(Procedure callee, Continuation then) {
    return m_manager->call(*this, std::move(callee), std::move(then));
}

std::vector<QWidget*> LogicalThread::windows() const {
    std::vector<QWidget*> out;
    for (const auto& c : m_calls)
        if (c->m_window && !c->m_done) out.push_back(c->m_window);
    return out;
}

QWidget* LogicalThread::activeWindow() const {
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if ((*it)->m_window && !(*it)->m_done) return (*it)->m_window;
    return nullptr;
}

// --- ThreadManager ----------------------------------------------------------------------

ThreadManager::ThreadManager(WindowHost& host, QObject* parent) : QObject(parent), m_host(host) {
    m_host.setWaitingFor([this](QWidget* window) -> QWidget* {
        Call* c = callOfWindow(window);
        return c && c->m_hasCallee ? c->m_thread->activeWindow() : nullptr;
    });
}

ThreadManager::~ThreadManager() {
    m_host.setWaitingFor({});
    for (const auto& [id, t] : m_threads)
        for (const auto& c : t->m_calls)
            if (c->m_window) c->m_window->removeEventFilter(this);
}

int ThreadManager::start(Procedure procedure, std::size_t stackSize) {
    const int id = m_nextId++;
    auto owned = std::unique_ptr<LogicalThread>(new LogicalThread(id, stackSize));
    LogicalThread* t = owned.get();
    m_threads.emplace(id, std::move(owned));
    emit threadStarted(id);
    t->m_calls.push_back(std::unique_ptr<Call>(new Call(this, t, m_nextSerial++)));
    run(*t->m_calls.back(), procedure);
    return id;
}

bool ThreadManager::call(Call& caller, Procedure callee, Continuation then) {
    LogicalThread* t = caller.m_thread;
    if (t->topCall() != &caller) {
        qWarning("vx::ui: a call below the top of thread %d tried to call", t->id());
        return false;
    }
    if (caller.m_window) {
        // Disabling takes the focus away; it goes back to this control when the callee ends.
        caller.m_focus = caller.m_window->focusWidget();
        caller.m_window->setEnabled(false);
    }
    caller.m_hasCallee = true;
    auto owned = std::unique_ptr<Call>(new Call(this, t, m_nextSerial++));
    owned->m_then = std::move(then);
    Call& c = *owned;
    t->m_calls.push_back(std::move(owned));
    run(c, callee);
    return true;
}

void ThreadManager::run(Call& call, Procedure& procedure) {
    LogicalThread* t = call.m_thread;
    const int id = t->id();
    ++t->m_busy;
    ++call.m_running;
    if (procedure) procedure(call);
    --call.m_running;
    if (!call.m_opened) call.m_done = true;
    --t->m_busy;
    unwind(id);  // may end `call` and the thread
}

void ThreadManager::open(Call& call, QWidget* window) {
    if (!window || call.m_opened) {
        qWarning("vx::ui: a call opens one window, once");
        return;
    }
    call.m_opened = true;
    call.m_window = window;
    window->installEventFilter(this);
    const std::uint64_t serial = call.m_serial;
    // A window deleted without closing (its parent went) ends the call as well.
    connect(window, &QObject::destroyed, this, [this, serial] {
        QMetaObject::invokeMethod(
            this, [this, serial] { windowClosed(serial); }, Qt::QueuedConnection);
    });
    m_host.show(window);
}

bool ThreadManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close) return false;
    Call* c = callOfWindow(watched);
    if (!c) return false;
    if (c->m_hasCallee) {
        // The caller waits for its callee; it may not go away underneath it.
        event->ignore();
        return true;
    }
    // The window itself may still refuse; look once the close has been handled.
    const std::uint64_t serial = c->m_serial;
    QPointer<QWidget> window = c->m_window;
    QMetaObject::invokeMethod(
        this,
        [this, serial, window] {
            if (!window || window->isHidden()) windowClosed(serial);
        },
        Qt::QueuedConnection);
    return false;
}

void ThreadManager::windowClosed(std::uint64_t serial) {
    Call* c = findCall(serial);
    if (!c || c->m_done) return;
    c->m_done = true;
    if (c->m_window) c->m_window->removeEventFilter(this);
    unwind(c->m_thread->id());
    if (m_closeAllDone)
        QMetaObject::invokeMethod(
            this, [this] { closeAllStep(); }, Qt::QueuedConnection);
}

void ThreadManager::unwind(int threadId) {
    LogicalThread* t = thread(threadId);
    if (!t) return;
    ++t->m_busy;
    // Pop every ended call from the top. The stack is re-read each round: a continuation
    // may call again, and a callee without a window ends inside that (nested) round.
    while (!t->m_calls.empty()) {
        Call* top = t->m_calls.back().get();
        if (!top->m_done || top->m_running > 0) break;
        std::unique_ptr<Call> ended = std::move(t->m_calls.back());
        t->m_calls.pop_back();
        if (ended->m_window) ended->m_window->removeEventFilter(this);
        t->m_response = ended->m_answer;
        if (t->m_calls.empty()) break;
        Call* caller = t->m_calls.back().get();
        caller->m_hasCallee = false;
        if (caller->m_opened && !caller->m_window) {
            // The caller's window was destroyed meanwhile: it has nothing to continue in.
            caller->m_done = true;
            continue;
        }
        if (caller->m_window) {
            caller->m_window->setEnabled(true);
            m_host.activate(caller->m_window);
            if (QWidget* f = caller->m_focus;
                f && f->isEnabled() && f->isVisibleTo(caller->m_window))
                f->setFocus();
            caller->m_focus = nullptr;
        }
        if (ended->m_then) {
            ++caller->m_running;
            ended->m_then(t->m_response);
            --caller->m_running;
        }
    }
    --t->m_busy;
    endIfIdle(threadId);
}

void ThreadManager::endIfIdle(int threadId) {
    auto it = m_threads.find(threadId);
    if (it == m_threads.end() || !it->second->m_calls.empty() || it->second->m_busy > 0) return;
    m_threads.erase(it);
    emit threadEnded(threadId);
}

void ThreadManager::postClose(int threadId) {
    QMetaObject::invokeMethod(
        this,
        [this, threadId] {
            if (LogicalThread* t = thread(threadId))
                if (QWidget* w = t->activeWindow()) closeWindow(w);
        },
        Qt::QueuedConnection);
}

void ThreadManager::closeAll(std::function<void(bool)> done) {
    m_closeAllDone = std::move(done);
    QMetaObject::invokeMethod(
        this, [this] { closeAllStep(); }, Qt::QueuedConnection);
}

void ThreadManager::finishCloseAll(bool allClosed) {
    if (!m_closeAllDone) return;
    auto done = std::move(m_closeAllDone);
    m_closeAllDone = nullptr;
    done(allClosed);
}

void ThreadManager::closeAllStep() {
    if (!m_closeAllDone) return;
    for (const auto& [id, t] : m_threads) {
        QWidget* w = t->activeWindow();
        if (!w) continue;
        if (w->isHidden()) return;  // closed already; its call ends shortly and steps again
        // Asked already and still answering: its answer decides (see closeWindow).
        if (deciding(w)) return;
        closeWindow(w);
        return;  // the next window is asked once this one's call has ended
    }
    finishCloseAll(m_threads.empty());
}

bool ThreadManager::deciding(const QWidget* window) const {
    return std::find(m_deciding.begin(), m_deciding.end(), window) != m_deciding.end();
}

bool ThreadManager::closeWindow(QWidget* window) {
    if (deciding(window)) return false;
    m_deciding.push_back(window);
    QPointer<QWidget> guard(window);
    // A close asked again while the window decides one started elsewhere (its own Cancel
    // button) is answered "closed" by the toolkit at once: it counts only once the window
    // is hidden.
    const bool closed = m_host.close(window) && (!guard || guard->isHidden());
    m_deciding.erase(std::find(m_deciding.begin(), m_deciding.end(), window));
    if (!closed) finishCloseAll(false);
    return closed;
}

LogicalThread* ThreadManager::thread(int id) const {
    auto it = m_threads.find(id);
    return it == m_threads.end() ? nullptr : it->second.get();
}

Call* ThreadManager::findCall(std::uint64_t serial) const {
    for (const auto& [id, t] : m_threads)
        for (const auto& c : t->m_calls)
            if (c->m_serial == serial) return c.get();
    return nullptr;
}

Call* ThreadManager::callOfWindow(const QObject* window) const {
    if (!window) return nullptr;
    for (const auto& [id, t] : m_threads)
        for (const auto& c : t->m_calls)
            if (c->m_window == window) return c.get();
    return nullptr;
}

Call* ThreadManager::callOf(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (Call* c = callOfWindow(w)) return c;
    return nullptr;
}

LogicalThread* ThreadManager::threadOf(const QWidget* widget) const {
    Call* c = callOf(widget);
    return c ? c->m_thread : nullptr;
}

std::vector<int> ThreadManager::threadIds() const {
    std::vector<int> ids;
    for (const auto& [id, t] : m_threads) ids.push_back(id);
    return ids;
}

}  // namespace vx::ui
