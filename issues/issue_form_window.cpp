#include "issues/issue_form_window.h"

#include "patterns/window_controls.h"

namespace vx::issues {

using namespace patterns;

ui::WindowDefinition updateIssueWindow() {
    const char* g = "?TAB:1";
    return window("UpdateIssue", "Tasks and Sale Issues")
        .icon("Zelk.ico")
        .size(402, 182)
        .controls({
            sheet().at(4, 1, 393, 160),
            tab(g, "General"),
            // The contact in the Contacts record buffer, above its issue: on the tab strip,
            // beside the tab, so they belong to the window (a tab's page starts below the
            // strip). The name is given the company's size: its natural size is that of no
            // text.
            display("?CON:CONTACT", "@S30", "CON:CONTACT").at(43, 3, 125, 10),
            display("?CON:COMPANY", "@S30", "CON:COMPANY").at(180, 3, 125, 10),
            prompt("?ISS:NUM:PROMPT", "&Num:").at(8, 19).on(g),
            display("?ISS:NUM", "@s7", "ISS:NUM").at(27, 19, 40, 10).on(g),
            prompt("?ISS:CONPID:PROMPT", "&Con PID:").at(84, 19).on(g),
            entry("?ISS:CONPID", "@s10", "ISS:CONPID").at(117, 19, 44, 10).on(g),
            prompt("?ISS:DATEORG:PROMPT", "Date Org:").at(214, 19).on(g),
            entry("?ISS:DATEORG", "@d2", "ISS:DATEORG").at(252, 19, 44, 10).on(g),
            prompt("?ISS:DATERES:PROMPT", "Date Res:").at(310, 19).on(g),
            entry("?ISS:DATERES", "@d2", "ISS:DATERES").at(347, 19, 44, 10).on(g),
            prompt("?ISS:TYPE:PROMPT", "&Type:").at(8, 33).on(g),
            entry("?ISS:TYPE", "@S30", "ISS:TYPE").at(30, 33, 33, 10).on(g),
            prompt("?ISS:DESC:PROMPT", "&Desc:").at(76, 33).on(g),
            entry("?ISS:DESC", "@S88", "ISS:DESC").at(101, 33, 289, 10).on(g),
            prompt("?PROMPT9", "Memo:").at(8, 50).on(g),
            text("?ISS:MEMO:2", "ISS:MEMO").at(36, 50, 355, 44).on(g),
            prompt("?ISS:CORACT:PROMPT:2", "Cor Act:").at(8, 105).on(g),
            text("?ISS:CORACT:2", "ISS:CORACT").at(36, 105, 355, 44).on(g),
            button("?OK", "OK").at(77, 165, 45, 14).defaultButton(),
            button("?CANCEL", "Cancel").at(9, 165, 45, 14),
        });
}

}  // namespace vx::issues
