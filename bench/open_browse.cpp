/*
 * Finds the browse list of an open window, sends it keys and builds the direct SQL reads it is
 * compared with. directOnTab switches the sheet and passes on to directFor, which turns the view's
 * filter and range into a condition with bound values. The resulting page and the window's model
 * then go to sameRows. Where no direct read can be built, the result is null and the reason is in
 * `why`.
 */
#include "bench/open_browse.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>

#include "bench/bench_files.h"
#include "bench/customer_tab_sql.h"

namespace vx::bench {

std::string root() { return benchRoot(); }
std::string masterDir(std::int64_t n) { return root() + "/contacts-" + std::to_string(n); }

ui::BrowseList* browseOf(ui::Window* w) {
    auto* list = w ? w->control<QTableView>("?BROWSE:1") : nullptr;
    return list ? list->findChild<ui::BrowseList*>() : nullptr;
}

void sendKey(ui::Window* w, int key, const QString& text) {
    static QPointer<ui::Window> window;
    static QPointer<QTableView> list;
    // QPointer turns null when its widget is destroyed, so a closed window is searched again even
    // if a new one reuses its address. The window must hold a browse, as browseOf's result is used
    // unchecked.
    if (window != w || !list) {
        window = w;
        list = browseOf(w)->list();
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(list, &press);
}

std::unique_ptr<DirectPage> directFor(OpenBrowse& b, const storage::ViewSpec& viewSpec,
                                      std::string& why) {
    std::string where;
    std::vector<storage::Value> binds;
    if (!viewSpec.filter.empty() || !viewSpec.rangeEqual.empty()) {
        const TabSql* tab = tabSqlFor(viewSpec.key, viewSpec.filter);
        // Only filters and ranges need tab SQL; a plain key order keeps `where` and `binds` empty.
        if (!tab) {
            why = "no SQL for the order's filter " + viewSpec.filter;
            return nullptr;
        }
        where = tab->where;
        // The first range value must hold a string: std::get throws on another type.
        binds = tabBinds(*tab, viewSpec.rangeEqual.empty()
                                   ? std::string()
                                   : std::get<std::string>(viewSpec.rangeEqual[0]));
    }
    auto d = std::make_unique<DirectPage>(b.db(), b.file().def(), viewSpec.key, where,
                                          std::move(binds), b.page);
    why = d->problem();
    return why.empty() ? std::move(d) : nullptr;
}

std::string sameRows(const DirectPage& d, const ui::BrowseModel& model) {
    std::vector<storage::Record> shown;
    for (int i = 0; i < model.rowCount(); ++i) shown.push_back(model.record(i));
    return d.sameAs(shown);
}

std::unique_ptr<DirectPage> directOnTab(OpenBrowse& b, int sheetTab,
                                        const storage::ViewSpec& viewSpec, std::string& why) {
    if (auto* sheet = b.window->control<QTabWidget>("?CURRENTTAB"))
        sheet->setCurrentIndex(sheetTab);
    return directFor(b, viewSpec, why);
}

}  // namespace vx::bench
