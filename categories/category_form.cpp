/*
 * Runs the shared form pattern on the Cat file: each call fills its own FormSettings and moves it
 * into runForm, which takes the request, builds the window and answers the call, with one
 * history-enabled entry.
 */
#include "categories/category_form.h"

#include "categories/category_form_window.h"
#include "patterns/form_pattern.h"

namespace vx::categories {

ui::Procedure updateCat(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        patterns::FormSettings s;
        s.drafts = env.drafts;
        s.procedure = "UpdateCat";
        s.insertCaption = QStringLiteral("Adding a Cat Record");
        s.changeCaption = QStringLiteral("Changing a Cat Record");
        s.history = {QStringLiteral("?CAT:DESC")};
        patterns::FormPattern::runForm(call, env.data.cat(), env.errors, env.history, env.builder,
                                       updateCatDefinition(), std::move(s));
    };
}

}  // namespace vx::categories
