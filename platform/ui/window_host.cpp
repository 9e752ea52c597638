#include "window_host.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "window.h"

namespace vx::ui {

namespace {

constexpr char kTopLevel[] = "vx_topLevel";

bool wantsCentre(const QWidget* window) {
    const auto* w = qobject_cast<const Window*>(window);
    return !w || w->definition().centred;
}

// Centred on `screen`'s free area (the primary screen when none is known).
void centreOnScreen(QWidget* window, QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r(QPoint(), window->size());
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

}  // namespace

void markTopLevel(QWidget* window) {
    if (window) window->setProperty(kTopLevel, true);
}

bool isMarkedTopLevel(const QWidget* window) {
    return window && window->property(kTopLevel).toBool();
}

MdiWindowHost::MdiWindowHost(QMdiArea* area) : m_area(area) {}

QMdiSubWindow* MdiWindowHost::subWindowOf(const QWidget* window) const {
    for (QWidget* p = window ? window->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
    return nullptr;
}

void MdiWindowHost::showTopLevel(QWidget* window) {
    // A window of its own that stays above the frame and goes with it; its size is the
    // one its definition gives, not bounded by the frame's child area.
    QWidget* frame = m_area ? m_area->window() : nullptr;
    window->setParent(frame, Qt::Window | (window->windowFlags() & ~Qt::WindowType_Mask));
    centreOnScreen(window, frame ? frame->screen() : nullptr);
    window->show();
    window->raise();
    window->activateWindow();
}

void MdiWindowHost::show(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (isMarkedTopLevel(window)) return showTopLevel(window);
    QMdiSubWindow* sub = m_area->addSubWindow(window);  // a sub window deleted on close
    // The window may close itself rather than through its sub window; the empty sub
    // window must go with it.
    QObject::connect(window, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    // The child window frame must not shrink below what the window inside it needs (a
    // programmatic resize is not bounded by the size hint alone).
    sub->setMinimumSize(sub->minimumSizeHint());
    if (window->minimumSize() == window->maximumSize()) sub->setMaximumSize(sub->sizeHint());
    sub->resize(sub->sizeHint());
    if (wantsCentre(window)) {
        const QRect area = m_area->viewport()->rect();
        QRect r(QPoint(), sub->size());
        r.moveCenter(area.center());
        sub->move(std::max(0, r.left()), std::max(0, r.top()));
    }
    sub->show();
    m_area->setActiveSubWindow(sub);
}

bool MdiWindowHost::close(QWidget* window) {
    if (QMdiSubWindow* sub = subWindowOf(window)) return sub->close();
    return window->close();
}

void MdiWindowHost::activate(QWidget* window) {
    if (QMdiSubWindow* sub = subWindowOf(window)) {
        m_area->setActiveSubWindow(sub);
    } else if (window->isWindow()) {
        window->raise();
        window->activateWindow();
    }
    window->setFocus();
}

QWidget* MdiWindowHost::frameOf(QWidget* window) const {
    QMdiSubWindow* sub = subWindowOf(window);
    return sub ? static_cast<QWidget*>(sub) : window;
}

void TopLevelWindowHost::show(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setParent(nullptr, Qt::Window);
    if (wantsCentre(window) || isMarkedTopLevel(window)) centreOnScreen(window, nullptr);
    window->show();
    window->activateWindow();
}

bool TopLevelWindowHost::close(QWidget* window) { return window->close(); }

void TopLevelWindowHost::activate(QWidget* window) {
    window->raise();
    window->activateWindow();
}

}  // namespace vx::ui
