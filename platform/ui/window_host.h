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
};

// Child windows of the frame's MDI area.
class MdiWindowHost : public WindowHost {
public:
    explicit MdiWindowHost(QMdiArea* area);

    void show(QWidget* window) override;
    bool close(QWidget* window) override;
    void activate(QWidget* window) override;
    QWidget* frameOf(QWidget* window) const override;

    QMdiArea* area() const { return m_area; }
    QMdiSubWindow* subWindowOf(const QWidget* window) const;

private:
    void showTopLevel(QWidget* window);

    QPointer<QMdiArea> m_area;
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
