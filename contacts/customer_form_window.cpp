#include "contacts/customer_form_window.h"

namespace vx::contacts {

using ui::ColumnDef;
using ui::ControlDef;
using ui::ControlKind;
using K = ui::ControlKind;

namespace {

ControlDef ctl(ControlKind kind, const char* label, const char* text, int x, int y, int w, int h,
               unsigned flags = ui::NoFlags, const char* parent = "") {
    return ui::control(kind, label, text, x, y, w, h, flags, parent);
}

// An entry bound to the field its label names ("?CON:SID" -> "CON:SID").
ControlDef entry(const char* label, const char* picture, int x, int y, int w, const char* parent,
                 unsigned flags = ui::NoFlags) {
    ControlDef c = ctl(K::Entry, label, "", x, y, w, 10, flags, parent);
    c.picture = picture;
    c.binding = c.label.mid(1).section(':', 0, 1);
    return c;
}

constexpr auto L = Qt::AlignLeft;
constexpr auto R = Qt::AlignRight;
constexpr auto C = Qt::AlignHCenter;

}  // namespace

ui::WindowDefinition brwCustWindow() {
    ui::WindowDefinition d;
    d.name = "BrwCust";
    d.caption = "Customers";
    d.icon = "Zelk.ico";
    d.width = 405;
    d.height = 203;
    d.controls = {
        ctl(K::Sheet, "?CURRENTTAB", "", 4, 4, 397, 152),
        ui::tab("?TAB:1", "PID"),
        ui::tab("?TAB:2", "SID"),
        ui::tab("?TAB:3", "Contact"),
        ui::tab("?TAB:4", "Company"),
        ui::tab("?TAB5", "Hot Lead"),
        ui::tab("?TAB6", "Recall Date"),
        ui::tab("?TAB7", "Lead Cat"),
        ui::tab("?TAB8", "Salesman"),
        ui::tab("?TAB9", "LastRep"),
        ui::tab("?TAB10", "State"),
        ctl(K::List, "?BROWSE:1", "", 8, 20, 389, 98, ui::VScroll),
        ctl(K::Display, "?CON:TP1", "", 8, 124, 130, 14),
        ctl(K::Button, "?INSERT:2", "&Insert", 254, 136, 45, 14),
        ctl(K::Button, "?CHANGE:2", "&Change", 303, 136, 45, 14, ui::DefaultButton),
        ctl(K::Button, "?DELETE:2", "&Delete", 352, 136, 45, 14),
        ctl(K::Button, "?CLOSE", "E&xit", 4, 162, 45, 14),
        ctl(K::Button, "?BUTTON6", "Print Record", 53, 162, 55, 14),
        ctl(K::Button, "?BUTTON9", "&Add to HOT List", 112, 162, 66, 14),
        ctl(K::Button, "?BUTTON10", "&Remove from HOT list", 182, 162, 78, 14),
        ctl(K::Box, "?BOX1", "", 264, 159, 137, 20),
        ctl(K::Prompt, "?PROMPT1", "Days:", 268, 165, 20, 10),
        ctl(K::Entry, "?RCLDAYS", "", 290, 164, 22, 10, ui::RightAligned),
        ctl(K::Button, "?BUTTON12", "Purge old RCL Dates", 316, 162, 81, 14),
        ctl(K::Button, "?BUTTON8", "Print HOT Lead List", 4, 183, 75, 14),
        ctl(K::Button, "?BUTTON13", "Billing", 83, 183, 45, 14, ui::Hidden),
        ctl(K::Button, "?BUTTON7", "Duplicate Record", 132, 183, 62, 14, ui::Hidden),
        ctl(K::Button, "?BUTTON11", "Print Envelope", 198, 183, 58, 14, ui::Hidden),
    };
    for (auto& c : d.controls) {
        if (c.label == "?BROWSE:1") {
            c.statusText = "Browsing Records";
            c.columns = {
                ui::column("PID", 36, L, 2, L, 2, "@s20", "CON:PID"),
                ui::column("SID", 37, L, 2, L, 2, "@s15", "CON:SID"),
                ui::column("SM", 17, L, 1, L, 1, "@s3", "CON:USER1"),
                ui::column("LR", 16, L, 1, L, 1, "@s3", "CON:LASTREP"),
                ui::column("Contact", 53, L, 2, L, 2, "@S30", "CON:CONTACT"),
                ui::column("Company", 67, L, 2, L, 2, "@S30", "CON:COMPANY"),
                ui::column("LastCall", 35, R, 2, R, 2, "@D1", "CON:LCL"),
                ui::column("ReCall", 36, R, 2, R, 2, "@d1", "CON:RCDATE"),
                ui::column("Lead Cat", 39, R, 2, L, 0, "@s20", "CON:LEADCAT"),
                ui::column("Ph 1", 60, L, 1, L, 2, "@p(###) ###-####pb", "CON:TP1"),
                ui::column("STATE", 8, L, 1, L, 2, "@S2", "CON:STATE"),
            };
        } else if (c.label == "?CON:TP1") {
            c.font = ui::FontSpec{"Arial", 12, true};
            c.picture = "@p(###) ###-####pb";
            c.binding = "CON:TP1";
        } else if (c.label == "?BOX1") {
            c.fill = QColor(192, 192, 192);
        } else if (c.label == "?RCLDAYS") {
            c.picture = "@n-4.0";
            c.binding = "RCLDAYS";
        }
    }
    return d;
}

ui::WindowDefinition updCustomerWindow() {
    ui::WindowDefinition d;
    d.name = "UpdCustomer";
    d.caption = "Client File";
    d.icon = "Zelk.ico";
    d.width = 407;
    d.height = 217;
    const char* g = "?TAB:1";
    const char* n = "?TAB2";
    // Left half prompts at x 10, entries at 50; right half prompts at 210, entries at 250.
    d.controls = {
        ctl(K::Sheet, "?CURRENTTAB", "", 4, 4, 399, 186),
        ui::tab("?TAB:1", "General"),
        ctl(K::Prompt, "?STRING1", "PID:", 10, 24, 38, 10, ui::NoFlags, g),
        entry("?CON:PID", "@s15", 50, 24, 64, g),
        ctl(K::Prompt, "?PROMPT:SID", "SID:", 210, 24, 38, 10, ui::NoFlags, g),
        entry("?CON:SID", "@s15", 250, 24, 64, g),
        ctl(K::Prompt, "?PROMPT:TP1", "Ph1:", 10, 38, 38, 10, ui::NoFlags, g),
        entry("?CON:TP1", "@p(###) ###-####pb", 50, 38, 70, g),
        ctl(K::Prompt, "?PROMPT:CONTACT", "Contact:", 210, 38, 38, 10, ui::NoFlags, g),
        entry("?CON:CONTACT", "@S30", 250, 38, 140, g, ui::Tidy),
        ctl(K::Prompt, "?PROMPT:TP2", "Ph2:", 10, 52, 38, 10, ui::NoFlags, g),
        entry("?CON:TP2", "@p(###) ###-####pb", 50, 52, 70, g),
        ctl(K::Prompt, "?PROMPT:COMPANY", "Company:", 210, 52, 38, 10, ui::NoFlags, g),
        entry("?CON:COMPANY", "@S30", 250, 52, 140, g),
        ctl(K::Prompt, "?PROMPT:FAX", "Fax:", 10, 66, 38, 10, ui::NoFlags, g),
        entry("?CON:FAX", "@p(###) ###-####pb", 50, 66, 70, g),
        ctl(K::Prompt, "?PROMPT:AD1", "Ad1:", 210, 66, 38, 10, ui::NoFlags, g),
        entry("?CON:AD1", "@S30", 250, 66, 140, g, ui::Tidy),
        ctl(K::Prompt, "?PROMPT:EMAIL", "Email:", 10, 80, 38, 10, ui::NoFlags, g),
        entry("?CON:EMAIL", "@S30", 50, 80, 140, g, ui::Tidy),
        ctl(K::Prompt, "?PROMPT:AD2", "Ad2:", 210, 80, 38, 10, ui::NoFlags, g),
        entry("?CON:AD2", "@S30", 250, 80, 140, g, ui::Tidy),
        ctl(K::Prompt, "?PROMPT:USER2", "Lead:", 10, 94, 38, 10, ui::NoFlags, g),
        entry("?CON:USER2", "@s30", 50, 94, 90, g),
        ctl(K::Prompt, "?PROMPT:USER1", "Salesman:", 210, 94, 38, 10, ui::NoFlags, g),
        entry("?CON:USER1", "@s33", 250, 94, 90, g),
        ctl(K::Prompt, "?PROMPT:CSZ", "C/S/Z:", 210, 108, 38, 10, ui::NoFlags, g),
        entry("?CON:CITY", "@S20", 250, 108, 80, g, ui::Tidy),
        entry("?CON:STATE", "@S2", 333, 108, 14, g),
        entry("?CON:ZIP", "@S15", 350, 108, 40, g),
        ctl(K::Prompt, "?PROMPT:CAT", "Cat:", 10, 108, 38, 10, ui::NoFlags, g),
        ctl(K::DropList, "?CAT:DESC", "", 50, 108, 90, 12, ui::NoFlags, g),
        ctl(K::Prompt, "?PROMPT:LCL", "LastCall:", 10, 124, 38, 10, ui::NoFlags, g),
        entry("?CON:LCL", "@d2", 50, 124, 50, g),
        ctl(K::Prompt, "?PROMPT:LASTREP", "Rep:", 210, 124, 38, 10, ui::NoFlags, g),
        entry("?CON:LASTREP", "@s3", 250, 124, 20, g),
        ctl(K::Prompt, "?STRING52", " RCL Date/Time:", 10, 138, 58, 10, ui::NoFlags, g),
        entry("?CON:RCDATE", "@d2", 70, 138, 50, g),
        entry("?CON:RCLTIME", "@T3", 124, 138, 40, g),
        ui::tab("?TAB2", "Notes"),
        ctl(K::Display, "?CON:CONTACT:2", "", 10, 24, 150, 10, ui::NoFlags, n),
        ctl(K::Display, "?CON:COMPANY:2", "", 10, 36, 150, 10, ui::NoFlags, n),
        ctl(K::Display, "?CON:TP1:2", "", 270, 24, 126, 14, ui::NoFlags, n),
        ctl(K::Text, "?CON:REMARKS", "", 10, 52, 386, 132, ui::VScroll, n),
        ctl(K::Button, "?CANCEL", "E&xit", 4, 196, 45, 14),
        ctl(K::Button, "?OK", "OK", 53, 196, 45, 14, ui::DefaultButton),
        ctl(K::Button, "?BUTTON4", "Tasks/Issues", 102, 196, 55, 14),
        ctl(K::Button, "?BUTTON5", "Set LCL", 161, 196, 45, 14),
        ctl(K::Prompt, "?PROMPT1", "Days:", 250, 199, 20, 10),
        ctl(K::Entry, "?RCLDAYS", "", 272, 198, 22, 10, ui::RightAligned),
        ctl(K::Button, "?BUTTON3", "Set ReCall Date", 298, 196, 66, 14),
    };
    for (auto& c : d.controls) {
        if (c.label == "?CAT:DESC") {
            c.binding = "CAT:DESC";
            c.columns = {ui::column("Desc", 80, L, 2, L, 2, "@s20", "CAT:DESC")};
        } else if (c.label == "?CON:CONTACT:2" || c.label == "?CON:COMPANY:2") {
            c.picture = "@S30";
            c.binding = c.label.mid(1).section(':', 0, 1);
        } else if (c.label == "?CON:TP1:2") {
            c.picture = "@p(###) ###-####pb";
            c.binding = "CON:TP1";
            c.font = ui::FontSpec{"Arial", 12, true};
        } else if (c.label == "?CON:REMARKS") {
            c.binding = "CON:REMARKS";
        } else if (c.label == "?RCLDAYS") {
            c.picture = "@n-4.0";
            c.binding = "RCLDAYS";
        }
    }
    return d;
}

ui::WindowDefinition selectContactsWindow() {
    ui::WindowDefinition d;
    d.name = "SelectContacts";
    d.caption = "Select a Contacts Record";
    d.width = 358;
    d.height = 198;
    d.controls = {ctl(K::Sheet, "?CURRENTTAB", "", 4, 4, 298, 190)};
    const char* tabs[][2] = {
        {"?TAB:2", "con:KeyPID"},     {"?TAB:3", "con:KeyPriSSN"},  {"?TAB:4", "con:KeyRCDate"},
        {"?TAB:5", "con:KeyLeadCat"}, {"?TAB:6", "con:KeyStatus"},  {"?TAB:7", "con:KeyUSER1"},
        {"?TAB:8", "con:KeySID"},     {"?TAB:9", "con:KeyCONTACT"}, {"?TAB:10", "con:KeyCOMPANY"},
        {"?TAB:11", "con:KeyCITY"},   {"?TAB:12", "con:KeySTATE"},  {"?TAB:13", "con:KeyZIP"}};
    for (auto& t : tabs) d.controls.push_back(ui::tab(t[0], t[1]));
    ControlDef list = ctl(K::List, "?BROWSE:1", "", 8, 34, 290, 156, ui::VScroll);
    list.statusText = "Browsing Records";
    list.columns = {
        ui::column("Primary ID", 64, L, 2, L, 2, "@s15", "CON:PID"),
        ui::column("Pri SSN", 56, L, 2, L, 2, "@p###-##-####pb", "CON:PRISSN"),
        ui::column("RCD ate", 80, R, 2, C, 0, "@d2", "CON:RCDATE"),
        ui::column("Lead Cat", 80, L, 2, L, 2, "@s20", "CON:LEADCAT"),
        ui::column("DOB", 80, R, 2, C, 0, "@d2", "CON:DOB"),
        ui::column("Co Bor DOB", 80, R, 2, C, 0, "@d2", "CON:COBORDOB"),
        ui::column("Co Bor Name", 80, L, 2, L, 2, "@s40", "CON:LASTREP"),
        ui::column("Co Bor SSN", 56, L, 2, L, 2, "@p###-##-####pb", "CON:COBORSSN"),
        ui::column("Emp", 80, L, 2, L, 2, "@s40", "CON:EMP"),
    };
    d.controls.push_back(list);
    d.controls.push_back(
        ctl(K::Button, "?SELECT:2", "&Select", 306, 20, 48, 14, ui::Hidden | ui::DefaultButton));
    d.controls.push_back(ctl(K::Button, "?CLOSE", "Close", 306, 38, 48, 14));
    d.controls.push_back(ctl(K::Button, "?HELP", "Help", 306, 56, 48, 14));
    return d;
}

}  // namespace vx::contacts
