#include "issues/issue_form_window.h"

namespace vx::issues {

using ui::ControlDef;
using K = ui::ControlKind;

ui::WindowDefinition brwIssueWindow() {
    ui::WindowDefinition d;
    d.name = "BrwIssue";
    d.caption = "Browse the Issue File";
    d.icon = "Zelk.ico";
    d.width = 358;
    d.height = 188;
    d.controls = {
        ui::control(K::Sheet, "?CURRENTTAB", "", 4, 4, 350, 162),
        ui::tab("?TAB:2", "PID"),
        ui::tab("?TAB:3", "Type"),
        ui::tab("?TAB:4", "Desc"),
        ui::tab("?TAB:5", "Num"),
    };
    // The list and the buttons lie on the sheet's area but belong to the window.
    ControlDef list = ui::control(K::List, "?BROWSE:1", "", 8, 20, 342, 124, ui::VScroll);
    list.statusText = "Browsing Records";
    list.columns = {
        ui::column("Num", 32, Qt::AlignRight, 2, Qt::AlignHCenter, 0, "@s7", "ISS:NUM"),
        ui::column("Con PID", 44, Qt::AlignLeft, 2, Qt::AlignLeft, 2, "@s10", "ISS:CONPID"),
        ui::column("Date Org", 45, Qt::AlignRight, 2, Qt::AlignHCenter, 0, "@d2", "ISS:DATEORG"),
        ui::column("Date Res", 48, Qt::AlignRight, 2, Qt::AlignHCenter, 0, "@d2", "ISS:DATERES"),
        ui::column("Type", 48, Qt::AlignLeft, 2, Qt::AlignLeft, 2, "@S30", "ISS:TYPE"),
        ui::column("Desc", 80, Qt::AlignLeft, 2, Qt::AlignLeft, 2, "@S88", "ISS:DESC"),
    };
    d.controls.push_back(list);
    d.controls.push_back(
        ui::control(K::Button, "?SELECT:2", "&Select", 158, 148, 45, 14, ui::Hidden));
    d.controls.push_back(ui::control(K::Button, "?INSERT:3", "&Insert", 207, 148, 45, 14));
    d.controls.push_back(
        ui::control(K::Button, "?CHANGE:3", "&Change", 256, 148, 45, 14, ui::DefaultButton));
    d.controls.push_back(ui::control(K::Button, "?DELETE:3", "&Delete", 305, 148, 45, 14));
    d.controls.push_back(ui::control(K::Button, "?CLOSE", "E&xit", 16, 169, 45, 14));
    return d;
}

ui::WindowDefinition updateIssueWindow() {
    ui::WindowDefinition d;
    d.name = "UpdateIssue";
    d.caption = "Tasks and Sale Issues";
    d.icon = "Zelk.ico";
    d.width = 402;
    d.height = 182;
    const char* g = "?TAB:1";
    d.controls = {
        ui::control(K::Sheet, "?CURRENTTAB", "", 4, 1, 393, 160),
        ui::tab(g, "General"),
        // The contact in the Contacts record buffer, above its issue: on the tab strip, beside
        // the tab, so they belong to the window (a tab's page starts below the strip). The
        // name is given the company's size: its natural size is that of no text.
        ui::bound(K::Display, "?CON:CONTACT", "@S30", "CON:CONTACT", 43, 3, 125, 10, ui::NoFlags,
                  ""),
        ui::bound(K::Display, "?CON:COMPANY", "@S30", "CON:COMPANY", 180, 3, 125, 10, ui::NoFlags,
                  ""),
        ui::control(K::Prompt, "?ISS:NUM:PROMPT", "&Num:", 8, 19, 0, 0, ui::NoFlags, g),
        ui::bound(K::Display, "?ISS:NUM", "@s7", "ISS:NUM", 27, 19, 40, 10, ui::NoFlags, g),
        ui::control(K::Prompt, "?ISS:CONPID:PROMPT", "&Con PID:", 84, 19, 0, 0, ui::NoFlags, g),
        ui::bound(K::Entry, "?ISS:CONPID", "@s10", "ISS:CONPID", 117, 19, 44, 10, ui::NoFlags, g),
        ui::control(K::Prompt, "?ISS:DATEORG:PROMPT", "Date Org:", 214, 19, 0, 0, ui::NoFlags, g),
        ui::bound(K::Entry, "?ISS:DATEORG", "@d2", "ISS:DATEORG", 252, 19, 44, 10, ui::NoFlags, g),
        ui::control(K::Prompt, "?ISS:DATERES:PROMPT", "Date Res:", 310, 19, 0, 0, ui::NoFlags, g),
        ui::bound(K::Entry, "?ISS:DATERES", "@d2", "ISS:DATERES", 347, 19, 44, 10, ui::NoFlags, g),
        ui::control(K::Prompt, "?ISS:TYPE:PROMPT", "&Type:", 8, 33, 0, 0, ui::NoFlags, g),
        ui::bound(K::Entry, "?ISS:TYPE", "@S30", "ISS:TYPE", 30, 33, 33, 10, ui::NoFlags, g),
        ui::control(K::Prompt, "?ISS:DESC:PROMPT", "&Desc:", 76, 33, 0, 0, ui::NoFlags, g),
        ui::bound(K::Entry, "?ISS:DESC", "@S88", "ISS:DESC", 101, 33, 289, 10, ui::NoFlags, g),
        ui::control(K::Prompt, "?PROMPT9", "Memo:", 8, 50, 0, 0, ui::NoFlags, g),
        ui::bound(K::Text, "?ISS:MEMO:2", "", "ISS:MEMO", 36, 50, 355, 44, ui::NoFlags, g),
        ui::control(K::Prompt, "?ISS:CORACT:PROMPT:2", "Cor Act:", 8, 105, 0, 0, ui::NoFlags, g),
        ui::bound(K::Text, "?ISS:CORACT:2", "", "ISS:CORACT", 36, 105, 355, 44, ui::NoFlags, g),
        ui::control(K::Button, "?OK", "OK", 77, 165, 45, 14, ui::DefaultButton),
        ui::control(K::Button, "?CANCEL", "Cancel", 9, 165, 45, 14),
    };
    return d;
}

}  // namespace vx::issues
