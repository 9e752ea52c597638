#include "issues/issue_browse.h"

#include "data/field_ids.h"
#include "issues/issue_browse_window.h"
#include "issues/issue_form.h"
#include "patterns/browse_pattern.h"

namespace vx::issues {

storage::Value currentContactKey(data::DataFiles& files) {
    data::RecordBuffer issue(files.issue().fm.def());
    issue.clear();
    data::assign(issue, data::iss::CONPID, files.contacts().buffer, data::con::PID);
    return issue.record().values.at(size_t(data::iss::CONPID));
}

ui::Procedure brwIssue(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::Window* window = env.builder.build(brwIssueWindow());
        patterns::BrowseSettings s;
        s.procedure = "BrwIssue";
        s.insert = QStringLiteral("?INSERT:3");
        s.change = QStringLiteral("?CHANGE:3");
        s.remove = QStringLiteral("?DELETE:3");
        s.form = updateIssue(env);
        auto* browse =
            new patterns::BrowsePattern(call, window, env.data.issue(), env.errors, std::move(s));
        using namespace data::iss;
        using E = ui::Estimate;
        browse->addOrder({KeyType, {}, {}, TYPE, E::Alphabetic});
        browse->addOrder({KeyDesc, {}, {}, DESC, E::Alphabetic});
        browse->addOrder({KeyNum, {}, {}, -1, E::Numeric});
        // The contact's own issues: the range is read again from the buffer at each fill.
        browse->addOrder(
            {KeyConPID,
             {},
             [&env] { return std::vector<storage::Value>{currentContactKey(env.data)}; },
             CONPID,
             E::Alphabetic});
        // "PID" (the first tab) selects the contact's issues; "Type", "Desc", "Num" the others.
        browse->mapTab(0, 3);
        browse->mapTab(1, 0);
        browse->mapTab(2, 1);
        browse->mapTab(3, 2);
        browse->open();
    };
}

}  // namespace vx::issues
