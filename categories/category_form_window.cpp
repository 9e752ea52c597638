/*
 * Describes the category form's window: one tab holding the description entry, with OK and Cancel
 * below the sheet. No title is given here, because the form's settings carry the captions.
 */
#include "categories/category_form_window.h"

#include "patterns/window_controls.h"

namespace vx::categories {

using namespace patterns;

ui::WindowDefinition updateCatDefinition() {
    return window("UpdateCat")
        .size(210, 56)
        .controls({
            sheet().at(4, 4, 201, 30),
            tab("?TAB:1", "L:ead Catagory"),
            entry("?CAT:DESC", "@s20", "CAT:DESC").at(61, 20, 133, 10).on("?TAB:1"),
            button("?OK", "OK").at(6, 38, 45, 14).defaultButton(),
            button("?CANCEL", "Cancel").at(61, 38, 45, 14),
        });
}

}  // namespace vx::categories
