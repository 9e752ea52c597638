#pragma once
// What the frame does with the office's backups (data/backups.h), with this station's
// settings (station_settings.h): Utilities > "Back Up Now", and the daily set at the first
// start after the set hour. Each tells the user what came of it; a failure says why and
// leaves the sets taken before.
//
// The frame takes its sets in the background (BackgroundBackup): a copy of a large office
// takes seconds, and the windows stay in use meanwhile. That thread has a connection of
// its own to the files, so the GUI thread's connection is never used off its thread.

#include <QDateTime>
#include <QObject>
#include <functional>
#include <thread>

#include "app/app_context.h"

namespace vx::app {

// The clock's date and time, as a local date and time.
QDateTime clockDateTime(const runtime::Clock& clock);

// Takes a set now; true when it was taken. Tells the user either way.
bool backUpNow(AppContext& ctx);

// Takes the daily set when it is switched on and due; true when one was taken. Says
// nothing when none is due, and only a failure otherwise.
bool dailyBackup(AppContext& ctx);

// One set at a time, taken on a thread of its own; what came of it is told on the GUI
// thread. Destroying it waits for a set being taken.
class BackgroundBackup : public QObject {
public:
    explicit BackgroundBackup(AppContext& ctx, QObject* parent = nullptr)
        : QObject(parent), m_ctx(ctx) {}
    ~BackgroundBackup() override;

    // Starts a set now (`daily`: only when the daily set is due, and then says nothing
    // when it is taken). False when one is being taken already, or none is to be.
    bool start(bool daily);
    bool running() const { return m_running; }
    // Runs after each set, on the GUI thread, with whether one was taken.
    void onEnded(std::function<void(bool)> ended) { m_ended = std::move(ended); }

private:
    AppContext& m_ctx;
    std::thread m_thread;
    bool m_running = false;
    std::function<void(bool)> m_ended;
};

}  // namespace vx::app
