/*
 * Describes the contact pick list as data: a sheet of twelve tabs, one list shared by them all,
 * and a column of buttons on the right. Each tab is captioned with the key it sorts by, while the
 * columns stay the same on every tab. The tab order matters to selectContacts(), which maps tabs
 * to sort orders by index, so moving a tab here means changing that mapping too.
 */
#include "contacts/contact_selection_window.h"

#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

// The list lies inside the sheet, ending at 298 across and 190 down against the sheet's 302 and
// 194, which leaves the strip from 306 for the buttons. "?SELECT:2" starts hidden, so a plain
// browse does not offer it.
ui::WindowDefinition selectContactsWindow() {
    constexpr auto R = Qt::AlignRight;
    constexpr auto C = Qt::AlignHCenter;
    const char* ssn = "@p###-##-####pb";
    return window("SelectContacts", "Select a Contacts Record")
        .platformPlaced()
        .size(358, 198)
        .controls({
            sheet().at(4, 4, 298, 190),
            tab("?TAB:2", "con:KeyPID"),
            tab("?TAB:3", "con:KeyPriSSN"),
            tab("?TAB:4", "con:KeyRCDate"),
            tab("?TAB:5", "con:KeyLeadCat"),
            tab("?TAB:6", "con:KeyStatus"),
            tab("?TAB:7", "con:KeyUSER1"),
            tab("?TAB:8", "con:KeySID"),
            tab("?TAB:9", "con:KeyCONTACT"),
            tab("?TAB:10", "con:KeyCOMPANY"),
            tab("?TAB:11", "con:KeyCITY"),
            tab("?TAB:12", "con:KeySTATE"),
            tab("?TAB:13", "con:KeyZIP"),
            list("?BROWSE:1")
                .at(8, 34, 290, 156)
                .vscroll()
                .status("Browsing Records")
                .columns({
                    column("Primary ID", 64, "@s15", "CON:PID"),
                    column("Pri SSN", 56, ssn, "CON:PRISSN"),
                    column("RCD ate", 80, "@d2", "CON:RCDATE").data(R, 2).heading(C, 0),
                    column("Lead Cat", 80, "@s20", "CON:LEADCAT"),
                    column("DOB", 80, "@d2", "CON:DOB").data(R, 2).heading(C, 0),
                    column("Co Bor DOB", 80, "@d2", "CON:COBORDOB").data(R, 2).heading(C, 0),
                    column("Co Bor Name", 80, "@s40", "CON:LASTREP"),
                    column("Co Bor SSN", 56, ssn, "CON:COBORSSN"),
                    column("Emp", 80, "@s40", "CON:EMP"),
                }),
            button("?SELECT:2", "&Select").at(306, 20, 48, 14).hidden().defaultButton(),
            button("?CLOSE", "Close").at(306, 38, 48, 14),
            button("?HELP", "Help").at(306, 56, 48, 14),
        });
}

}  // namespace vx::contacts
