/*
 * Sets up a window from its definition, finds its controls by label, binding or role, and routes
 * Enter and Escape to buttons. The lookups rely on m_controls and the definition's control list
 * sharing one index order.
 */
#include "window.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>

#include "resizer.h"

namespace vx::ui {

namespace {
QFont windowFont(const WindowDefinition& def) { return toQFont(def.font); }
}  // namespace

// The pixel size needs the units, which need the stored definition, so the members must be
// declared in that order. The parameter has been moved from by then, hence m_definition
// throughout.
Window::Window(WindowDefinition definition, QWidget* parent)
    : QWidget(parent),
      m_definition(std::move(definition)),
      m_units(windowFont(m_definition)),
      m_designedSize(m_units.toPixels(QSize(m_definition.width, m_definition.height))) {
    setFont(windowFont(m_definition));
    setObjectName(m_definition.name);
    setWindowTitle(m_definition.caption);
}

Window::~Window() {
    // Deletes the non-widget children while the controls and this class's members still exist;
    // QWidget's own destructor would run after the members are gone. The list is a copy because
    // each delete changes children().
    std::vector<QPointer<QObject>> workers;
    for (QObject* child : children())
        if (!child->isWidgetType()) workers.emplace_back(child);
    // One may delete another (a pattern its helpers): each goes once.
    for (const QPointer<QObject>& w : workers) delete w.data();
}

QWidget* Window::control(const QString& label) const {
    for (QWidget* w : m_controls)
        if (w->objectName() == label) return w;
    return nullptr;
}

std::vector<QWidget*> Window::controlsBoundTo(const QString& binding) const {
    std::vector<QWidget*> out;
    // Binding names match without regard to case, unlike the labels in control().
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_definition.controls[i].binding.compare(binding, Qt::CaseInsensitive) == 0)
            out.push_back(m_controls[i]);
    return out;
}

// The first flagged button that is enabled and not hidden wins, so several may carry the flag and
// take turns.
QPushButton* Window::defaultButton() const {
    for (size_t i = 0; i < m_controls.size(); ++i) {
        if (!m_definition.controls[i].has(DefaultButton)) continue;
        auto* b = qobject_cast<QPushButton*>(m_controls[i]);
        if (b && b->isEnabled() && b->isVisibleTo(const_cast<Window*>(this))) return b;
    }
    return nullptr;
}

void Window::setEscapeButton(QPushButton* button) { m_escapeButton = button; }

QPushButton* Window::escapeButton() const {
    auto* self = const_cast<Window*>(this);
    auto usable = [self](const QPushButton* b) { return b->isEnabled() && b->isVisibleTo(self); };
    // A button set explicitly rules out the caption search: while it is disabled or hidden, Escape
    // presses nothing.
    if (m_escapeButton) return usable(m_escapeButton) ? m_escapeButton.data() : nullptr;
    // Captions form the outer loop, so a usable "Cancel" beats a "Close" placed before it.
    // "&Cancel" counts as "Cancel".
    for (const QLatin1StringView text : {QLatin1StringView("Cancel"), QLatin1StringView("Close")})
        for (QWidget* w : m_controls)
            if (auto* b = qobject_cast<QPushButton*>(w);
                b && usable(b) && QString(b->text()).remove(QLatin1Char('&')) == text)
                return b;
    return nullptr;
}

void Window::keyPressEvent(QKeyEvent* event) {
    // Entries and lists leave Enter unhandled, so it arrives here. A focused button takes
    // it itself; otherwise the default button is pressed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // A disabled focused button falls through to the default button.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (QPushButton* b = defaultButton()) {
            b->click();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        if (QPushButton* b = escapeButton()) {
            b->click();
            return;
        }
    QWidget::keyPressEvent(event);
}

// The close is queued, so the handler that asks for it returns first. Null is ignored, and a
// window deleted in the meantime is not touched.
void closeSoon(QWidget* window) {
    if (!window) return;
    QPointer<QWidget> w = window;
    QMetaObject::invokeMethod(
        window,
        [w] {
            if (w) w->close();
        },
        Qt::QueuedConnection);
}

}  // namespace vx::ui
