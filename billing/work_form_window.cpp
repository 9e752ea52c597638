/*
 * Describes the work form's window as data: a sheet with one tab, the entries and displays bound
 * to fields of the WRK record, and the buttons. It reads no record and opens nothing; each call
 * returns a fresh definition for the procedure to build. Controls chained with on(g) belong to the
 * tab's page, while the two displays on the tab strip, OK and Cancel stay with the window.
 */
#include "billing/work_form_window.h"

#include "patterns/window_controls.h"

namespace vx::billing {

using namespace patterns;

// Elapsed time and amount are displays, not entries, so the user cannot type over the computed
// values. The sheet ends at 4 + 156 = 160, which leaves OK and Cancel at 164 just below it.
ui::WindowDefinition updateWorkWindow() {
    // Has to equal the label given to tab() below, since on(g) names the tab by this text.
    const char* g = "?TAB:1";
    return window("UpdateWork", "Update the Work File")
        .size(375, 182)
        .platformPlaced()
        .controls({
            sheet().at(4, 4, 369, 156),
            tab("?TAB:1", "Num"),
            // On the tab strip beside the tab, so they belong to the window (a tab's page
            // starts below the strip).
            display("?WRK:NUM:2", "@s7", "WRK:NUM").at(38, 6),
            display("?WRK:CUSTNAME", "@S44", "WRK:CUSTNAME").at(99, 6),
            prompt("?WRK:PID:PROMPT", "PID:").at(21, 28).on(g),
            entry("?WRK:PID", "@s7", "WRK:PID").at(41, 28, 40, 10).on(g).right(),
            prompt("?WRK:COMPANY:PROMPT", "&Company:").at(106, 28).on(g),
            entry("?WRK:COMPANY", "@S44", "WRK:COMPANY").at(143, 28, 180, 10).on(g),
            button("?BUTTON3", "Clock Out").at(265, 52, 73, 14).on(g),
            prompt("?WRK:DATEIN:PROMPT", "&Date In:").at(21, 57).on(g),
            entry("?WRK:DATEIN", "@d2", "WRK:DATEIN").at(58, 57, 50, 10).on(g).right(),
            prompt("?WRK:DATEOUT:PROMPT", "&Date Out:").at(21, 71).on(g),
            entry("?WRK:DATEOUT", "@d2", "WRK:DATEOUT").at(58, 71, 50, 10).on(g).right(),
            prompt("?WRK:TIMEIN:PROMPT", "&Time In:").at(143, 57).on(g),
            entry("?WRK:TIMEIN", "@t3", "WRK:TIMEIN").at(181, 57, 34, 10).on(g).right(),
            prompt("?WRK:TIMEOUT:PROMPT", "&Time Out:").at(143, 72).on(g),
            entry("?WRK:TIMEOUT", "@t3", "WRK:TIMEOUT").at(181, 71, 34, 10).on(g).right(),
            prompt("?PROMPT9", "ET:").at(266, 71).on(g),
            display("?WRK:ET", "@N7.2", "WRK:ET").at(303, 71).on(g).right(),
            prompt("?WRK:RATE:PROMPT", "&Rate:").at(266, 84).on(g),
            entry("?WRK:RATE", "@N11.2", "WRK:RATE").at(290, 84, 48, 10).on(g).right(),
            prompt("?PROMPT10", "Memo:").at(21, 87).on(g),
            text("?WRK:MEMO", "WRK:MEMO").at(21, 97, 212, 55).on(g),
            prompt("?PROMPT8", "Billing Amt:").at(249, 126).on(g),
            display("?WRK:AMT", "@N11.2", "WRK:AMT").at(288, 126).on(g).right(),
            button("?OK", "OK").at(102, 164, 45, 14).defaultButton(),
            button("?CANCEL", "Cancel").at(151, 164, 45, 14),
        });
}

}  // namespace vx::billing
