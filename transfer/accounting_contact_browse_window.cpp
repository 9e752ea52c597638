#include "transfer/accounting_contact_browse_window.h"

#include "patterns/window_controls.h"

namespace vx::transfer {

using namespace patterns;

ui::WindowDefinition brwTLCustWindow() {
    return window("BrwTLCust", "Tallyon Contact file")
        .icon("Zelk.ico")
        .size(403, 198)
        .controls({
            sheet().at(4, 4, 395, 172),
            // The captions do not name the orders they select (see
            // accounting_contact_browse.cpp).
            tab("?TAB:2", "PID"),
            tab("?TAB:5", "SID"),
            tab("?TAB:6", "Contact"),
            tab("?TAB:7", "Company"),
            tab("?TAB:8", "City"),
            tab("?TAB:9", "State"),
            tab("?TAB:10", "Zip"),
            tab("?TAB:11", "LastCall"),
            tab("?TAB:12", "Recall"),
            // The list and the buttons lie on the sheet's area but belong to the window.
            // The list is wider than its columns need only with the window; it scrolls
            // both ways.
            list("?BROWSE:1")
                .at(8, 30, 385, 124)
                .vscroll()
                .status("Browsing Records")
                .columns({
                    column("PID", 36, "@s10", "TLC:PID"),
                    column("SID", 31, "@s10", "TLC:SID"),
                    column("FName", 47, "@s20", "TLC:FNAME"),
                    column("MI", 12, "@s1", "TLC:MI"),
                    column("LName", 66, "@s20", "TLC:LNAME"),
                    column("COM", 69, "@s40", "TLC:COM"),
                    column("CON", 60, "@s40", "TLC:CON"),
                    // Day numbers, the second one kept as text: both shown as dates.
                    column("LCL", 36, "@d1", "TLC:LCL")
                        .data(Qt::AlignRight, 2)
                        .heading(Qt::AlignLeft, 0),
                    column("RCL", 60, "@d1", "TLC:RCL")
                        .data(Qt::AlignRight, 2)
                        .heading(Qt::AlignLeft, 0),
                }),
            button("?SELECT:2", "&Select").at(158, 158, 45, 14).hidden(),
            button("?INSERT:3", "&Insert").at(207, 158, 45, 14).hidden(),
            button("?CHANGE:3", "&Change").at(256, 158, 45, 14),
            button("?DELETE:3", "&Delete").at(305, 158, 45, 14),
            button("?CLOSE", "E&xit").at(12, 180, 45, 14).defaultButton(),
            button("?BUTTON6", "Transfer Record to &Vendrix file").at(73, 180, 135, 14),
        });
}

}  // namespace vx::transfer
