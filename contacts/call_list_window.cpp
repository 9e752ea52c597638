/*
 * Describes the call list's window as data: one table gives the controls with their labels,
 * pictures, fields and places, and the caller gets it as a definition to build from. Controls with
 * a CON: field name show that field, while ?POSITION and ?PLACE start empty and ?NOTE and ?DAYS
 * take input. No behaviour is attached here, so code that works with a control has to find it by
 * its label.
 */
#include "contacts/call_list_window.h"

#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

ui::WindowDefinition callListWindow() {
    // Both phone numbers share this picture and so are laid out alike; the extensions beside them
    // are plain seven-character text.
    const char* phone = "@P(###) ###-####PB";
    // The right margin matches the left one of 8: the widest rows end at 322 of 330, as in 8 + 314
    // for the remarks and 277 + 45 for the buttons. The letters marked with & differ from each
    // other, so a new control needs one not yet taken.
    return window("CallList", "Call List")
        .icon("Zelk.ico")
        .size(330, 218)
        .controls({
            check("?HOTLIST", "&HOT list").at(8, 6, 60, 10),
            prompt("?POSITION", "").at(72, 6, 250, 10),
            prompt("?PROMPTCONTACT", "Contact:").at(8, 22, 44, 10),
            display("?CON:CONTACT", "@s30", "CON:CONTACT").at(54, 22, 130, 10),
            prompt("?PROMPTCOMPANY", "Company:").at(8, 34, 44, 10),
            display("?CON:COMPANY", "@s30", "CON:COMPANY").at(54, 34, 130, 10),
            prompt("?PROMPTTP1", "Phone 1:").at(8, 46, 44, 10),
            display("?CON:TP1", phone, "CON:TP1").at(54, 46, 70, 10),
            display("?CON:TP1E", "@s7", "CON:TP1E").at(126, 46, 40, 10),
            prompt("?PROMPTTP2", "Phone 2:").at(8, 58, 44, 10),
            display("?CON:TP2", phone, "CON:TP2").at(54, 58, 70, 10),
            display("?CON:TP2E", "@s7", "CON:TP2E").at(126, 58, 40, 10),
            prompt("?PROMPTEMAIL", "Email:").at(8, 70, 44, 10),
            display("?CON:EMAIL", "@s30", "CON:EMAIL").at(54, 70, 130, 10),
            prompt("?PROMPTLCL", "Last Call:").at(190, 22, 50, 10),
            display("?CON:LCL", "@d2", "CON:LCL").at(242, 22, 80, 10),
            prompt("?PROMPTRCDATE", "Recall:").at(190, 34, 50, 10),
            display("?CON:RCDATE", "@d2", "CON:RCDATE").at(242, 34, 44, 10),
            display("?CON:RCLTIME", "@T3", "CON:RCLTIME").at(288, 34, 34, 10),
            prompt("?PROMPTLEADCAT", "Lead Cat:").at(190, 46, 50, 10),
            display("?CON:LEADCAT", "@s20", "CON:LEADCAT").at(242, 46, 80, 10),
            // Shown only, laid out when painted: each step shows another contact's remarks.
            text("?CON:REMARKS", "CON:REMARKS").at(8, 84, 314, 62).readOnly().vscroll().viewer(),
            prompt("?PROMPTNOTE", "N&ote:").at(8, 152, 24, 10),
            entry("?NOTE").at(34, 151, 239, 10),
            button("?ADDNOTE", "&Add Note").at(277, 149, 45, 14).defaultButton(),
            button("?CALLED", "&Called").at(8, 170, 45, 14),
            button("?RECALL", "&Recall in").at(57, 170, 40, 14),
            entry("?DAYS", "@n3").at(99, 172, 18, 10).right(),
            prompt("?PROMPTDAYS", "days").at(119, 172, 20, 10),
            button("?OPEN", "O&pen").at(277, 170, 45, 14),
            button("?PREVIOUS", "Pre&vious").at(8, 196, 45, 14),
            button("?NEXT", "&Next").at(57, 196, 45, 14),
            button("?SKIP", "&Skip").at(106, 196, 45, 14),
            prompt("?PLACE", "").at(156, 198, 116, 10),
            button("?CLOSE", "Close").at(277, 196, 45, 14),
        });
}

}  // namespace vx::contacts
