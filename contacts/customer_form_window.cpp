/*
 * Describes the Client File form as data: a sheet with the tabs General, for the contact's fields,
 * and Notes, for the remarks, above a row of buttons. Entries name the record field they are bound
 * to, while the form procedure finds controls by their labels. A label changed here, such as ?OK,
 * ?CAT:DESC or ?BUTTON3, must therefore be changed in updCustomer() and its history list too.
 */
#include "contacts/customer_form_window.h"

#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

// Contact, Company and Ph1 appear again on Notes as displays of the same fields; the :2 at the end
// of their labels keeps the labels unique. Two controls are not bound to the contact: ?RCLDAYS
// belongs to a local of the form, read when Set ReCall Date is pressed, and ?CAT:DESC to the Cat
// record, from which the procedure copies the choice into CON:LEADCAT. Heights are tight: the
// sheet ends at 190 (4 + 186), the buttons run from 196 to 210, and the window is 217 high.
ui::WindowDefinition updCustomerWindow() {
    // This must be the label given to tab(), not its caption, since .on() ties a control to its
    // tab by it. The buttons and the Days entry name no tab, as they serve both.
    const char* g = "?TAB:1";
    // Spelled without the colon that ?TAB:1 has, just as the tab is declared. Controls on Notes
    // may reuse the coordinates of General because the sheet shows one tab at a time.
    const char* n = "?TAB2";
    // Used for Ph1, Ph2, Fax and the large repeat on Notes, so that a change of format reaches all
    // four.
    const char* phone = "@p(###) ###-####pb";
    // Left half prompts at x 10, entries at 50; right half prompts at 210, entries at 250.
    return window("UpdCustomer", "Client File")
        .icon("Zelk.ico")
        .platformPlaced()
        .size(407, 217)
        .controls({
            sheet().at(4, 4, 399, 186),
            tab("?TAB:1", "General"),
            prompt("?STRING1", "PID:").at(10, 24, 38, 10).on(g),
            entry("?CON:PID", "@s15", "CON:PID").at(50, 24, 64, 10).on(g),
            prompt("?PROMPT:SID", "SID:").at(210, 24, 38, 10).on(g),
            entry("?CON:SID", "@s15", "CON:SID").at(250, 24, 64, 10).on(g),
            prompt("?PROMPT:TP1", "Ph1:").at(10, 38, 38, 10).on(g),
            entry("?CON:TP1", phone, "CON:TP1").at(50, 38, 70, 10).on(g),
            prompt("?PROMPT:CONTACT", "Contact:").at(210, 38, 38, 10).on(g),
            entry("?CON:CONTACT", "@S30", "CON:CONTACT").at(250, 38, 140, 10).on(g).tidy(),
            prompt("?PROMPT:TP2", "Ph2:").at(10, 52, 38, 10).on(g),
            entry("?CON:TP2", phone, "CON:TP2").at(50, 52, 70, 10).on(g),
            prompt("?PROMPT:COMPANY", "Company:").at(210, 52, 38, 10).on(g),
            entry("?CON:COMPANY", "@S30", "CON:COMPANY").at(250, 52, 140, 10).on(g),
            prompt("?PROMPT:FAX", "Fax:").at(10, 66, 38, 10).on(g),
            entry("?CON:FAX", phone, "CON:FAX").at(50, 66, 70, 10).on(g),
            prompt("?PROMPT:AD1", "Ad1:").at(210, 66, 38, 10).on(g),
            entry("?CON:AD1", "@S30", "CON:AD1").at(250, 66, 140, 10).on(g).tidy(),
            prompt("?PROMPT:EMAIL", "Email:").at(10, 80, 38, 10).on(g),
            entry("?CON:EMAIL", "@S30", "CON:EMAIL").at(50, 80, 140, 10).on(g).tidy(),
            prompt("?PROMPT:AD2", "Ad2:").at(210, 80, 38, 10).on(g),
            entry("?CON:AD2", "@S30", "CON:AD2").at(250, 80, 140, 10).on(g).tidy(),
            prompt("?PROMPT:USER2", "Lead:").at(10, 94, 38, 10).on(g),
            entry("?CON:USER2", "@s30", "CON:USER2").at(50, 94, 90, 10).on(g),
            prompt("?PROMPT:USER1", "Salesman:").at(210, 94, 38, 10).on(g),
            entry("?CON:USER1", "@s33", "CON:USER1").at(250, 94, 90, 10).on(g),
            prompt("?PROMPT:CSZ", "C/S/Z:").at(10, 108, 38, 10).on(g),
            entry("?CON:CITY", "@S20", "CON:CITY").at(50, 108, 80, 10).on(g).tidy(),
            entry("?CON:STATE", "@S2", "CON:STATE").at(133, 108, 14, 10).on(g),
            entry("?CON:ZIP", "@S15", "CON:ZIP").at(150, 108, 40, 10).on(g),
            prompt("?PROMPT:CAT", "Cat:").at(210, 108, 38, 10).on(g),
            dropList("?CAT:DESC", "CAT:DESC")
                .at(250, 108, 90, 12)
                .on(g)
                .columns({column("Desc", 80, "@s20", "CAT:DESC")}),
            prompt("?PROMPT:LCL", "LastCall:").at(10, 124, 38, 10).on(g),
            entry("?CON:LCL", "@d2", "CON:LCL").at(50, 124, 50, 10).on(g),
            prompt("?PROMPT:LASTREP", "Rep:").at(210, 124, 38, 10).on(g),
            entry("?CON:LASTREP", "@s3", "CON:LASTREP").at(250, 124, 20, 10).on(g),
            prompt("?STRING52", " RCL Date/Time:").at(10, 138, 58, 10).on(g),
            entry("?CON:RCDATE", "@d2", "CON:RCDATE").at(70, 138, 50, 10).on(g),
            entry("?CON:RCLTIME", "@T3", "CON:RCLTIME").at(124, 138, 40, 10).on(g),
            tab("?TAB2", "Notes"),
            display("?CON:CONTACT:2", "@S30", "CON:CONTACT").at(10, 24, 150, 10).on(n),
            display("?CON:COMPANY:2", "@S30", "CON:COMPANY").at(10, 36, 150, 10).on(n),
            display("?CON:TP1:2", phone, "CON:TP1")
                .at(270, 24, 126, 14)
                .on(n)
                .font({"Arial", 12, true}),
            text("?CON:REMARKS", "CON:REMARKS").at(10, 52, 386, 132).on(n).vscroll(),
            button("?CANCEL", "E&xit").at(4, 196, 45, 14),
            button("?OK", "OK").at(53, 196, 45, 14).defaultButton(),
            button("?BUTTON4", "&Tasks/Issues").at(102, 196, 55, 14),
            button("?BUTTON5", "Set &LCL").at(161, 196, 45, 14),
            prompt("?PROMPT1", "Days:").at(250, 199, 20, 10),
            entry("?RCLDAYS", "@n-4.0", "RCLDAYS").at(272, 198, 22, 10).right(),
            button("?BUTTON3", "Set Re&Call Date").at(298, 196, 66, 14),
        });
}

}  // namespace vx::contacts
