#pragma once
// A data directory of its own for the contact windows: the seven files' managers, a
// scripted message sink, a fixed clock, a thread manager showing top-level windows, the
// procedures the windows call by name (tests put fakes in `procedures`), and helpers to
// put contacts into the Contacts file and read them back.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "patterns/form_history.h"
#include "patterns/procedure_env.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/error_manager.h"
#include "platform/storage/database.h"
#include "platform/ui/browse_list.h"
#include "platform/ui/thread_manager.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "support/window_fixture.h"

namespace vx::contacts::test {

// One contact as the tests write it.
struct Contact {
    std::int64_t pid = 0;
    std::string sid, contact, company, leadcat, user1, lastrep, tp1, state;
    runtime::DayNumber rcdate = 0;
};

// Every stored record of a file in physical order.
inline std::vector<storage::Record> storedRecords(data::DataFiles::Set& set) {
    set.rm.open();
    std::vector<storage::Record> out;
    if (set.fm.ensureOpen() == data::Outcome::Ok) {
        storage::Error e;
        auto view = set.fm.file()->view(storage::ViewSpec{}, e);
        if (view) view->first(100000, out);
    }
    set.rm.close();
    return out;
}

struct ContactFixture : vx::test::WindowFixture {
    runtime::FixedClock clock{739000, runtime::kMidnight};
    std::map<std::string, ui::Procedure> procedures;
    patterns::ProcedureEnv env{
        *files, errors, history, builder, clock, [this](const std::string& name) {
            auto it = procedures.find(name);
            return it == procedures.end() ? ui::Procedure{} : it->second;
        }};

    // Adds contacts in one transaction (a purge test needs several batches of them).
    void add(const std::vector<Contact>& contacts) {
        auto& c = files->contacts();
        c.rm.open();
        QCOMPARE(c.fm.ensureOpen(), data::Outcome::Ok);
        storage::Transaction tx(files->database(), {c.fm.file()});
        QVERIFY(tx.active());
        for (const Contact& k : contacts) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, k.pid);
            c.buffer.setText(data::con::SID, k.sid);
            c.buffer.setText(data::con::CONTACT, k.contact);
            c.buffer.setText(data::con::COMPANY, k.company);
            c.buffer.setText(data::con::LEADCAT, k.leadcat);
            c.buffer.setText(data::con::USER1, k.user1);
            c.buffer.setText(data::con::LASTREP, k.lastrep);
            c.buffer.setText(data::con::TP1, k.tp1);
            c.buffer.setText(data::con::STATE, k.state);
            c.buffer.setDate(data::con::RCDATE, k.rcdate);
            QVERIFY(c.fm.file()->add(c.buffer.record()).ok());
        }
        QVERIFY(tx.commit().ok());
        c.rm.close();
    }

    std::vector<storage::Record> storedIn(data::DataFiles::Set& set) { return storedRecords(set); }
    // Every stored contact in physical order.
    std::vector<storage::Record> stored() { return storedIn(files->contacts()); }
    // The stored contact with this number (a blank record when there is none).
    storage::Record stored(std::int64_t pid) {
        for (auto& r : stored())
            if (r.integer(data::con::PID) == pid) return r;
        return {};
    }

    // Starts `procedure` on a thread of its own with `request` in THREADREQUEST; returns
    // its window once it is active, or nullptr.
    ui::Window* start(ui::Procedure procedure, int* threadId = nullptr, ui::Request request = 0) {
        int id = 0;
        id = threads.start([procedure, request](ui::Call& call) {
            call.thread().setRequest(request);
            procedure(call);
        });
        if (threadId) *threadId = id;
        ui::Window* w = top(id);
        return w && QTest::qWaitForWindowActive(w, 1000) ? w : nullptr;
    }
    ui::Window* top(int threadId) const {
        ui::LogicalThread* t = threads.thread(threadId);
        return t ? qobject_cast<ui::Window*>(t->activeWindow()) : nullptr;
    }
};

inline QTableView* listOf(ui::Window* w) { return w->control<QTableView>("?BROWSE:1"); }
inline ui::BrowseList* browseOf(ui::Window* w) { return listOf(w)->findChild<ui::BrowseList*>(); }
inline QPushButton* button(ui::Window* w, const char* label) {
    return w->control<QPushButton>(label);
}
inline QLineEdit* entry(ui::Window* w, const char* label) { return w->control<QLineEdit>(label); }
// What a display text shows, without the blanks its picture pads it with.
inline QString shown(ui::Window* w, const char* label) {
    return w->control<QLabel>(label)->text().trimmed();
}

// Replaces an entry's text as a user would, and leaves the entry.
inline void retype(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    emit e->editingFinished();
}

// The numbers of the contacts the list shows, top to bottom.
inline std::vector<std::int64_t> shownPids(ui::Window* w) {
    std::vector<std::int64_t> out;
    for (const auto& r : browseOf(w)->model().rows()) out.push_back(r.integer(data::con::PID));
    return out;
}
// The highlighted contact's number, 0 on an empty list.
inline std::int64_t highlightedPid(ui::Window* w) {
    const storage::Record* r = browseOf(w)->currentRecord();
    return r ? r->integer(data::con::PID) : 0;
}
// Selects the sheet's tab whose caption is `caption`; false when there is none.
inline bool selectTab(ui::Window* w, const QString& caption) {
    auto* sheet = w->control<QTabWidget>("?CURRENTTAB");
    for (int i = 0; sheet && i < sheet->count(); ++i)
        if (sheet->tabText(i) == caption) {
            sheet->setCurrentIndex(i);
            return true;
        }
    return false;
}
// Moves the highlight to the row of contact `pid`; false when it is not on the page.
inline bool highlight(ui::Window* w, std::int64_t pid) {
    const auto pids = shownPids(w);
    for (size_t i = 0; i < pids.size(); ++i)
        if (pids[i] == pid) {
            browseOf(w)->setCurrentRow(int(i));
            return highlightedPid(w) == pid;
        }
    return false;
}

}  // namespace vx::contacts::test
