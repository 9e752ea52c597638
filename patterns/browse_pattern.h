#pragma once
// The browse pattern every list window follows: binds a window's list to a view of its
// primary file, with one or more orders (key, filter, range, locator, scroll-bar
// estimate) selected by the sheet's tabs, and runs insert, change and delete through
// the procedure's update form, called on the browse's own logical thread.
//
// Lifecycle: the constructor registers the procedure with the error manager, takes the
// thread's request and opens the file through its relation manager; open() wires the
// controls, shows the window in its call and fills the list; when the window closes,
// the file is closed and the procedure name cleared. The pattern is owned by its window.
//
// After the form returns: RespCompleted re-reads the list and highlights the saved
// record (after an insert or a change); RespCancelled re-reads around the highlighted
// row. Focus goes back to the list.
//
// Select mode: a browse opened with ReqSelect whose window has the select control shows
// it (it is hidden otherwise), enabled while the list has rows. The select control, a
// double click on a row and Enter (the control is the window's default button) load the
// highlighted record into the record buffer and close the window with RespCompleted.
// A browse without insert, change and delete controls ignores their keys and popup.
//
// Other stations: from open() on, the list follows what other stations write to its
// file (the file's watch): it re-reads the page it shows, the highlighted record staying
// highlighted on its line (read again by its position, so a record whose key changed is
// followed; one that went leaves its neighbour there), the locator as it was. A window
// not shown (hidden, minimized) reads nothing until it is shown again.

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/logical_thread.h"
#include "platform/ui/window.h"

namespace vx::patterns {

// One order of the list, as a browse's tab table gives it.
struct BrowseOrderDef {
    int key = 0;         // key index in the primary file
    std::string filter;  // filter expression, empty for none
    // Range limit: values for the key's leading components, read each time the list is
    // read (the "Salesman" order reads them from the highlighted contact); empty: none.
    std::function<std::vector<storage::Value>()> range;
    int locatorField = -1;  // field index of the locator, -1 for none
    ui::Estimate estimate = ui::Estimate::None;
};

// The range values of `order` as they are now; none when it has no range.
std::vector<storage::Value> currentRange(const BrowseOrderDef& order);
// The view a list reads for `order` with the range values `range`: its key, filter and
// range, without memos (a list shows none; a form re-reads the whole record).
storage::ViewSpec listViewSpec(const BrowseOrderDef& order,
                               const std::vector<storage::Value>& range);
// The view the browse itself reads for `order` over `file`: as above, without the record
// versions when the list reads every column of the file.
storage::ViewSpec listViewSpec(const BrowseOrderDef& order,
                               const std::vector<storage::Value>& range, const data::FileDef& file);
// The same with the order's range as it is now.
inline storage::ViewSpec listViewSpec(const BrowseOrderDef& order) {
    return listViewSpec(order, currentRange(order));
}

struct BrowseSettings {
    std::string procedure;  // registered with the error manager, e.g. "BrwCat"
    ui::Procedure form;     // the update form
    QString list = QStringLiteral("?BROWSE:1");
    QString insert = QStringLiteral("?INSERT:2");
    QString change = QStringLiteral("?CHANGE:2");
    QString remove = QStringLiteral("?DELETE:2");
    QString close = QStringLiteral("?CLOSE");
    QString select = QStringLiteral("?SELECT:2");  // shown only under ReqSelect
    QString sheet = QStringLiteral("?CURRENTTAB");
};

class BrowsePattern : public QObject {
    Q_OBJECT
public:
    // Steps 1 and 2 of the pattern: the procedure name, the request, the file. `window`
    // must hold the list named in the settings; the pattern becomes its child.
    BrowsePattern(ui::Call& call, ui::Window* window, data::DataFiles::Set& file,
                  runtime::ErrorManager& errors, BrowseSettings settings);
    ~BrowsePattern() override;

