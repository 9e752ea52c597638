/*
 * Describes the work browse's window as plain data, which brwWrk hands to the window builder. The
 * control labels tie the two together: brwWrk names the insert, change and delete buttons in its
 * settings and looks up the contact button by label, leaving it without an action if none is
 * found. Tabs are matched by their order here, counted from 0, so adding or moving one means
 * changing the mapTab calls.
 */
#include "billing/work_browse_window.h"

#include "patterns/window_controls.h"

namespace vx::billing {

using namespace patterns;

// Positions are x, y, width, height, and the rows are fitted by hand: the list ends at 30 + 124 =
// 154, the buttons run from 158 to 172 inside the sheet, which ends at 176, and Exit sits below it
// at 180. Delete ends at 305 + 45 = 350, level with the list's right edge.
ui::WindowDefinition brwWrkWindow() {
    constexpr auto R = Qt::AlignRight;
    constexpr auto C = Qt::AlignHCenter;
    return window("BrwWrk", "Browse the Work File")
        .size(358, 198)
        .controls({
            sheet().at(4, 4, 350, 172),
            tab("?TAB:2", "Num"),
            tab("?TAB:3", "PID"),
            // On the "PID" tab's page: shown only while that tab is selected.
            button("?SELECTCONTACTS", "Select Contacts").at(8, 158, 94, 14).on("?TAB:3"),
            tab("?TAB:4", "Company"),
            tab("?TAB:5", "CustName"),
            tab("?TAB:6", "DateIn"),
            tab("?TAB:7", "DateOut"),
            // The list and the buttons lie on the sheet's area but belong to the window.
            list("?BROWSE:1")
                .at(8, 30, 342, 124)
                .vscroll()
                .status("Browsing Records")
                .columns({
                    column("Num", 48, "@N11.0", "WRK:NUM").data(R, 2).heading(C, 0),
                    column("PID", 32, "@s7", "WRK:PID"),
                    column("Company", 80, "@S44", "WRK:COMPANY"),
                    column("Cust Name", 80, "@S44", "WRK:CUSTNAME"),
                    column("Date In", 80, "@d2", "WRK:DATEIN").data(R, 2).heading(C, 0),
                    column("Date Out", 80, "@d2", "WRK:DATEOUT").data(R, 2).heading(C, 0),
                    column("Time In", 80, "@t3", "WRK:TIMEIN").data(R, 2).heading(C, 0),
                    column("Time Out", 80, "@t3", "WRK:TIMEOUT").data(R, 2).heading(C, 0),
                    column("ET", 32, "@N7.0", "WRK:ET").data(R, 2).heading(C, 0),
                }),
            button("?SELECT:2", "&Select").at(158, 158, 45, 14).hidden(),
            button("?INSERT:3", "&Insert").at(207, 158, 45, 14),
            button("?CHANGE:3", "&Change").at(256, 158, 45, 14).defaultButton(),
            button("?DELETE:3", "&Delete").at(305, 158, 45, 14),
            button("?CLOSE", "E&xit").at(19, 180, 45, 14),
        });
}

}  // namespace vx::billing
