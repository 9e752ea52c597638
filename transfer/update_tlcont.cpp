#include "transfer/update_tlcont.h"

#include "categories/form_pattern.h"
#include "transfer/tlcont_windows.h"

namespace vx::transfer {

ui::Procedure updateTLCont(categories::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        categories::FormSettings s;
        s.procedure = "UpdateTLCont";
        s.insertCaption = QStringLiteral("Adding a TLCont Record");
        s.changeCaption = QStringLiteral("Changing a TLCont Record");
        s.viewCaption = QStringLiteral("View Record");
        // TLCont has no auto-number and the form primes nothing: a new record starts blank.
        // The comments box has no history.
        s.history = updateTLContHistory();
        categories::FormPattern::runForm(call, env.data.tlcont(), env.errors, env.history,
                                         env.builder, updateTLContWindow(), std::move(s));
    };
}

}  // namespace vx::transfer