    // Registers the next order (in the order of the browse's table).
    void addOrder(BrowseOrderDef order);
    // Tab `tab` of the sheet selects order `order`; without a mapping, tab i selects
    // order i (and a window without a sheet uses order 0).
    void mapTab(int tab, int order);
    // Extra priming of an inserted record, after the range fields (and before the number
    // is reserved).
    void setPrime(std::function<void()> prime) { m_prime = std::move(prime); }
    // Runs each time the highlighted record has been loaded into the record buffer
    // (before a change or delete, and by loadHighlighted()).
    void setLoaded(std::function<void()> loaded) { m_loaded = std::move(loaded); }

    // Steps 4 to 7: wires the controls and tabs, opens the window in its call and fills
    // the list in the order of the current tab; under ReqView with a record in the
    // buffer, around that record.
    void open();

    ui::Request request() const { return m_request; }
    // Whether the browse was opened to pick a record (ReqSelect with a select control).
    bool selecting() const { return m_selecting; }
    ui::Window* window() const { return m_window; }
    ui::BrowseList& list() { return *m_list; }
    // The browse's call, for the other procedures its buttons call on its thread.
    ui::Call& call() { return m_call; }
    int currentOrder() const { return m_order; }
    // Re-reads the list in `order` from its first record.
    void selectOrder(int order);
    // Re-reads the list around the highlighted row; an order with a range reads its range
    // values again.
    void refresh();
    // Re-reads the page in view after another station's write (see above); the watch's
    // call, public for the windows that follow other files too.
    void followElsewhere();
    // Re-reads the list around `record` (a record of the file), highlighting it.
    void highlight(const storage::Record& record);
    // Re-reads the highlighted record into the record buffer. False on an empty list or
    // when the read failed (its message was shown and the list re-read).
    bool loadHighlighted();
    // Select mode: loads the highlighted record and closes with RespCompleted. False (and
    // nothing happens) when not selecting or on an empty list.
    bool selectHighlighted();

private:
    // A view for `order` with its range as it is now; false after the message.
    bool installView(int order);
    // Re-reads the list (a new view when the range values changed), highlighting
    // `anchor`, or the highlighted row when there is none.
    void reread(const storage::Record* anchor);
    void act(ui::BrowseAction action);
    void callForm(ui::Request request);
    void afterForm(ui::Request request, ui::Response response);
    void end();
    void updateSelect();
    // The re-read after another station's write, for a window in view.
    void followNow();
    bool eventFilter(QObject* watched, QEvent* event) override;

    ui::Call& m_call;
    QPointer<ui::Window> m_window;
    data::DataFiles::Set& m_file;
    runtime::ErrorManager& m_errors;
    BrowseSettings m_settings;
    ui::Request m_request = 0;
    QPointer<ui::BrowseList> m_list;  // on the list control, gone with the pattern
    // The field the key of `order` starts with, or -1.
    int leadingField(int order) const;
    void showOrderColumn();
    std::vector<BrowseOrderDef> m_orders;
    std::vector<std::pair<int, int>> m_tabs;
    std::function<void()> m_prime;
    std::function<void()> m_loaded;
    // What installView() keeps of each order: its key's blank record, locator and
    // estimate (made once), and the view it read last with the range values it was made
    // with and the list's order for it (the blank holding those values), so that coming
    // back to a tab makes no new view and copies no record.
    struct Prepared {
        bool made = false;
        ui::BrowseOrder order;
        std::unique_ptr<storage::View> view;
        std::vector<storage::Value> range;
        std::optional<ui::BrowseOrder> viewOrder;
    };
    Prepared& prepared(int order);
    std::vector<Prepared> m_prepared;
    std::vector<storage::Value> m_range;  // the range values the list's view was made with
    int m_viewOrder = -1;                 // the order of the list's view
    int m_order = 0;
    bool m_ended = false;
    bool m_inForm = false;
    bool m_selecting = false;
    bool m_hasUpdateControls = false;
    QPointer<QPushButton> m_select;
    data::FileWatch::Subscription m_watch;
    bool m_stale = false;  // another station wrote while the window was not shown
};

}  // namespace vx::patterns
