/*
 * Builds the procedure that runs the form for one issue: it gathers the captions, field history
 * and two callbacks into settings and leaves the work to FormPattern. Both callbacks read the
 * shared Contacts buffer, so the caller must have the right contact there first; brwIssue restores
 * it in its prime and loaded handlers.
 */
#include "issues/issue_form.h"

#include <QLabel>

#include "data/field_ids.h"
#include "issues/issue_form_window.h"
#include "patterns/form_pattern.h"
#include "platform/runtime/picture.h"

namespace vx::issues {

using patterns::FormPattern;

ui::Procedure updateIssue(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        patterns::FormSettings s;
        s.drafts = env.drafts;
        s.procedure = "UpdateIssue";
        s.insertCaption = QStringLiteral("Adding a Issue Record");
        s.changeCaption = QStringLiteral("Changing a Issue Record");
        s.viewCaption = QStringLiteral("View Record");
        // The memo boxes have no history.
        s.history = {"?ISS:NUM",     "?ISS:CONPID", "?ISS:DATEORG",
                     "?ISS:DATERES", "?ISS:TYPE",   "?ISS:DESC"};
        s.alsoOpen = {&env.data.contacts().rm};
        // data::assign converts CON:PID just as currentContactKey does for the browse, so the new
        // issue's key matches the range of the contact's own tab.
        s.prime = [&env] {
            data::RecordBuffer& issue = env.data.issue().buffer;
            issue.setDate(data::iss::DATEORG, env.clock.today());
            data::assign(issue, data::iss::CONPID, env.data.contacts().buffer, data::con::PID);
        };
        // The contact shown is the one in the Contacts buffer, not looked up by the issue.
        s.displayed = [&env](patterns::FormPattern& f) {
            // Static, so it is built once, on the first display; it is the same picture the window
            // gives both labels.
            static const runtime::Picture name = runtime::Picture::literal("@S30");
            const data::RecordBuffer& contact = env.data.contacts().buffer;
            for (auto [label, field] : {std::pair{"?CON:CONTACT", data::con::CONTACT},
                                        std::pair{"?CON:COMPANY", data::con::COMPANY}})
                if (auto* l = f.window()->control<QLabel>(QLatin1String(label)))
                    l->setText(
                        QString::fromStdString(name.format(runtime::Value(contact.text(field)))));
        };
        patterns::FormPattern::runForm(call, env.data.issue(), env.errors, env.history, env.builder,
                                       updateIssueWindow(), std::move(s));
    };
}

}  // namespace vx::issues
