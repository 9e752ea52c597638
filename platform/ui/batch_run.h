#pragma once
// Long work done in batches from a timer: the pause between two batches is other
// stations' turn at the files and the windows' turn to paint and to take a Cancel. The
// busy cursor shows from start() to stop().

#include <QTimer>
#include <chrono>
#include <functional>

namespace vx::ui {

class BatchRun {
public:
    BatchRun() = default;
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;
    ~BatchRun() { stop(); }

    // Calls `batch` every `pause` until stop(); a run already going is left as it is.
    void start(std::chrono::milliseconds pause, std::function<void()> batch,
               Qt::CursorShape cursor = Qt::WaitCursor);
    // Ends the run; may be called from inside the batch, and when none runs.
    void stop();
    bool running() const { return m_running; }

private:
    QTimer m_timer;
    std::function<void()> m_batch;
    bool m_running = false;
};

}  // namespace vx::ui
