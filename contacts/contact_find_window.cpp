/*
 * Lays out the Find window as data: a search line on top, the result list under it and a row of
 * status text and buttons at the bottom, returned by value for a builder to turn into a live
 * window.
 */
#include "contacts/contact_find_window.h"

#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

ui::WindowDefinition findContactWindow() {
    // Right edges meet at 392 of the 400 width: 302 + 90 for the check box, 8 + 384 for the list,
    // 347 + 45 for Close. The column widths add up to 380, inside the list's 384, so widening one
    // by more than 4 overruns it. The merge button starts disabled and stays so until code enables
    // it.
    return window("FindContact", "Find")
        .icon("Zelk.ico")
        .size(400, 214)
        .controls({
            prompt("?PROMPTFIND", "&Find:").at(8, 9, 24, 10),
            entry("?FIND").at(34, 8, 262, 10),
            check("?ISSUESWORK", "&Issues and work").at(302, 8, 90, 10),
            list("?RESULTS")
                .at(8, 24, 384, 160)
                .vscroll()
                .columns({
                    column("PID", 36, "@n_9", "CON:PID"),
                    column("Contact", 80, "@s30", "CON:CONTACT"),
                    column("Company", 80, "@s30", "CON:COMPANY"),
                    column("Matched", 44, "@s20", ""),
                    column("Text", 120, "@s80", ""),
                    column("Hide", 20, "@s4", ""),
                }),
            prompt("?STATUS", "").at(8, 194, 122, 10),
            button("?MERGE", "&Merge ...").at(134, 192, 48, 14).disabled(),
            button("?OPEN", "&Open").at(186, 192, 45, 14).defaultButton(),
            button("?SHOW", "&Show in Browse").at(235, 192, 70, 14),
            button("?CLOSE", "Close").at(347, 192, 45, 14),
        });
}

}  // namespace vx::contacts
