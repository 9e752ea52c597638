/*
 * Opens the work log window and runs it through BrowsePattern, with updateWork as the form behind
 * Insert, Change and Delete. The pattern is given its sort orders and tab mapping before open() is
 * called. The contact button calls the procedure named "SelectContacts" and refreshes the list
 * when it returns; a new record then takes its contact from the Contacts buffer when updateWork
 * primes it.
 */
#include "billing/work_browse.h"

#include <QPointer>
#include <QPushButton>

#include "billing/work_browse_window.h"
#include "billing/work_form.h"
#include "data/field_ids.h"
#include "patterns/browse_pattern.h"

namespace vx::billing {

ui::Procedure brwWrk(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::Window* window = env.builder.build(brwWrkWindow());
        patterns::BrowseSettings s;
        s.procedure = "BrwWrk";
        s.insert = QStringLiteral("?INSERT:3");
        s.change = QStringLiteral("?CHANGE:3");
        s.remove = QStringLiteral("?DELETE:3");
        s.form = updateWork(env);
        auto* browse =
            new patterns::BrowsePattern(call, window, env.data.work(), env.errors, std::move(s));
        using namespace data::wrk;
        using E = ui::Estimate;
        // mapTab refers to these orders by position, from 0 here to 5 for KeyNum, so inserting or
        // moving one means changing the mapping too.
        browse->addOrder({KeyCustNum, {}, {}, -1, E::Numeric});
        browse->addOrder({KeyCompany, {}, {}, COMPANY, E::Alphabetic});
        browse->addOrder({KeyCustName, {}, {}, CUSTNAME, E::Alphabetic});
        browse->addOrder({KeyDateIn, {}, {}, DATEIN, E::Numeric});
        browse->addOrder({KeyDateOut, {}, {}, DATEOUT, E::Numeric});
        browse->addOrder({KeyNum, {}, {}, NUM, E::Numeric});
        // "Num" (the first tab) selects the last order; tab i the order i - 1.
        browse->mapTab(0, 5);
        // For example, tab 1 ("PID") gets order 0, KeyCustNum, and tab 5 ("DateOut") gets order 4,
        // KeyDateOut.
        for (int tab = 1; tab < 6; ++tab) browse->mapTab(tab, tab - 1);
        // The chosen contact takes effect through the Contacts record buffer alone: the
        // list is neither narrowed nor moved by it.
        if (auto* select = window->control<QPushButton>(QStringLiteral("?SELECTCONTACTS"))) {
            // Becomes null if the browse is destroyed while the called procedure runs, so the
            // response does not refresh a deleted object.
            QPointer<patterns::BrowsePattern> pattern(browse);
            QObject::connect(select, &QPushButton::clicked, browse, [&env, pattern] {
                if (!pattern || pattern->call().hasCallee()) return;
                pattern->loadHighlighted();
                ui::Procedure selectContacts = env.named("SelectContacts");
                if (!selectContacts) return;
                pattern->call().thread().setRequest(ui::ReqSelect);
                pattern->call().call(std::move(selectContacts), [pattern](ui::Response) {
                    if (pattern) pattern->refresh();
                });
            });
        }
        browse->open();
    };
}

}  // namespace vx::billing
