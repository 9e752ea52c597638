/*
 * Lays out the two windows of the glance: the chart window with its buttons and status line, and
 * the record list that a bar opens. Both are plain definitions without behaviour; the window code
 * finds the controls by their names here and binds each list column by its field name. A name
 * changed here has to change there too: a button or label not found is quietly skipped, while
 * ?CHARTS and ?LIST have to exist.
 */
#include "glance/glance_window_def.h"

#include "patterns/window_controls.h"

namespace vx::glance {

using namespace patterns;

ui::WindowDefinition glanceWindow() {
    return window("AtAGlance", "At a Glance")
        .icon("Zelk.ico")
        .size(520, 330)
        .controls({
            box("?CHARTS").at(4, 4, 512, 300),
            button("?REFRESH", "&Refresh").at(4, 310, 50, 14),
            check("?SHOWFIGURES", "Show &figures").at(60, 312, 70, 10),
            prompt("?STATUS", "").at(134, 312, 150, 10),
            button("?PRINT", "&Print ...").at(290, 310, 50, 14),
            button("?SAVEAS", "&Save as PNG/PDF ...").at(344, 310, 80, 14),
            button("?CLOSE", "Close").at(466, 310, 50, 14),
        });
}

// The number is the one listKind gives: 1 for issues, 2 for the work log, the rest contacts. Only
// the columns differ; the window around the list is the same for each.
ui::WindowDefinition glanceListWindow(int file) {
    ControlSpec records = list("?LIST").at(4, 4, 392, 170);
    // The last argument of a column must name a field of that file's buffer, or the list finds no
    // field for it.
    if (file == 1)
        records.columns({
            column("Number", 40, "@n_9", "ISS:NUM"),
            column("Contact", 40, "@s10", "ISS:CONPID"),
            column("Opened", 44, "@d2", "ISS:DATEORG"),
            column("Type", 90, "@s30", "ISS:TYPE"),
            column("Description", 160, "@s88", "ISS:DESC"),
        });
    else if (file == 2)
        records.columns({
            column("Number", 36, "@n_5", "WRK:NUM"),
            column("PID", 30, "@n_4", "WRK:PID"),
            column("Company", 120, "@s44", "WRK:COMPANY"),
            column("Date In", 44, "@d2", "WRK:DATEIN"),
            column("Hours", 36, "@n7.2", "WRK:ET"),
            column("Amount", 40, "@n7.2", "WRK:AMT"),
        });
    else
        records.columns({
            column("PID", 30, "@n_4", "CON:PID"),
            column("Contact", 100, "@s30", "CON:CONTACT"),
            column("Company", 100, "@s30", "CON:COMPANY"),
            column("Lead Cat", 60, "@s20", "CON:LEADCAT"),
            column("Salesman", 50, "@s30", "CON:USER1"),
            column("Recall", 44, "@d2", "CON:RCDATE"),
            column("Last Call", 44, "@d2", "CON:LCL"),
        });
    return window("GlanceList", "Records")
        .icon("Zelk.ico")
        .size(400, 200)
        .controls({
            records,
            prompt("?COUNT", "").at(4, 182, 200, 10),
            button("?CLOSE", "Close").at(346, 180, 50, 14),
        });
}

}  // namespace vx::glance
