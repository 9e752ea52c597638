/*
 * Describes the layouts of the merge window and the undo window. The control names are the link to
 * the code: MergeWindow and UndoWindow look each control up by its label, so a renamed one would
 * no longer be found.
 */
#include "contacts/merge_window.h"
#include "patterns/window_controls.h"

namespace vx::contacts {

using namespace patterns;

// Declares only the two fixed columns. MergeWindow::fill() sets the headers itself and adds a
// column for each contact, which cannot be known here.
ui::WindowDefinition mergeContactsWindow() {
    return window("MergeContacts", "Merge Contacts")
        .icon("Zelk.ico")
        .size(440, 240)
        .controls({
            prompt("?PROMPTFIELDS", "&Fields:").at(8, 6, 60, 10),
            list("?FIELDS")
                .at(8, 18, 424, 180)
                .vscroll()
                .columns({
                    column("Field", 56, "@s20", ""),
                    column("Merged", 110, "@s80", ""),
                }),
            prompt("?STATUS", "").at(8, 202, 424, 10),
            button("?USE", "&Use This Value").at(8, 220, 64, 14),
            button("?JOIN", "&Join").at(76, 220, 40, 14),
            button("?KEEP", "&Keep This Contact").at(120, 220, 72, 14),
            button("?OK", "OK").at(338, 220, 45, 14).defaultButton(),
            button("?CANCEL", "Cancel").at(387, 220, 45, 14),
        });
}

// UndoWindow takes its headers from these columns and fills the cells by position, so a column
// moved or added here needs the same change in UndoWindow::append().
ui::WindowDefinition undoMergeWindow() {
    return window("UndoMerge", "Undo a Merge")
        .icon("Zelk.ico")
        .size(400, 214)
        .controls({
            prompt("?PROMPTMERGES", "&Merges:").at(8, 6, 60, 10),
            list("?MERGES")
                .at(8, 18, 384, 166)
                .vscroll()
                .columns({
                    column("No.", 28, "@n_9", ""),
                    column("Date", 44, "@d2", ""),
                    column("Time", 30, "@T3", ""),
                    column("Station", 70, "@s60", ""),
                    column("User", 44, "@s30", ""),
                    column("Kept", 32, "@n_9", ""),
                    column("Merged Away", 86, "@s200", ""),
                    column("Undone", 44, "@d2", ""),
                }),
            prompt("?STATUS", "").at(8, 194, 200, 10),
            button("?UNDO", "&Undo Merge").at(250, 192, 60, 14).defaultButton(),
            button("?CLOSE", "Close").at(347, 192, 45, 14),
        });
}

}  // namespace vx::contacts
