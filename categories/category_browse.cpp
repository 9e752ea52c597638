/*
 * Builds the category list window and hands it to a browse pattern over the category file. The
 * browse gets the category form for its changes and a single order, by description, before it is
 * opened.
 */
#include "categories/category_browse.h"

#include "categories/category_browse_window.h"
#include "categories/category_form.h"
#include "patterns/browse_pattern.h"

namespace vx::categories {

ui::Procedure brwCat(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        ui::Window* window = env.builder.build(brwCatDefinition());
        patterns::BrowseSettings s;
        s.procedure = "BrwCat";
        s.form = updateCat(env);
        auto* browse =
            new patterns::BrowsePattern(call, window, env.data.cat(), env.errors, std::move(s));
        browse->addOrder({data::cat::KeyDesc, {}, {}, data::cat::DESC, ui::Estimate::Alphabetic});
        browse->open();
    };
}

}  // namespace vx::categories
