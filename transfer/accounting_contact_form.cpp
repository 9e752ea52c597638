#include "transfer/accounting_contact_form.h"

#include "patterns/form_pattern.h"
#include "transfer/accounting_contact_form_window.h"

namespace vx::transfer {

ui::Procedure updateTLCont(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        patterns::FormSettings s;
        s.drafts = env.drafts;
        s.procedure = "UpdateTLCont";
        s.insertCaption = QStringLiteral("Adding a TLCont Record");
        s.changeCaption = QStringLiteral("Changing a TLCont Record");
        s.viewCaption = QStringLiteral("View Record");
        // TLCont has no auto-number and the form primes nothing: a new record starts blank.
        // The comments box has no history.
        s.history = updateTLContHistory();
        patterns::FormPattern::runForm(call, env.data.tlcont(), env.errors, env.history,
                                       env.builder, updateTLContWindow(), std::move(s));
    };
}

}  // namespace vx::transfer
