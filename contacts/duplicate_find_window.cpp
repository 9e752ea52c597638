/*
 * Lays out the duplicate list: one row per pair, with both contacts side by side and the reason
 * last, above the status text and the buttons.
 */
#include "contacts/duplicate_find_window.h"

#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

// The fourth text of each column differs even where headers repeat, as with the two PID columns.
// Close ends at 427 + 45 = 472, level with the list's right edge at 8 + 464.
ui::WindowDefinition duplicateListWindow() {
    return window("DuplicateList", "Duplicates")
        .icon("Zelk.ico")
        .size(480, 226)
        .controls({
            list("?PAIRS")
                .at(8, 8, 464, 176)
                .vscroll()
                .columns({
                    column("Group", 28, "@n_7", "GRP"),
                    column("PID", 34, "@p<<<<<<<<#pb", "PIDA"),
                    column("Contact", 70, "@s30", "CONTACTA"),
                    column("Company", 70, "@s30", "COMPANYA"),
                    column("PID", 34, "@p<<<<<<<<#pb", "PIDB"),
                    column("Contact", 70, "@s30", "CONTACTB"),
                    column("Company", 70, "@s30", "COMPANYB"),
                    column("Why", 120, "@s80", "WHY"),
                }),
            prompt("?STATUS", "").at(8, 188, 464, 10),
            button("?OPEN", "&Open").at(8, 204, 45, 14).defaultButton(),
            button("?MERGE", "&Merge ...").at(57, 204, 50, 14),
            button("?CLOSE", "Close").at(427, 204, 45, 14),
        });
}

}  // namespace vx::contacts
