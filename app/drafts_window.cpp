/*
 * Defines the layout of the unsaved forms window. offerDrafts looks the controls up by these
 * names, so a name changed only here leaves its button without a handler or its table without
 * rows.
 */
#include "app/drafts_window.h"

#include "patterns/window_controls.h"

namespace vx::app {

using namespace patterns;

ui::WindowDefinition draftsWindow() {
    return window("Drafts", "Unsaved Forms")
        .icon("Zelk.ico")
        .size(330, 150)
        .controls({
            prompt("?PROMPTDRAFTS",
                   "These forms were open with changes when the program last ended:")
                .at(6, 6, 318, 10),
            list("?DRAFTS").at(6, 18, 318, 108),
            button("?OPEN", "&Open").at(175, 131, 45, 14).defaultButton(),
            button("?DISCARD", "&Discard").at(225, 131, 45, 14),
            button("?CLOSE", "&Close").at(279, 131, 45, 14),
        });
}

}  // namespace vx::app
