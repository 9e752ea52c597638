#pragma once
// A window built from a WindowDefinition: the root widget of a procedure's window. Its
// controls are found by label (objectName), it keeps the definition and the dialog
// units it was laid out with, and it gives Enter to the default button as the window
// tables expect (Qt does that only inside a QDialog), and Escape to its escape button.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "dialog_units.h"
#include "window_definition.h"

class QPushButton;

namespace vx::ui {

class Resizer;

class Window : public QWidget {
    Q_OBJECT
public:
    Window(WindowDefinition definition, QWidget* parent = nullptr);
    // Deletes the objects that work the window (its procedure's patterns, their event
    // filters and handlers) first, while the window and its controls are whole: taking a
    // shown window down hides it, and the focus and activation events that sends would
    // otherwise reach them on a window whose own parts are already gone.
    ~Window() override;

    const WindowDefinition& definition() const { return m_definition; }
    const DialogUnits& units() const { return m_units; }
    Resizer* resizer() const { return m_resizer; }
    QSize designedSize() const { return m_designedSize; }  // pixels

    // The control with this label, or nullptr.
    QWidget* control(const QString& label) const;
    template <class T>
    T* control(const QString& label) const {
        return qobject_cast<T*>(control(label));
    }
    // Every control bound to `binding` ("CAT:DESC"), in window order.
    std::vector<QWidget*> controlsBoundTo(const QString& binding) const;

    // The enabled, visible default button, or nullptr.
    QPushButton* defaultButton() const;
    // The button Escape presses (a form's Cancel, a browse's Exit or Close), when it is
    // enabled and visible. Without one set, Escape presses the window's enabled, visible
    // "Cancel" button, else its "Close" button (Cancel first: a run under way is stopped
    // before its window goes); with neither, Escape does nothing.
    void setEscapeButton(QPushButton* button);
    QPushButton* escapeButton() const;

    QSize sizeHint() const override { return m_designedSize; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class WindowBuilder;
    WindowDefinition m_definition;
    DialogUnits m_units;
    QSize m_designedSize;
    Resizer* m_resizer = nullptr;
    std::vector<QWidget*> m_controls;  // window order
    QPointer<QPushButton> m_escapeButton;
};

// Closes `window` once the event loop is back, not inside the handler running now (which
// may belong to the window or to a batch the close would end underneath it).
void closeSoon(QWidget* window);

}  // namespace vx::ui
