#include "issues/issue_browse.h"

#include <memory>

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
        // The contact the browse is opened for, as the caller has it in the shared buffer
        // now: any other window may load another contact into that buffer while this one
        // is open.
        auto contact = std::make_shared<const data::RecordBuffer::Snapshot>(
            env.data.contacts().buffer.snapshot());
        const storage::Value contactKey = currentContactKey(env.data);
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
        // The contact's own issues.
        browse->addOrder({KeyConPID,
                          {},
                          [contactKey] { return std::vector<storage::Value>{contactKey}; },
                          CONPID,
                          E::Alphabetic});
        // The form ties a new issue to the contact in the Contacts buffer and shows that
        // contact: it is given this browse's contact, whatever another window loaded since.
        auto ownContact = [&env, contact] { env.data.contacts().buffer.restore(*contact); };
        browse->setPrime(ownContact);
        browse->setLoaded(ownContact);
        // "PID" (the first tab) selects the contact's issues; "Type", "Desc", "Num" the others.
        browse->mapTab(0, 3);
        browse->mapTab(1, 0);
        browse->mapTab(2, 1);
        browse->mapTab(3, 2);
        browse->open();
    };
}

}  // namespace vx::issues
