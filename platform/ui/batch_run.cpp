/*
 * Calls a function at each timer timeout until stopped, under an override cursor that m_running
 * keeps set and restored in pairs.
 */
#include "platform/ui/batch_run.h"

#include <QApplication>

namespace vx::ui {

void BatchRun::start(std::chrono::milliseconds pause, std::function<void()> batch,
                     Qt::CursorShape cursor) {
    if (m_running) return;
    m_running = true;
    m_batch = std::move(batch);
    // Drops the previous run's handler, or each timeout would call the batch twice.
    m_timer.disconnect();
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // A copy: the batch may stop this run and start another.
        if (!m_running) return;
        const std::function<void()> batch = m_batch;
        batch();
    });
    QApplication::setOverrideCursor(cursor);
    m_timer.start(pause);
}

void BatchRun::stop() {
    if (!m_running) return;
    m_running = false;
    m_timer.stop();
    QApplication::restoreOverrideCursor();
}

}  // namespace vx::ui
