#include "data/file_watch.h"

#include <QCoreApplication>
#include <vector>

#include "data/file_manager.h"

namespace vx::data {

FileWatch::FileWatch(FileManager& fm, std::chrono::milliseconds interval)
    : m_fm(fm), m_interval(interval) {}

FileWatch::~FileWatch() = default;

void FileWatch::Subscription::reset() {
    if (auto s = m_subscribers.lock()) s->calls.erase(m_id);
    m_subscribers.reset();
}

FileWatch::Subscription FileWatch::watch(std::function<void()> changed) {
    // The look also notes where the file stands, so that the new watcher is told only of
    // what comes after the rows it is about to read.
    poll();
    Subscription s;
    s.m_subscribers = m_subscribers;
    s.m_id = m_subscribers->next++;
    m_subscribers->calls.emplace(s.m_id, std::move(changed));
    updateTimer();
    return s;
}

bool FileWatch::poll() {
    updateTimer();
    if (m_subscribers->calls.empty() || !m_fm.changedElsewhere()) return false;
    // A watcher may end its own or another's watch when called.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, call] : m_subscribers->calls) ids.push_back(id);
    const std::shared_ptr<Subscribers> keep = m_subscribers;
    for (std::uint64_t id : ids)
        if (auto it = keep->calls.find(id); it != keep->calls.end()) {
            const std::function<void()> call = it->second;
            call();
        }
    return true;
}

void FileWatch::updateTimer() {
    const bool wanted = !m_subscribers->calls.empty();
    if (!wanted) {
        if (m_timer) m_timer->stop();
        return;
    }
    if (!QCoreApplication::instance()) return;  // no event loop: only poll() looks
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(m_interval);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
    }
    if (!m_timer->isActive()) m_timer->start();
}

}  // namespace vx::data
