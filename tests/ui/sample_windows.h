#pragma once
// Window definitions the tests build: a list window laid out like the category browse,
// and one window with a control of every kind.

#include "platform/ui/window_definition.h"

namespace vx::ui::test {

inline ControlDef ctl(ControlKind kind, const char* label, const char* text, int x, int y, int w,
                      int h, unsigned flags = NoFlags, const char* parent = "") {
    return control(kind, label, text, x, y, w, h, flags, parent);
}

inline WindowDefinition listWindow() {
    WindowDefinition d;
    d.name = "BrwCat";
    d.caption = "Lead Catagory";
    d.width = 181;
    d.height = 158;
    using K = ControlKind;
    d.controls = {
        ctl(K::Sheet, "?CURRENTTAB", "", 4, 4, 173, 132),
        ctl(K::Tab, "?TAB:2", "Cat", 0, 0, 0, 0, NoFlags, "?CURRENTTAB"),
        ctl(K::List, "?BROWSE:1", "", 8, 20, 161, 92, VScroll),
        ctl(K::Button, "?INSERT:2", "&Insert", 8, 117, 45, 14),
        ctl(K::Button, "?CHANGE:2", "&Change", 57, 117, 45, 14, DefaultButton),
        ctl(K::Button, "?DELETE:2", "&Delete", 106, 117, 45, 14),
        ctl(K::Button, "?CLOSE", "Close", 9, 140, 45, 14),
    };
    d.controls[2].statusText = "Browsing Records";
    d.controls[2].columns = {
        {"Desc", 80, Qt::AlignLeft, 2, Qt::AlignLeft, 2, true, true, "@s20", "CAT:DESC"}};
    return d;
}

// Every kind once, with the flags worth checking. Two tabs; "?ONTAB" sits on the second.
inline WindowDefinition everyKindWindow() {
    WindowDefinition d;
    d.name = "EveryKind";
    d.caption = "Every Kind";
    d.width = 300;
    d.height = 200;
    using K = ControlKind;
    d.controls = {
        ctl(K::Box, "?BOX1", "Days", 4, 150, 140, 40),
        ctl(K::Sheet, "?CURRENTTAB", "", 4, 4, 292, 140),
        ctl(K::Tab, "?TAB:1", "General", 0, 0, 0, 0, NoFlags, "?CURRENTTAB"),
        ctl(K::Tab, "?TAB2", "Notes", 0, 0, 0, 0, NoFlags, "?CURRENTTAB"),
        ctl(K::Tab, "?TAB3", "Secret", 0, 0, 0, 0, Hidden, "?CURRENTTAB"),
        ctl(K::Prompt, "?PROMPT1", "&Name:", 10, 24, 30, 10, NoFlags, "?TAB:1"),
        ctl(K::Entry, "?CON:CONTACT", "", 44, 24, 120, 10, NoFlags, "?TAB:1"),
        ctl(K::Text, "?CON:REMARKS", "", 10, 40, 200, 60, VScroll, "?TAB2"),
        ctl(K::Check, "?CHECK1", "Hot", 180, 24, 40, 10, Disabled, "?TAB:1"),
        ctl(K::DropList, "?CAT:DESC", "", 180, 40, 80, 12, NoFlags, "?TAB:1"),
        ctl(K::Display, "?CON:TP1", "", 10, 110, 100, 12, NoFlags, "?TAB:1"),
        ctl(K::Image, "?IMAGE1", "missing.ico", 240, 110, 22, 20, NoFlags, "?TAB:1"),
        ctl(K::List, "?BROWSE:1", "", 10, 60, 160, 40, NoFlags, "?TAB:1"),
        ctl(K::Prompt, "?STRING3", "Vendrix", 150, 150, 0, 0),
        ctl(K::Prompt, "?PROMPT2", "Days:", 8, 162, 20, 10),
        ctl(K::Entry, "?RCLDAYS", "", 30, 162, 30, 10, RightAligned),
        ctl(K::Button, "?OK", "OK", 200, 170, 45, 14, DefaultButton),
        ctl(K::Button, "?CANCEL", "Cancel", 250, 170, 45, 14),
        ctl(K::Button, "?BUTTON7", "Duplicate Record", 150, 170, 45, 14, Hidden),
        ctl(K::Entry, "?CON:PID", "", 70, 162, 30, 10, ReadOnly),
    };
    auto& phone = d.controls[10];
    phone.font = FontSpec{"Arial", 12, true};
    phone.picture = "@p(###) ###-####pb";
    phone.binding = "CON:TP1";
    d.controls[6].binding = "CON:CONTACT";
    d.controls[6].picture = "@S30";
    d.controls[13].font = FontSpec{{}, 12, true};
    d.controls[15].binding = "RCLDAYS";
    d.controls[16].toolTip = "Save the record";
    d.controls[0].fill = QColor(192, 192, 192);
    return d;
}

}  // namespace vx::ui::test
