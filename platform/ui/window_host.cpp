#include "window_host.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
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

// The sheet Ctrl+Tab works on from `focus`: the one it sits in, else the window's first.
QTabWidget* sheetFor(QWidget* focus, QMdiSubWindow* sub) {
    for (QWidget* w = focus; w && w != sub; w = w->parentWidget())
        if (auto* sheet = qobject_cast<QTabWidget*>(w)) return sheet;
    return sub->widget() ? sub->widget()->findChild<QTabWidget*>() : nullptr;
}

// The next tab a user may go to, `step` 1 or -1, wrapping; the current one when none.
int nextTab(const QTabWidget* sheet, int step) {
    const int n = sheet->count();
    for (int i = 1; i < n; ++i) {
        const int t = ((sheet->currentIndex() + step * i) % n + n) % n;
        if (sheet->isTabVisible(t) && sheet->isTabEnabled(t)) return t;
    }
    return sheet->currentIndex();
}

}  // namespace

void markTopLevel(QWidget* window) {
    if (window) window->setProperty(kTopLevel, true);
}

bool isMarkedTopLevel(const QWidget* window) {
    return window && window->property(kTopLevel).toBool();
}

MdiWindowHost::MdiWindowHost(QMdiArea* area) : m_area(area) {
    QObject::connect(area, &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* sub) { activated(sub); });
}

void MdiWindowHost::activated(QMdiSubWindow* sub) {
    if (!sub || !sub->widget() || sub->widget()->isEnabled()) return;
    // A caller waiting for its callee came to the front (Ctrl+Tab, a click on it): the
    // callee goes in front again, once the area has finished this activation.
    QPointer<QWidget> callee = calleeOf(sub->widget());
    if (!callee) return;
    QMetaObject::invokeMethod(
        this,
        [this, callee] {
            if (!callee || !callee->isEnabled()) return;
            activate(callee);
            if (!subWindowOf(callee)) {  // a window of its own (a report preview)
                callee->window()->raise();
                callee->window()->activateWindow();
            }
        },
        Qt::QueuedConnection);
}

bool MdiWindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !m_placesFile.isEmpty() && m_area) {
        // Closed through its child window's frame or by itself: either way the place is
        // the child window's.
        auto* w = qobject_cast<QWidget*>(watched);
        auto* sub = qobject_cast<QMdiSubWindow*>(w);
        if (!sub && w) sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        if (sub && sub->mdiArea() == m_area && (sub == w || sub->widget() == w)) keepPlace(sub);
    }
    if (event->type() != QEvent::KeyPress || !m_area) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QMdiSubWindow* sub = subWindowOf(widget);
    if (!sub && widget) sub = qobject_cast<QMdiSubWindow*>(widget);
    if (!sub || sub->mdiArea() != m_area) return false;
    QTabWidget* sheet = sheetFor(widget, sub);
    if (!sheet || !sheet->isVisible()) return false;  // the area switches child windows
    const bool back = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
    sheet->setCurrentIndex(nextTab(sheet, back ? -1 : 1));
    return true;
}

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
    // Ahead of the area's own filter, which takes Ctrl+Tab for switching child windows
    // (installing again puts this filter first).
    qApp->installEventFilter(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (isMarkedTopLevel(window)) return showTopLevel(window);
    QMdiSubWindow* sub = m_area->addSubWindow(window);  // a sub window deleted on close
    // The window may close itself rather than through its sub window; the empty sub
    // window must go with it.
    QObject::connect(window, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    // No child window stays on top of the others: a browse kept on top stood in front of
    // the form it waits for, which then worked hidden behind it. (Its window menu's one
    // checkable item.)
    if (QMenu* menu = sub->systemMenu())
        for (QAction* a : menu->actions())
            if (a->isCheckable()) menu->removeAction(a);
    // The child window frame must not shrink below what the window inside it needs (a
    // programmatic resize is not bounded by the size hint alone).
    sub->setMinimumSize(sub->minimumSizeHint());
    if (window->minimumSize() == window->maximumSize()) sub->setMaximumSize(sub->sizeHint());
    sub->resize(sub->sizeHint());
    if (!placeAsLast(sub)) place(sub, wantsCentre(window));
    sub->show();
    m_area->setActiveSubWindow(sub);
}

void MdiWindowHost::place(QMdiSubWindow* sub, bool centred) {
    const QRect area = m_area->viewport()->rect();
    QRect r(QPoint(), sub->size());
    if (centred) {
        r.moveCenter(area.center());
        sub->move(std::max(0, r.left()), std::max(0, r.top()));
        return;
    }
    // One title bar down and right of the last, so a second window of the same kind is
    // seen to open rather than covering the first exactly.
    QPoint at(0, 0);
    if (m_lastCascaded && m_lastCascaded->isVisible()) {
        const int step =
            std::max(16, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
        at = m_lastCascaded->pos() + QPoint(step, step);
        if (at.x() + r.width() > area.width() || at.y() + r.height() > area.height())
            at = QPoint(0, 0);
    }
    sub->move(at);
    m_lastCascaded = sub;
}

namespace {
QString placeKey(const QMdiSubWindow* sub) {
    return QStringLiteral("Windows/") + (sub->widget() ? sub->widget()->objectName() : QString());
}
}  // namespace

bool MdiWindowHost::placeAsLast(QMdiSubWindow* sub) {
    if (m_placesFile.isEmpty() || !sub->widget() || sub->widget()->objectName().isEmpty())
        return false;
    for (QMdiSubWindow* other : m_area->subWindowList())
        if (other != sub && other->isVisible() && other->widget() &&
            other->widget()->objectName() == sub->widget()->objectName())
            return false;
    const QRect kept = QSettings(m_placesFile, QSettings::IniFormat).value(placeKey(sub)).toRect();
    if (!kept.isValid()) return false;
    // Never smaller than the window needs, never larger than a fixed one may be, and
    // inside the area as it is now (the frame may be smaller than it was).
    const QRect area = m_area->viewport()->rect();
    QRect r(kept.topLeft(), kept.size()
                                .expandedTo(sub->minimumSize())
                                .boundedTo(sub->maximumSize())
                                .boundedTo(area.size().expandedTo(sub->minimumSize())));
    r.moveLeft(std::clamp(r.left(), 0, std::max(0, area.width() - r.width())));
    r.moveTop(std::clamp(r.top(), 0, std::max(0, area.height() - r.height())));
    sub->setGeometry(r);
    return true;
}

void MdiWindowHost::keepPlace(QMdiSubWindow* sub) {
    if (!sub->widget() || sub->widget()->objectName().isEmpty() || sub->isMinimized() ||
        sub->isMaximized())
        return;
    QSettings(m_placesFile, QSettings::IniFormat).setValue(placeKey(sub), sub->geometry());
}

bool MdiWindowHost::close(QWidget* window) {
    if (QMdiSubWindow* sub = subWindowOf(window)) return sub->close();
    return window->close();
}

void MdiWindowHost::activate(QWidget* window) {
    // The keys go back to the control the user was in (a form's entry), not to the
    // window around it, where they would do nothing.
    QWidget* inside = window->focusWidget();
    if (QMdiSubWindow* sub = subWindowOf(window)) {
        m_area->setActiveSubWindow(sub);
    } else if (window->isWindow()) {
        window->raise();
        window->activateWindow();
    }
    const bool keep = inside && inside != window && window->isAncestorOf(inside) &&
                      inside->isEnabled() && inside->isVisible();
    (keep ? inside : window)->setFocus();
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
