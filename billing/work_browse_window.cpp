#include "billing/work_browse_window.h"

namespace vx::billing {

using ui::ControlDef;
using K = ui::ControlKind;

namespace {

// A control bound to a field on the form's one tab.
ControlDef onTab(K kind, const char* label, const char* picture, const char* field, int x, int y,
                 int w, int h, unsigned flags = ui::NoFlags, const char* parent = "?TAB:1") {
    return ui::bound(kind, label, picture, field, x, y, w, h, flags, parent);
}

ControlDef prompt(const char* label, const char* text, int x, int y) {
    return ui::control(K::Prompt, label, text, x, y, 0, 0, ui::NoFlags, "?TAB:1");
}

}  // namespace

ui::WindowDefinition brwWrkWindow() {
    ui::WindowDefinition d;
    d.name = "BrwWrk";
    d.caption = "Browse the Work File";
    d.width = 358;
    d.height = 198;
    d.controls = {
        ui::control(K::Sheet, "?CURRENTTAB", "", 4, 4, 350, 172),
        ui::tab("?TAB:2", "Num"),
        ui::tab("?TAB:3", "PID"),
        // On the "PID" tab's page: shown only while that tab is selected.
        ui::control(K::Button, "?SELECTCONTACTS", "Select Contacts", 8, 158, 94, 14, ui::NoFlags,
                    "?TAB:3"),
        ui::tab("?TAB:4", "Company"),
        ui::tab("?TAB:5", "CustName"),
        ui::tab("?TAB:6", "DateIn"),
        ui::tab("?TAB:7", "DateOut"),
    };
    // The list and the buttons lie on the sheet's area but belong to the window.
    ControlDef list = ui::control(K::List, "?BROWSE:1", "", 8, 30, 342, 124, ui::VScroll);
    list.statusText = "Browsing Records";
    constexpr auto L = Qt::AlignLeft;
    constexpr auto R = Qt::AlignRight;
    constexpr auto C = Qt::AlignHCenter;
    list.columns = {
        ui::column("Num", 48, R, 2, C, 0, "@N11.0", "WRK:NUM"),
        ui::column("PID", 32, L, 2, L, 2, "@s7", "WRK:PID"),
        ui::column("Company", 80, L, 2, L, 2, "@S44", "WRK:COMPANY"),
        ui::column("Cust Name", 80, L, 2, L, 2, "@S44", "WRK:CUSTNAME"),
        ui::column("Date In", 80, R, 2, C, 0, "@d2", "WRK:DATEIN"),
        ui::column("Date Out", 80, R, 2, C, 0, "@d2", "WRK:DATEOUT"),
        ui::column("Time In", 80, R, 2, C, 0, "@t3", "WRK:TIMEIN"),
        ui::column("Time Out", 80, R, 2, C, 0, "@t3", "WRK:TIMEOUT"),
        ui::column("ET", 32, R, 2, C, 0, "@N7.0", "WRK:ET"),
    };
    d.controls.push_back(list);
    d.controls.push_back(
        ui::control(K::Button, "?SELECT:2", "&Select", 158, 158, 45, 14, ui::Hidden));
    d.controls.push_back(ui::control(K::Button, "?INSERT:3", "&Insert", 207, 158, 45, 14));
    d.controls.push_back(
        ui::control(K::Button, "?CHANGE:3", "&Change", 256, 158, 45, 14, ui::DefaultButton));
    d.controls.push_back(ui::control(K::Button, "?DELETE:3", "&Delete", 305, 158, 45, 14));
    d.controls.push_back(ui::control(K::Button, "?CLOSE", "E&xit", 19, 180, 45, 14));
    return d;
}

ui::WindowDefinition updateWorkWindow() {
    ui::WindowDefinition d;
    d.name = "UpdateWork";
    d.caption = "Update the Work File";
    d.centred = false;  // the platform's default position
    d.width = 375;
    d.height = 182;
    const unsigned right = ui::RightAligned;
    d.controls = {
        ui::control(K::Sheet, "?CURRENTTAB", "", 4, 4, 369, 156),
        ui::tab("?TAB:1", "Num"),
        // On the tab strip beside the tab, so they belong to the window (a tab's page starts
        // below the strip).
        onTab(K::Display, "?WRK:NUM:2", "@s7", "WRK:NUM", 38, 6, 0, 0, ui::NoFlags, ""),
        onTab(K::Display, "?WRK:CUSTNAME", "@S44", "WRK:CUSTNAME", 99, 6, 0, 0, ui::NoFlags, ""),
        prompt("?WRK:PID:PROMPT", "PID:", 21, 28),
        onTab(K::Entry, "?WRK:PID", "@s7", "WRK:PID", 41, 28, 40, 10, right),
        prompt("?WRK:COMPANY:PROMPT", "&Company:", 106, 28),
        onTab(K::Entry, "?WRK:COMPANY", "@S44", "WRK:COMPANY", 143, 28, 180, 10),
        ui::control(K::Button, "?BUTTON3", "Clock Out", 265, 52, 73, 14, ui::NoFlags, "?TAB:1"),
        prompt("?WRK:DATEIN:PROMPT", "&Date In:", 21, 57),
        onTab(K::Entry, "?WRK:DATEIN", "@d2", "WRK:DATEIN", 58, 57, 50, 10, right),
        prompt("?WRK:DATEOUT:PROMPT", "&Date Out:", 21, 71),
        onTab(K::Entry, "?WRK:DATEOUT", "@d2", "WRK:DATEOUT", 58, 71, 50, 10, right),
        prompt("?WRK:TIMEIN:PROMPT", "&Time In:", 143, 57),
        onTab(K::Entry, "?WRK:TIMEIN", "@t3", "WRK:TIMEIN", 181, 57, 34, 10, right),
        prompt("?WRK:TIMEOUT:PROMPT", "&Time Out:", 143, 72),
        onTab(K::Entry, "?WRK:TIMEOUT", "@t3", "WRK:TIMEOUT", 181, 71, 34, 10, right),
        prompt("?PROMPT9", "ET:", 266, 71),
        onTab(K::Display, "?WRK:ET", "@N7.2", "WRK:ET", 303, 71, 0, 0, right),
        prompt("?WRK:RATE:PROMPT", "&Rate:", 266, 84),
        onTab(K::Entry, "?WRK:RATE", "@N11.2", "WRK:RATE", 290, 84, 48, 10, right),
        prompt("?PROMPT10", "Memo:", 21, 87),
        onTab(K::Text, "?WRK:MEMO", "", "WRK:MEMO", 21, 97, 212, 55),
        prompt("?PROMPT8", "Billing Amt:", 249, 126),
        onTab(K::Display, "?WRK:AMT", "@N11.2", "WRK:AMT", 288, 126, 0, 0, right),
        ui::control(K::Button, "?OK", "OK", 102, 164, 45, 14, ui::DefaultButton),
        ui::control(K::Button, "?CANCEL", "Cancel", 151, 164, 45, 14),
    };
    return d;
}

}  // namespace vx::billing
