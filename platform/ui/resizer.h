#pragma once
// Proportional resizer: every control keeps its place and size relative to the window's
// client area as the window is resized, and the window never gets smaller than the size
// it was designed at.
//
// A control's designed rectangle is in window coordinates, also when the control's
// parent widget is a tab page. Such a control is re-placed whenever its container (or
// anything between the container and the window) moves or is resized, because a tab
// page's place inside the window is only known after the sheet has laid itself out.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <map>
#include <vector>

class QWidget;

namespace vx::ui {

class Resizer : public QObject {
    Q_OBJECT
public:
    // Takes over placement inside `window`, designed at `designed` pixels; sets that as
    // the window's minimum size. Owned by the window.
    Resizer(QWidget* window, QSize designed);

    // Places `control` (a descendant of the window) at `designed` (window coordinates at
    // the designed size), now and after every resize.
    void add(QWidget* control, const QRect& designed);

    QSize designedSize() const { return m_designed; }
    QRect designedRect(const QWidget* control) const;  // null rect when not managed

    // Where `designed` lies in a window of size `to` that was designed at `from`. Edges are
    // scaled, so controls that touch at the designed size still touch. Sizes below `from`
    // count as `from`.
    static QRect scale(const QRect& designed, QSize from, QSize to);

    // Places every control for the window's current size.
    void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        QRect designed;
    };
    void placeChildrenOf(QWidget* container);
    void watchContainer(QWidget* container);

    QWidget* m_window;
    QSize m_designed;
    // Controls grouped by their parent widget (the window, a tab page, a sheet).
    std::map<QWidget*, std::vector<Entry>> m_byContainer;
    // Widgets whose move or resize moves some container: watched -> containers.
    std::map<QObject*, std::vector<QWidget*>> m_watchers;
};

}  // namespace vx::ui
