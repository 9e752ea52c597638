/*
 * Lays out two dialogs as data: each function builds a window definition by chained calls and
 * returns it, without opening anything. The controls are known by their "?" names, so code that
 * fills a list or reacts to a button has to use the same spelling. Positions and sizes are fixed
 * numbers, which means that moving one control moves no other.
 */
#include "exchange/exchange_windows.h"

#include "patterns/window_controls.h"

namespace vx::exchange {

using namespace patterns;

// The rows keep a margin of 8: the rightmost controls all end at 412 of the width of 420, as
// ?CHOOSE does with 354 + 58. Each letter marked with & is used once in this window, so a new
// caption needs a free one. Cancel and Save Report start disabled and have to be enabled by the
// code that runs the window.
ui::WindowDefinition importFileWindow() {
    return window("ImportFile", "Import CSV/vCard")
        .icon("Zelk.ico")
        .size(420, 292)
        .controls({
            prompt("?PROMPTFILE", "&File:").at(8, 9, 40, 10),
            entry("?FILE").at(50, 8, 300, 10),
            button("?CHOOSE", "&Choose ...").at(354, 6, 58, 14),
            prompt("?PROMPTTARGET", "&Into:").at(8, 25, 40, 10),
            dropList("?TARGET").at(50, 24, 80, 10),
            prompt("?PROMPTDELIMITER", "&Delimiter:").at(140, 25, 44, 10),
            dropList("?DELIMITER").at(186, 24, 64, 10),
            prompt("?PROMPTDATEORDER", "D&ates:").at(260, 25, 30, 10),
            dropList("?DATEORDER").at(292, 24, 120, 10),
            prompt("?PROMPTMATCH", "&Match:").at(8, 41, 40, 10),
            dropList("?MATCH").at(50, 40, 120, 10),
            prompt("?PROMPTONMATCH", "Matched &rows:").at(176, 41, 50, 10),
            dropList("?ONMATCH").at(228, 40, 60, 10),
            prompt("?PROMPTTOOLONG", "&Too long:").at(296, 41, 36, 10),
            dropList("?TOOLONG").at(334, 40, 78, 10),
            prompt("?PROMPTMAPPING", "The file's columns and their fields:").at(8, 58, 150, 10),
            list("?MAPPING").at(8, 69, 150, 120).vscroll(),
            prompt("?PROMPTPREVIEW", "The first rows as they would be stored:")
                .at(162, 58, 250, 10),
            list("?PREVIEW").at(162, 69, 250, 120),
            button("?LOADMAPPING", "&Load Mapping ...").at(8, 193, 70, 14),
            button("?SAVEMAPPING", "Sa&ve Mapping ...").at(82, 193, 70, 14),
            prompt("?PROMPTENCODING", "E&ncoding:").at(162, 195, 40, 10),
            dropList("?ENCODING").at(204, 194, 120, 10),
            display("?PROGRESS").at(8, 214, 404, 10),
            display("?COUNTS").at(8, 227, 404, 10),
            display("?STOPPED").at(8, 240, 404, 10),
            display("?KEPT").at(8, 253, 404, 10),
            button("?START", "&Start").at(8, 270, 50, 14).defaultButton(),
            button("?CANCELRUN", "Cancel").at(62, 270, 50, 14).disabled(),
            button("?REPORT", "Save Re&port ...").at(116, 270, 70, 14).disabled(),
            button("?CLOSE", "Close").at(362, 270, 50, 14),
        });
}

// The same margin of 8 holds here: ?DATAFILE ends at 54 + 178 = 232 of 240. ?EXPORT is the default
// button.
ui::WindowDefinition exportFileWindow() {
    return window("ExportFile", "Export")
        .icon("Zelk.ico")
        .size(240, 70)
        .controls({
            prompt("?PROMPTDATAFILE", "&Data file:").at(8, 9, 44, 10),
            dropList("?DATAFILE").at(54, 8, 178, 10),
            display("?MESS").at(8, 26, 224, 20),
            button("?EXPORT", "&Export ...").at(8, 50, 60, 14).defaultButton(),
            button("?CLOSE", "Close").at(182, 50, 50, 14),
        });
}

}  // namespace vx::exchange
