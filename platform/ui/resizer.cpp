/*
 * Keeps controls in proportion to the size their window was designed at. add() files a control
 * under its parent widget and places it at once; afterwards the event filter places the controls
 * of a container again when the window is resized or something between the two moves. Rectangles
 * stay in window coordinates and are converted to the parent's only on placing, always from the
 * designed values, so rounding errors do not add up.
 */
#include "resizer.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vx::ui {

Resizer::Resizer(QWidget* window, QSize designed)
    : QObject(window), m_window(window), m_designed(designed) {
    m_window->setMinimumSize(designed);
    m_window->installEventFilter(this);
}

QRect Resizer::scale(const QRect& designed, QSize from, QSize to) {
    // A designed width of 0 gives factor 1 instead of a division by zero.
    const double fx =
        from.width() > 0 ? double(std::max(to.width(), from.width())) / from.width() : 1;
    const double fy =
        from.height() > 0 ? double(std::max(to.height(), from.height())) / from.height() : 1;
    // Edges are rounded, not widths. At factor 1.5, neighbours spanning 0 to 33 and 33 to 66 get
    // the edges 0, 50 and 99: widths 50 and 49, still touching at 50.
    const int left = int(std::lround(designed.x() * fx));
    const int top = int(std::lround(designed.y() * fy));
    const int right = int(std::lround((designed.x() + designed.width()) * fx));
    const int bottom = int(std::lround((designed.y() + designed.height()) * fy));
    return QRect(left, top, right - left, bottom - top);
}

void Resizer::add(QWidget* control, const QRect& designed) {
    QWidget* container = control->parentWidget();
    if (!container) return;
    auto& entries = m_byContainer[container];
    const bool firstInContainer = entries.empty();
    entries.push_back({control, designed});
    // Watched once per container, or each event would place its controls several times. The window
    // has its filter from the constructor.
    if (firstInContainer && container != m_window) watchContainer(container);
    placeChildrenOf(container);
}

QRect Resizer::designedRect(const QWidget* control) const {
    for (const auto& [container, entries] : m_byContainer)
        for (const auto& e : entries)
            if (e.control == control) return e.designed;
    return {};
}

void Resizer::watchContainer(QWidget* container) {
    // The container itself (resize and move), and every widget between it and the
    // window (their moves shift it without resizing it).
    for (QWidget* w = container; w && w != m_window; w = w->parentWidget()) {
        auto& list = m_watchers[w];
        // Nested containers share ancestors; a list that is not empty means the filter is already
        // installed.
        if (list.empty()) w->installEventFilter(this);
        list.push_back(container);
    }
}

void Resizer::relayout() {
    // The window's own children first: they decide where the tab pages are.
    placeChildrenOf(m_window);
    for (const auto& [container, entries] : m_byContainer)
        if (container != m_window) placeChildrenOf(container);
}

void Resizer::placeChildrenOf(QWidget* container) {
    auto it = m_byContainer.find(container);
    if (it == m_byContainer.end()) return;
    // For a page at (10, 30) in the window, a control scaled to (50, 80) goes to (40, 50) in the
    // page.
    const QPoint offset =
        container == m_window ? QPoint() : container->mapTo(m_window, QPoint(0, 0));
    const QSize now = m_window->size();
    for (const auto& e : it->second) {
        // The control has been deleted since it was added.
        if (!e.control) continue;
        e.control->setGeometry(scale(e.designed, m_designed, now).translated(-offset));
    }
}

bool Resizer::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::Resize && type != QEvent::Move && type != QEvent::Show) return false;
    if (watched == m_window) {
        // Moving the window changes nothing inside it. Containers that are resized by this
        // placement bring their own events, which place their controls.
        if (type != QEvent::Move) placeChildrenOf(m_window);
        return false;
    }
    auto it = m_watchers.find(watched);
    if (it != m_watchers.end()) {
        const auto containers = it->second;  // placing may add watchers
        for (QWidget* c : containers) placeChildrenOf(c);
    }
    return false;
}

}  // namespace vx::ui
