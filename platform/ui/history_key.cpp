/*
 * Watches the enabled controls through one shared event filter and turns Ctrl+' into a call of the
 * handler with the control it was pressed in.
 */
#include "history_key.h"

#include <QKeyEvent>
#include <QWidget>

namespace vx::ui {

HistoryKey::HistoryKey(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

void HistoryKey::enable(QWidget* control) {
    // Enabling a control twice lists it once; null is ignored.
    if (!control || isEnabled(control)) return;
    m_controls.emplace_back(control);
    control->installEventFilter(this);
}

bool HistoryKey::isEnabled(const QWidget* control) const {
    for (const auto& c : m_controls)
        if (c == control) return true;
    return false;
}

bool HistoryKey::isHistoryKey(const QKeyEvent& event) {
    // The keypad flag does not count, but any other extra modifier, such as Shift, makes it a
    // different key.
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_Apostrophe && mods == Qt::ControlModifier;
}

bool HistoryKey::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride first, so that no shortcut of the frame takes the key away.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isHistoryKey(*key)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key on as an ordinary KeyPress, and that one
        // runs the handler.
        event->accept();
        return true;
    }
    if (m_handler) m_handler(static_cast<QWidget*>(watched));
    return true;
}

}  // namespace vx::ui
