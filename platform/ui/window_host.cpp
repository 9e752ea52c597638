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

bool wantsCentre(const QWidget* window) {
    const auto* w = qobject_cast<const Window*>(window);
    return !w || w->definition().centred;
}

}  // namespace

MdiWindowHost::MdiWindowHost(QMdiArea* area) : m_area(area) {}

QMdiSubWindow* MdiWindowHost::subWindowOf(const QWidget* window) const {
    for (QWidget* p = window ? window->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
    return nullptr;
}

void MdiWindowHost::show(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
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
    if (QMdiSubWindow* sub = subWindowOf(window)) m_area->setActiveSubWindow(sub);
    window->setFocus();
}

QWidget* MdiWindowHost::frameOf(QWidget* window) const {
    QMdiSubWindow* sub = subWindowOf(window);
    return sub ? static_cast<QWidget*>(sub) : window;
}

void TopLevelWindowHost::show(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setParent(nullptr, Qt::Window);
    if (wantsCentre(window)) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(), window->size());
            r.moveCenter(screen->availableGeometry().center());
            window->move(r.topLeft());
        }
    }
    window->show();
    window->activateWindow();
}

bool TopLevelWindowHost::close(QWidget* window) { return window->close(); }

void TopLevelWindowHost::activate(QWidget* window) {
    window->raise();
    window->activateWindow();
}

}  // namespace vx::ui
