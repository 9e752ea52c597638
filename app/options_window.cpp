/*
 * Lays out the Options window as a table of labelled controls, without any behaviour. The dialog
 * code finds its controls by these labels, so a label changed here must change there too.
 */
#include "app/options_window.h"

#include "patterns/window_controls.h"

namespace vx::app {

using namespace patterns;

// The switches stand in rows 13 units apart (8, 21, 34 and so on), with the command line indented
// below the reminder it belongs to. The backup row reads as one sentence across its fields: "Daily
// backup, from [hour] o'clock, keeping [number] sets". Each & letter is used once in the window,
// so a new control needs a free one.
ui::WindowDefinition optionsWindow() {
    return window("Options", "Options")
        .icon("Zelk.ico")
        .size(210, 152)
        .fixedSize()
        .controls({
            check("?BILLING", "&Billing work log").at(8, 8, 194, 10),
            check("?TRANSFER", "&Transfer from the accounting contacts").at(8, 21, 194, 10),
            check("?IMPORTLEADS", "&Lead import").at(8, 34, 194, 10),
            check("?CONTACTREPORTS", "Contact list &reports").at(8, 47, 194, 10),
            check("?ENVELOPE", "&Envelope and address blocks").at(8, 60, 194, 10),
            check("?REMINDER", "Re&minder").at(8, 73, 194, 10),
            prompt("?PROMPTCOMMAND", "&Command line:").at(20, 88, 52, 10),
            entry("?REMINDERCOMMAND").at(74, 87, 128, 10),
            // This station's backups of the office's files.
            check("?BACKUPDAILY", "Dail&y backup, from").at(8, 104, 80, 10),
            entry("?BACKUPHOUR").at(90, 103, 16, 10),
            prompt("?PROMPTBACKUPHOUR", "o'clock, keeping").at(110, 104, 56, 10),
            entry("?BACKUPKEEP").at(168, 103, 20, 10),
            prompt("?PROMPTBACKUPKEEP", "sets").at(190, 104, 16, 10),
            prompt("?PROMPTBACKUPFOLDER", "Backup f&older:").at(8, 119, 64, 10),
            entry("?BACKUPFOLDER").at(74, 118, 128, 10),
            button("?OK", "OK").at(108, 132, 45, 14).defaultButton(),
            button("?CANCEL", "Cancel").at(157, 132, 45, 14),
        });
}

}  // namespace vx::app
