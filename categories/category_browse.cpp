#include "categories/category_browse.h"

#include "categories/category_form.h"
#include "patterns/browse_pattern.h"

namespace vx::categories {

ui::WindowDefinition brwCatDefinition() {
    using namespace ui;
    WindowDefinition w;
    w.name = QStringLiteral("BrwCat");
    w.caption = QStringLiteral("Lead Catagory");
    w.icon = QStringLiteral("Zelk.ico");
    w.width = 181;
    w.height = 158;
    ControlDef sheet = control(ControlKind::Sheet, "?CURRENTTAB", "", 4, 4, 173, 132);
    ControlDef tab = control(ControlKind::Tab, "?TAB:2", "Cat");
    tab.parent = sheet.label;
    // The list and the buttons lie on the sheet's area but belong to the window.
    ControlDef list = control(ControlKind::List, "?BROWSE:1", "", 8, 20, 161, 92);
    list.flags = VScroll;
    list.statusText = QStringLiteral("Browsing Records");
    ColumnDef desc;
    desc.header = QStringLiteral("Desc");
    desc.width = 80;
    desc.dataAlign = Qt::AlignLeft;
    desc.dataIndent = 2;
    desc.headerAlign = Qt::AlignLeft;
    desc.headerIndent = 2;
    desc.resizable = true;
    desc.rightBorder = true;
    desc.picture = QStringLiteral("@s20");
    desc.field = QStringLiteral("CAT:DESC");
    list.columns = {desc};
    ControlDef insert = control(ControlKind::Button, "?INSERT:2", "&Insert", 8, 117, 45, 14);
    ControlDef change = control(ControlKind::Button, "?CHANGE:2", "&Change", 57, 117, 45, 14);
    change.flags = DefaultButton;
    ControlDef remove = control(ControlKind::Button, "?DELETE:2", "&Delete", 106, 117, 45, 14);
    ControlDef close = control(ControlKind::Button, "?CLOSE", "Close", 9, 140, 45, 14);
    w.controls = {sheet, tab, list, insert, change, remove, close};
    return w;
}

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
