#include "categories/category_form.h"

#include "patterns/form_pattern.h"

namespace vx::categories {

ui::WindowDefinition updateCatDefinition() {
    using namespace ui;
    WindowDefinition w;
    w.name = QStringLiteral("UpdateCat");
    w.width = 210;
    w.height = 56;
    ControlDef sheet = control(ControlKind::Sheet, "?CURRENTTAB", "", 4, 4, 201, 30);
    ControlDef tab = control(ControlKind::Tab, "?TAB:1", "L:ead Catagory");
    tab.parent = sheet.label;
    ControlDef desc = control(ControlKind::Entry, "?CAT:DESC", "", 61, 20, 133, 10);
    desc.picture = QStringLiteral("@s20");
    desc.binding = QStringLiteral("CAT:DESC");
    desc.parent = tab.label;
    ControlDef ok = control(ControlKind::Button, "?OK", "OK", 6, 38, 45, 14);
    ok.flags = DefaultButton;
    ControlDef cancel = control(ControlKind::Button, "?CANCEL", "Cancel", 61, 38, 45, 14);
    w.controls = {sheet, tab, desc, ok, cancel};
    return w;
}

ui::Procedure updateCat(patterns::ProcedureEnv& env) {
    return [&env](ui::Call& call) {
        patterns::FormSettings s;
        s.procedure = "UpdateCat";
        s.insertCaption = QStringLiteral("Adding a Cat Record");
        s.changeCaption = QStringLiteral("Changing a Cat Record");
        s.history = {QStringLiteral("?CAT:DESC")};
        patterns::FormPattern::runForm(call, env.data.cat(), env.errors, env.history, env.builder,
                                       updateCatDefinition(), std::move(s));
    };
}

}  // namespace vx::categories
