/*
 * Describes the issue browse's window as plain data, which brwIssue hands to the builder. The
 * names tie it to the code: the browse finds its Insert, Change and Delete buttons by them, and
 * matches a column's field name to a field of the record buffer. Tabs count from 0 in the order
 * listed, which brwIssue's mapTab calls rely on.
 */
#include "issues/issue_browse_window.h"

#include "patterns/window_controls.h"

namespace vx::issues {

using namespace patterns;

ui::WindowDefinition brwIssueWindow() {
    // Right for the number and dates in the cells, centre for the headings above them; the text
    // columns set neither.
    constexpr auto R = Qt::AlignRight;
    constexpr auto C = Qt::AlignHCenter;
    return window("BrwIssue", "Browse the Issue File")
        .icon("Zelk.ico")
        .size(358, 188)
        .controls({
            sheet().at(4, 4, 350, 162),
            tab("?TAB:2", "PID"),
            tab("?TAB:3", "Type"),
            tab("?TAB:4", "Desc"),
            tab("?TAB:5", "Num"),
            // The list and the buttons lie on the sheet's area but belong to the window.
            list("?BROWSE:1")
                .at(8, 20, 342, 124)
                .vscroll()
                .status("Browsing Records")
                .columns({
                    column("Num", 32, "@s7", "ISS:NUM").data(R, 2).heading(C, 0),
                    column("Con PID", 44, "@s10", "ISS:CONPID"),
                    column("Date Org", 45, "@d2", "ISS:DATEORG").data(R, 2).heading(C, 0),
                    column("Date Res", 48, "@d2", "ISS:DATERES").data(R, 2).heading(C, 0),
                    column("Type", 48, "@S30", "ISS:TYPE"),
                    column("Desc", 80, "@S88", "ISS:DESC"),
                }),
            button("?SELECT:2", "&Select").at(158, 148, 45, 14).hidden(),
            button("?INSERT:3", "&Insert").at(207, 148, 45, 14),
            button("?CHANGE:3", "&Change").at(256, 148, 45, 14).defaultButton(),
            button("?DELETE:3", "&Delete").at(305, 148, 45, 14),
            button("?CLOSE", "E&xit").at(16, 169, 45, 14),
        });
}

}  // namespace vx::issues
