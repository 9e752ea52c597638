#pragma once
// The behaviour of a browse list on top of the list control a window was built with:
// a BrowseModel showing one page, a scroll bar of its own placed by the model's
// estimate, the highlight, the keys, the locator and the popup menu, and the insert,
// change and delete controls with their enabling.
//
// Keys on the list: Insert presses Insert, Delete presses Delete, Ctrl+Enter and a
// double click press Change; a plain Enter is left to the window, which presses its
// default button. Up/Down/PageUp/PageDown/Home/End and the wheel page through the
// order. A printable character sets the locator to that character and highlights the
// first record at or after it; the same character again (letters without regard to
// case) moves the highlight down one row instead. The right button opens a popup with
// Insert, Change and Delete, enabled like their buttons. Change and Delete are enabled
// only while the list holds a row.
//
// The highlighted record is told through currentChanged() whenever it changes, whatever
// changed it: a key, a page read at either end that leaves the highlight on the same
// line, the wheel, the thumb, the locator, a click, a re-read that brings another record
// (or the same one with other values) onto the highlighted line, a new page size. It is
// told once, after the list has settled, never for a record the highlight only passed.

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/browse_model.h"

class QMenu;

class QScrollBar;

namespace vx::ui {

class Window;

enum class BrowseAction { Insert, Change, Delete };

class BrowseList : public QObject {
    Q_OBJECT
public:
    // Takes over `list` (a list control of `window`): gives it a BrowseModel and the
    // columns of its definition; owned by the list, and deleted before the window is taken
    // apart by whoever made it (its filters on the list would see the list's children go).
    BrowseList(Window& window, QTableView* list);
    ~BrowseList() override;

    BrowseModel& model() { return *m_model; }
    QTableView* list() const { return m_list; }
    QScrollBar* scrollBar() const { return m_scroll; }

    // The list's columns: each column of the list's definition with the record column
    // that holds its field.
    void setColumns(std::vector<BrowseColumn> columns);

    // The insert, change and delete controls (any may be nullptr). Pressing one, or
    // its key or popup item, runs the action handler, unless actions are off.
    void setControls(QPushButton* insert, QPushButton* change, QPushButton* remove);
    void setActionHandler(std::function<void(BrowseAction)> handler) {
        m_handler = std::move(handler);
    }
    // Off: the controls stay on the window and keep their enabling, but do nothing.
    void setActionsEnabled(bool on) { m_actionsOn = on; }
    // Told of every read of the list that failed (the page is then left as it was, or
    // empty); the data layer shows its message.
    void setReadErrorHandler(std::function<void(const storage::Error&)> handler) {
        m_readError = std::move(handler);
    }

    // A new view for the list (another order), handing back the one it had (and its
    // order into `previous` when given); the page is replaced by the next fill.
    std::unique_ptr<storage::View> setView(std::unique_ptr<storage::View> view, BrowseOrder order,
                                           BrowseOrder* previous = nullptr);

    // Fills the list from the first record and highlights the first row.
    storage::Error fillFirst();
    // Re-reads so that `anchor` (or the record after it, once it is gone) is
    // highlighted, keeping it on the row the highlight was on.
    storage::Error fillAround(const storage::Record& anchor);
    // Re-reads around the highlighted row (the first page when the list is empty).
    storage::Error refill();

    int currentRow() const;  // -1 on an empty list
    // The highlighted record; nullptr on an empty list.
    const storage::Record* currentRecord() const;
    void setCurrentRow(int row);

    // Moves the highlight by `rows`, paging the model at either end.
    void moveBy(int rows);
    // The locator on one typed character (see above).
    void typeLocator(QChar c);

    // Presses the control for `action` if it is enabled and actions are on.
    void press(BrowseAction action);
    bool isEnabled(BrowseAction action) const;

    // The popup menu for the right button, built for the current state (for tests and
    // the context-menu handler). The caller owns it.
    QMenu* makePopup(QWidget* parent = nullptr);

    // Recomputes the rows a page holds from the list's height.
    void fitPage();

signals:
    // The highlighted record is another one (or none, or the same one read again with
    // other values) than when it was last told; see above.
    void currentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateControls();
    void updateScrollBar();
    void placeScrollBar();
    void scrollAction(int action);
    void afterFill(storage::Error e, int row);
    // Emits currentChanged() when the highlighted record differs from the one told last;
    // nothing while an operation of the list is still moving it.
    void noteCurrent();
    // Holds the telling back for the length of one operation of the list, then tells.
    struct Settling {
        explicit Settling(BrowseList& list) : list(list) { ++list.m_settling; }
        ~Settling() {
            if (--list.m_settling == 0) list.noteCurrent();
        }
        BrowseList& list;
    };
    QPushButton* button(BrowseAction action) const;

    Window& m_window;
    QPointer<QTableView> m_list;
    BrowseModel* m_model;
    QScrollBar* m_scroll;
    bool m_scrollPlaced = false;  // placed and raised above the viewport once
    QPointer<QPushButton> m_insert, m_change, m_delete;
    std::function<void(BrowseAction)> m_handler;
    std::function<void(const storage::Error&)> m_readError;
    bool m_actionsOn = true;
    QChar m_lastLocator;
    bool m_settingScroll = false;
    int m_settling = 0;
    // The highlighted record as last told (nullopt: none).
    std::optional<storage::Record> m_told;
};

}  // namespace vx::ui
