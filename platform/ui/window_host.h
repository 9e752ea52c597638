#pragma once
// Where procedure windows are shown. The frame shows them as child windows inside its
// MDI area; tests show them as plain top-level windows. A host owns what it shows:
// a window is deleted once it has closed.
//
// A window marked top-level (markTopLevel, before its call opens it) opens as an
// ordinary window of its own, centred on the screen, in every host: a progress window
// or an import that stands beside the frame rather than inside it.

#include <QMdiArea>
#include <QPointer>
#include <functional>

class QMdiSubWindow;
class QWidget;

namespace vx::ui {

// Marks `window` to open as an ordinary top-level window centred on the screen.
void markTopLevel(QWidget* window);
bool isMarkedTopLevel(const QWidget* window);

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // Shows `window`, centred when its definition says so (any QWidget is accepted; a
    // vx::ui::Window's definition decides the centring), and takes ownership.
    virtual void show(QWidget* window) = 0;
    // Asks the window to close (it may refuse: a form asking to save). True if it closed.
    virtual bool close(QWidget* window) = 0;
    // Brings the window to the front and gives it the focus.
    virtual void activate(QWidget* window) = 0;
    // The widget the user sees as the window: its MDI child window, or itself.
    virtual QWidget* frameOf(QWidget* window) const = 0;

    // The window that must stay in front of `window` while it waits (its callee), or
    // nullptr; the thread manager tells. A host never leaves a waiting window in front.
    void setWaitingFor(std::function<QWidget*(QWidget*)> callee) { m_calleeOf = std::move(callee); }

protected:
    QWidget* calleeOf(QWidget* window) const { return m_calleeOf ? m_calleeOf(window) : nullptr; }

private:
    std::function<QWidget*(QWidget*)> m_calleeOf;
};

// Child windows of the frame's MDI area. A window its definition does not centre opens
// cascaded from the last one opened so (back at the corner when it would leave the area).
// Ctrl+Tab and Ctrl+Shift+Tab in a window with a sheet switch the sheet's tabs, as in
// any tabbed dialog; elsewhere they switch child windows, and a waiting caller that
// would come to the front hands it to its callee.
class MdiWindowHost : public QObject, public WindowHost {
public:
    explicit MdiWindowHost(QMdiArea* area);

    void show(QWidget* window) override;
    bool close(QWidget* window) override;
    void activate(QWidget* window) override;
    QWidget* frameOf(QWidget* window) const override;

    QMdiArea* area() const { return m_area; }
    QMdiSubWindow* subWindowOf(const QWidget* window) const;

    // Where each kind of window (by its object name) was last closed, kept in the INI
    // file `path` (the user's own; empty: nothing is kept). A window then opens at that
    // size and place, inside the area, unless one of its kind is open already (then it
    // cascades from it as a new one does).
    void rememberPlacesIn(const QString& path) { m_placesFile = path; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTopLevel(QWidget* window);
    void place(QMdiSubWindow* sub, bool centred);
    bool placeAsLast(QMdiSubWindow* sub);
    void keepPlace(QMdiSubWindow* sub);
    void activated(QMdiSubWindow* sub);

    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_lastCascaded;
    QString m_placesFile;
};

// Top-level windows, for tests and tools without a frame.
class TopLevelWindowHost : public WindowHost {
public:
    void show(QWidget* window) override;
    bool close(QWidget* window) override;
    void activate(QWidget* window) override;
    QWidget* frameOf(QWidget* window) const override { return window; }
};

}  // namespace vx::ui
