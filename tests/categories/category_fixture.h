#pragma once
// A data directory of its own with the seven files' managers, a scripted message sink,
// the forms' history, a thread manager showing top-level windows, and helpers to put
// categories into the Cat file and read them back.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "categories/category_browse.h"
#include "data/data_files.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "support/window_fixture.h"

namespace vx::categories::test {

struct CategoryFixture : vx::test::WindowFixture {
    runtime::FixedClock clock;
    patterns::ProcedureEnv env{*files,  errors, history,
                               builder, clock,  [](const std::string&) { return ui::Procedure{}; }};

    // Adds categories through the Cat file manager, as another window would.
    void add(const std::vector<std::string>& descs) {
        auto& cat = files->cat();
        cat.rm.open();
        for (const auto& d : descs) {
            cat.buffer.clear();
            cat.buffer.setText(data::cat::DESC, d);
            QCOMPARE(cat.fm.insert(), data::Outcome::Ok);
        }
        cat.rm.close();
    }

    // Every stored description in physical order, empty ones included.
    std::vector<std::string> stored() {
        auto& cat = files->cat();
        cat.rm.open();
        std::vector<std::string> out;
        if (cat.fm.ensureOpen() == data::Outcome::Ok) {
            storage::Error e;
            auto view = cat.fm.file()->view(storage::ViewSpec{}, e);
            std::vector<storage::Record> rows;
            if (view && view->first(1000, rows).ok())
                for (const auto& r : rows) out.push_back(r.text(data::cat::DESC));
        }
        cat.rm.close();
        return out;
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (const auto& m : sink.messages()) t.push_back(m.title);
        return t;
    }

    // Starts BrwCat on a thread of its own; returns its window once it is active (focus
    // checks need that), or nullptr.
    ui::Window* startBrowse(int* threadId = nullptr) {
        const int id = threads.start(brwCat(env), 25000);
        if (threadId) *threadId = id;
        ui::LogicalThread* t = threads.thread(id);
        auto* w = t ? qobject_cast<ui::Window*>(t->activeWindow()) : nullptr;
        return w && QTest::qWaitForWindowActive(w, 1000) ? w : nullptr;
    }
    // The top window of a thread (the form while one is open).
    ui::Window* top(int threadId) const {
        ui::LogicalThread* t = threads.thread(threadId);
        return t ? qobject_cast<ui::Window*>(t->activeWindow()) : nullptr;
    }
    int depth(int threadId) const {
        ui::LogicalThread* t = threads.thread(threadId);
        return t ? int(t->depth()) : 0;
    }
};

inline QTableView* listOf(ui::Window* w) { return w->control<QTableView>("?BROWSE:1"); }
inline ui::BrowseList* browseOf(ui::Window* w) { return listOf(w)->findChild<ui::BrowseList*>(); }
inline QPushButton* button(ui::Window* w, const char* label) {
    return w->control<QPushButton>(label);
}
inline QLineEdit* descEntry(ui::Window* w) { return w->control<QLineEdit>("?CAT:DESC"); }

// The descriptions the list shows, top to bottom.
inline std::vector<std::string> shown(ui::Window* w) {
    std::vector<std::string> out;
    auto& model = browseOf(w)->model();
    for (int r = 0; r < model.rowCount(); ++r) out.push_back(model.cellText(r, 0).toStdString());
    return out;
}
// The highlighted description, "" on an empty list.
inline std::string highlighted(ui::Window* w) {
    const storage::Record* r = browseOf(w)->currentRecord();
    return r ? r->text(data::cat::DESC) : std::string();
}

}  // namespace vx::categories::test
