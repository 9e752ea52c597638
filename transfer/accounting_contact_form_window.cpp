/*
 * Describes the window in which one accounting contact is edited, and derives from it the list of
 * entries that have a history. The window is plain data: a chain of calls collects a sheet with
 * five tabs, the controls placed on them and three buttons below. updateTLCont() hands the
 * definition to the form pattern and the label list to its settings, so the two have to agree on
 * labels. Nothing is kept between calls; the definition is made anew each time.
 */
#include "transfer/accounting_contact_form_window.h"

#include "patterns/window_controls.h"

namespace vx::transfer {

using namespace patterns;

namespace {

// The four "General" tabs hold record fields 1 to 32, a prompt at x 8 and its entry at
// x 61 on each line, a line every 14 units; numbers are right-aligned.
const char* const t1 = "?TAB:1";
// These strings repeat the labels in the tab() lines below, and on() takes them to name a
// control's page. Renaming a tab means changing both places.
const char* const t2 = "?TAB:2";
const char* const t3 = "?TAB:3";
// The 32 fields split into 10 + 10 + 10 + 2, so this page holds just US7 and CCT and has room for
// more.
const char* const t4 = "?TAB:4";

}  // namespace

// A page takes ten lines: the first is at y 30, so the tenth is at 30 + 9 * 14 = 156 and its entry
// ends at 166, above the sheet's bottom edge at 170 and the buttons at 174. Entries with an @s
// picture are 4 units wide per character plus 4, but at least 40: @s20 gives 84, @s40 gives 164,
// @s1 stays at 40. Keep each prompt right before its entry, since the builder ties the two by
// order. The window gets no title here; updateTLCont() supplies the captions.
ui::WindowDefinition updateTLContWindow() {
    // The sheet and the window are 25 units wider than designed: the five tab captions
    // are wider in the program's font than in the designed one, and must all show.
    return window("UpdateTLCont")
        .platformPlaced()
        .size(258, 192)
        .controls({
            sheet().at(4, 4, 250, 166),
            tab("?TAB:1", "General"),
            prompt("?TLC:CUSTNUM:PROMPT", "CustNum:").at(8, 30).on(t1),
            entry("?TLC:CUSTNUM", "@n-7", "TLC:CUSTNUM").at(61, 30, 40, 10).on(t1).right(),
            prompt("?TLC:VENDNUM:PROMPT", "VendNum:").at(8, 44).on(t1),
            entry("?TLC:VENDNUM", "@n-7", "TLC:VENDNUM").at(61, 44, 40, 10).on(t1).right(),
            prompt("?TLC:PID:PROMPT", "PID:").at(8, 58).on(t1),
            entry("?TLC:PID", "@s10", "TLC:PID").at(61, 58, 44, 10).on(t1),
            prompt("?TLC:SID:PROMPT", "SID:").at(8, 72).on(t1),
            entry("?TLC:SID", "@s10", "TLC:SID").at(61, 72, 44, 10).on(t1),
            prompt("?TLC:FNAME:PROMPT", "FName:").at(8, 86).on(t1),
            entry("?TLC:FNAME", "@s20", "TLC:FNAME").at(61, 86, 84, 10).on(t1),
            prompt("?TLC:MI:PROMPT", "MI:").at(8, 100).on(t1),
            entry("?TLC:MI", "@s1", "TLC:MI").at(61, 100, 40, 10).on(t1),
            prompt("?TLC:LNAME:PROMPT", "LName:").at(8, 114).on(t1),
            entry("?TLC:LNAME", "@s20", "TLC:LNAME").at(61, 114, 84, 10).on(t1),
            prompt("?TLC:CON:PROMPT", "CON:").at(8, 128).on(t1),
            entry("?TLC:CON", "@s40", "TLC:CON").at(61, 128, 164, 10).on(t1),
            prompt("?TLC:COM:PROMPT", "COM:").at(8, 142).on(t1),
            entry("?TLC:COM", "@s40", "TLC:COM").at(61, 142, 164, 10).on(t1),
            prompt("?TLC:AD1:PROMPT", "AD1:").at(8, 156).on(t1),
            entry("?TLC:AD1", "@s40", "TLC:AD1").at(61, 156, 164, 10).on(t1),
            tab("?TAB:2", "General (cont.)"),
            prompt("?TLC:AD2:PROMPT", "AD2:").at(8, 30).on(t2),
            entry("?TLC:AD2", "@s40", "TLC:AD2").at(61, 30, 164, 10).on(t2),
            prompt("?TLC:CIT:PROMPT", "CIT:").at(8, 44).on(t2),
            entry("?TLC:CIT", "@s40", "TLC:CIT").at(61, 44, 164, 10).on(t2),
            prompt("?TLC:STA:PROMPT", "STA:").at(8, 58).on(t2),
            entry("?TLC:STA", "@s2", "TLC:STA").at(61, 58, 40, 10).on(t2),
            prompt("?TLC:ZIP:PROMPT", "ZIP:").at(8, 72).on(t2),
            entry("?TLC:ZIP", "@s10", "TLC:ZIP").at(61, 72, 44, 10).on(t2),
            prompt("?TLC:TL1:PROMPT", "TL1:").at(8, 86).on(t2),
            entry("?TLC:TL1", "@s12", "TLC:TL1").at(61, 86, 52, 10).on(t2),
            prompt("?TLC:PH1EXT:PROMPT", "Ph1Ext:").at(8, 100).on(t2),
            entry("?TLC:PH1EXT", "@s6", "TLC:PH1EXT").at(61, 100, 40, 10).on(t2),
            prompt("?TLC:PH2EXT:PROMPT", "Ph2Ext:").at(8, 114).on(t2),
            entry("?TLC:PH2EXT", "@s6", "TLC:PH2EXT").at(61, 114, 40, 10).on(t2),
            prompt("?TLC:FAX:PROMPT", "Fax:").at(8, 128).on(t2),
            entry("?TLC:FAX", "@s12", "TLC:FAX").at(61, 128, 52, 10).on(t2),
            prompt("?TLC:CELL:PROMPT", "Cell:").at(8, 142).on(t2),
            entry("?TLC:CELL", "@s12", "TLC:CELL").at(61, 142, 52, 10).on(t2),
            prompt("?TLC:BEEP:PROMPT", "Beep:").at(8, 156).on(t2),
            entry("?TLC:BEEP", "@s12", "TLC:BEEP").at(61, 156, 52, 10).on(t2),
            tab("?TAB:3", "General (cont. 2)"),
            prompt("?TLC:EMAIL:PROMPT", "EMail:").at(8, 30).on(t3),
            entry("?TLC:EMAIL", "@s40", "TLC:EMAIL").at(61, 30, 164, 10).on(t3),
            prompt("?TLC:TL2:PROMPT", "TL2:").at(8, 44).on(t3),
            entry("?TLC:TL2", "@s20", "TLC:TL2").at(61, 44, 84, 10).on(t3),
            // A day number, shown here as the plain number it is stored as.
            prompt("?TLC:LCL:PROMPT", "LCL:").at(8, 58).on(t3),
            entry("?TLC:LCL", "@n-14", "TLC:LCL").at(61, 58, 64, 10).on(t3).right(),
            prompt("?TLC:RCL:PROMPT", "RCL:").at(8, 72).on(t3),
            entry("?TLC:RCL", "@s15", "TLC:RCL").at(61, 72, 64, 10).on(t3),
            prompt("?TLC:US1:PROMPT", "US1:").at(8, 86).on(t3),
            entry("?TLC:US1", "@s40", "TLC:US1").at(61, 86, 164, 10).on(t3),
            prompt("?TLC:US2:PROMPT", "US2:").at(8, 100).on(t3),
            entry("?TLC:US2", "@s40", "TLC:US2").at(61, 100, 164, 10).on(t3),
            prompt("?TLC:US3:PROMPT", "US3:").at(8, 114).on(t3),
            entry("?TLC:US3", "@s40", "TLC:US3").at(61, 114, 164, 10).on(t3),
            prompt("?TLC:US4:PROMPT", "US4:").at(8, 128).on(t3),
            entry("?TLC:US4", "@s40", "TLC:US4").at(61, 128, 164, 10).on(t3),
            prompt("?TLC:US5:PROMPT", "US5:").at(8, 142).on(t3),
            entry("?TLC:US5", "@s20", "TLC:US5").at(61, 142, 84, 10).on(t3),
            prompt("?TLC:US6:PROMPT", "US6:").at(8, 156).on(t3),
            entry("?TLC:US6", "@s40", "TLC:US6").at(61, 156, 164, 10).on(t3),
            tab("?TAB:4", "General (cont. 3)"),
            prompt("?TLC:US7:PROMPT", "US7:").at(8, 30).on(t4),
            entry("?TLC:US7", "@s40", "TLC:US7").at(61, 30, 164, 10).on(t4),
            prompt("?TLC:CCT:PROMPT", "CCT:").at(8, 44).on(t4),
            entry("?TLC:CCT", "@n-2.0", "TLC:CCT").at(61, 44, 40, 10).on(t4).right(),
            tab("?TAB:5", "Comments"),
            text("?TLC:COMMENTS", "TLC:COMMENTS").at(8, 30, 242, 136).on("?TAB:5").vscroll(),
            button("?OK", "OK").at(86, 174, 45, 14).defaultButton(),
            button("?CANCEL", "Cancel").at(135, 174, 45, 14),
            // Help has no action of its own.
            button("?HELP", "Help").at(184, 174, 45, 14),
        });
}

// Reads the labels from the window definition itself, so an entry added there gets a history
// without a second list to maintain. The result follows the order of the controls, from
// "?TLC:CUSTNUM" to "?TLC:CCT", 32 labels in all.
std::vector<QString> updateTLContHistory() {
    std::vector<QString> labels;
    // The range is a data member of a temporary, and binding to it keeps the whole definition
    // alive until the loop ends. A function returning a reference into the temporary would not do
    // that before C++23. The labels are copied into the vector, so they outlast the definition.
    for (const ui::ControlDef& c : updateTLContWindow().controls)
        if (c.kind == ui::ControlKind::Entry) labels.push_back(c.label);
    return labels;
}

}  // namespace vx::transfer
