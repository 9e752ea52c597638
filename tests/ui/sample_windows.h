/*
 * Describes two windows as plain data, which the tests hand to WindowBuilder. Each is put together
 * by chained calls, and a fresh definition is returned on every call, so one test cannot change
 * what another gets. Coordinates are window units measured from the window's corner, also for
 * controls that sit on a tab. The tests find controls by their labels, so renaming one here means
 * changing the tests that look it up.
 */
#pragma once
// Window definitions the tests build: a list window laid out like the category browse,
// and one window with a control of every kind.

#include "platform/ui/window_definition.h"

namespace vx::ui::test {

// The three edit buttons end at y = 117 + 14 = 131, inside the sheet, which ends at 4 + 132 = 136.
// Close starts at 140, below the sheet.
inline WindowDefinition listWindow() {
    return window("BrwCat", "Lead Catagory")
        .size(181, 158)
        .controls({
            sheet().at(4, 4, 173, 132),
            tab("?TAB:2", "Cat"),
            list("?BROWSE:1")
                .at(8, 20, 161, 92)
                .vscroll()
                .status("Browsing Records")
                .columns({column("Desc", 80, "@s20", "CAT:DESC")}),
            button("?INSERT:2", "&Insert").at(8, 117, 45, 14),
            button("?CHANGE:2", "&Change").at(57, 117, 45, 14).defaultButton(),
            button("?DELETE:2", "&Delete").at(106, 117, 45, 14),
            button("?CLOSE", "Close").at(9, 140, 45, 14),
        });
}

// Every kind once, with the flags worth checking. Two tabs; "?ONTAB" sits on the second.
inline WindowDefinition everyKindWindow() {
    // Page label for the controls on the first tab. Controls without on() start at y = 150 or
    // lower, below the sheet's end at 4 + 140 = 144.
    const char* g = "?TAB:1";
    return window("EveryKind", "Every Kind")
        .size(300, 200)
        .controls({
            box("?BOX1", "Days").at(4, 150, 140, 40).fill(QColor(192, 192, 192)),
            sheet().at(4, 4, 292, 140),
            tab("?TAB:1", "General"),
            tab("?TAB2", "Notes"),
            tab("?TAB3", "Secret").hidden(),
            prompt("?PROMPT1", "&Name:").at(10, 24, 30, 10).on(g),
            entry("?CON:CONTACT", "@S30", "CON:CONTACT").at(44, 24, 120, 10).on(g),
            text("?CON:REMARKS").at(10, 40, 200, 60).on("?TAB2").vscroll(),
            check("?CHECK1", "Hot").at(180, 24, 40, 10).on(g).disabled(),
            dropList("?CAT:DESC").at(180, 40, 80, 12).on(g),
            display("?CON:TP1", "@p(###) ###-####pb", "CON:TP1")
                .at(10, 110, 100, 12)
                .on(g)
                .font({"Arial", 12, true}),
            image("?IMAGE1", "missing.ico").at(240, 110, 22, 20).on(g),
            list("?BROWSE:1").at(10, 60, 160, 40).on(g),
            prompt("?STRING3", "Vendrix").at(150, 150).font({{}, 12, true}),
            prompt("?PROMPT2", "Days:").at(8, 162, 20, 10),
            entry("?RCLDAYS", "", "RCLDAYS").at(30, 162, 30, 10).right(),
            button("?OK", "OK").at(200, 170, 45, 14).defaultButton().tip("Save the record"),
            button("?CANCEL", "Cancel").at(250, 170, 45, 14),
            button("?BUTTON7", "Duplicate Record").at(150, 170, 45, 14).hidden(),
            entry("?CON:PID").at(70, 162, 30, 10).readOnly(),
        });
}

}  // namespace vx::ui::test
