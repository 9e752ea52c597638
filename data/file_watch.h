#pragma once
// What another station writes, told to the windows of this one: a watch on one data
// file that asks the driver a few times a second whether another station has committed
// to it (a cheap look that reads no record; the server driver answers from its
// notifications), and on a change calls every window that watches it, on the GUI thread.
// It asks only while some window watches and the file is open, and never opens a file.
//
// A window watches for as long as it keeps its Subscription; what it does when called
// (re-read the rows it shows, or nothing until it is shown again) is its own. This
// station's own writes are not told: the window that made them shows them already.

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace vx::data {

class FileManager;

// How often a watched file is looked at: a change shows within this and one re-read.
inline constexpr std::chrono::milliseconds kWatchInterval{200};

class FileWatch {
    struct Subscribers {
        std::map<std::uint64_t, std::function<void()>> calls;
        std::uint64_t next = 1;
    };

public:
    explicit FileWatch(FileManager& fm, std::chrono::milliseconds interval = kWatchInterval);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Ends the watch when it goes (or is reset); may outlive the FileWatch.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                reset();
                m_subscribers = std::move(o.m_subscribers);
                m_id = o.m_id;
            }
            return *this;
        }
        ~Subscription() { reset(); }
        void reset();
        bool active() const { return !m_subscribers.expired(); }

    private:
        friend class FileWatch;
        std::weak_ptr<Subscribers> m_subscribers;
        std::uint64_t m_id = 0;
    };

    // Calls `changed` after each commit of another station to the file, until the
    // subscription goes. A change already pending is told to the windows watching before.
    [[nodiscard]] Subscription watch(std::function<void()> changed);
    // One look now (the timer's): true, after calling every watcher, when the file changed.
    bool poll();
    int watchers() const { return int(m_subscribers->calls.size()); }
    std::chrono::milliseconds interval() const { return m_interval; }

private:
    void updateTimer();

    FileManager& m_fm;
    std::chrono::milliseconds m_interval;
    std::shared_ptr<Subscribers> m_subscribers = std::make_shared<Subscribers>();
    // Made at the first watch, so that a process that watches nothing needs no event loop.
    std::unique_ptr<QTimer> m_timer;
};

}  // namespace vx::data
