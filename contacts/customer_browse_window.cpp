/*
 * Builds the Customers browse window as a plain value: a sheet with one tab per sort order, a
 * single list for all of them, and the buttons around it. The procedure reaches the controls by
 * their question-mark labels and the list reads fields by names such as CON:PID, so both are more
 * than decoration. The tab labels must match those in customerTabs(), and their sequence must
 * match tabOrder(), because the position of a tab selects the order. Nothing is opened or read
 * here.
 */
#include "contacts/customer_browse_window.h"

#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

// Adding or moving a tab means changing tabOrder() too: Hot Lead stands at position 4,
// tabOrder()[4] is 3, and entry 3 of customerTabs() is the HOT order. The two ?CALLLIST buttons
// can share one position because they belong to different tabs, ?TAB5 and ?TAB6.
ui::WindowDefinition brwCustWindow() {
    // Data and heading are aligned separately: Lead Cat sets its data right under a heading set
    // left.
    constexpr auto L = Qt::AlignLeft;
    constexpr auto R = Qt::AlignRight;
    // Shared by the Ph 1 column and the large display under the list, so that CON:TP1 reads the
    // same in both.
    const char* phone = "@p(###) ###-####pb";
    return window("BrwCust", "Customers")
        .platformPlaced()
        .icon("Zelk.ico")
        .size(405, 203)
        .controls({
            sheet().at(4, 4, 397, 152).onePage(),
            tab("?TAB:1", "PID"),
            tab("?TAB:2", "SID"),
            tab("?TAB:3", "Contact"),
            tab("?TAB:4", "Company"),
            tab("?TAB5", "Hot Lead"),
            tab("?TAB6", "Recall Date"),
            tab("?TAB7", "Lead Cat"),
            tab("?TAB8", "Salesman"),
            tab("?TAB9", "LastRep"),
            tab("?TAB10", "State"),
            list("?BROWSE:1")
                .at(8, 20, 389, 98)
                .vscroll()
                .status("Browsing Records")
                .columns({
                    column("PID", 36, "@s20", "CON:PID"),
                    column("SID", 37, "@s15", "CON:SID"),
                    column("SM", 17, "@s3", "CON:USER1").data(L, 1).heading(L, 1),
                    column("LR", 16, "@s3", "CON:LASTREP").data(L, 1).heading(L, 1),
                    column("Contact", 53, "@S30", "CON:CONTACT"),
                    column("Company", 67, "@S30", "CON:COMPANY"),
                    column("LastCall", 35, "@D1", "CON:LCL").data(R, 2).heading(R, 2),
                    column("ReCall", 36, "@d1", "CON:RCDATE").data(R, 2).heading(R, 2),
                    column("Lead Cat", 39, "@s20", "CON:LEADCAT").data(R, 2).heading(L, 0),
                    column("Ph 1", 60, phone, "CON:TP1").data(L, 1),
                    column("STATE", 8, "@S2", "CON:STATE").data(L, 1),
                }),
            display("?CON:TP1", phone, "CON:TP1").at(8, 124, 130, 14).font({"Arial", 12, true}),
            button("?CALLLIST:5", "Call &List").at(200, 136, 50, 14).on("?TAB5"),
            button("?CALLLIST:6", "Call &List").at(200, 136, 50, 14).on("?TAB6"),
            button("?INSERT:2", "&Insert").at(254, 136, 45, 14),
            button("?CHANGE:2", "&Change").at(303, 136, 45, 14).defaultButton(),
            button("?DELETE:2", "&Delete").at(352, 136, 45, 14),
            button("?CLOSE", "E&xit").at(4, 162, 45, 14),
            button("?BUTTON6", "Print Record").at(53, 162, 55, 14),
            button("?BUTTON9", "&Add to HOT List").at(112, 162, 66, 14),
            button("?BUTTON10", "&Remove from HOT list").at(182, 162, 78, 14),
            box("?BOX1").at(264, 159, 137, 20).fill(QColor(192, 192, 192)),
            prompt("?PROMPT1", "Days:").at(268, 165, 20, 10),
            entry("?RCLDAYS", "@n-4.0", "RCLDAYS").at(290, 164, 22, 10).right(),
            button("?BUTTON12", "Purge old RCL Dates").at(316, 162, 81, 14),
            button("?BUTTON8", "Print HOT Lead List").at(4, 183, 75, 14),
            button("?BUTTON13", "Billing").at(83, 183, 45, 14).hidden(),
            button("?BUTTON7", "Duplicate Record").at(132, 183, 62, 14).hidden(),
            button("?BUTTON11", "Print Envelope").at(198, 183, 58, 14).hidden(),
            button("?EXPORT", "Ex&port ...").at(260, 183, 50, 14),
        });
}

}  // namespace vx::contacts
