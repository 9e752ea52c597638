/*
 * Describes the category browse's window as data: one tab, a scrolling list with a single
 * description column, and the buttons. Change is the default button, so Enter stands for it. The
 * sheet ends at 4 + 132 = 136, so Close at 140 lies below it.
 */
#include "categories/category_browse_window.h"

#include "patterns/window_controls.h"

namespace vx::categories {

using namespace patterns;

ui::WindowDefinition brwCatDefinition() {
    return window("BrwCat", "Lead Catagory")
        .icon("Zelk.ico")
        .size(181, 158)
        .controls({
            sheet().at(4, 4, 173, 132),
            tab("?TAB:2", "Cat"),
            // The list and the buttons lie on the sheet's area but belong to the window.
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

}  // namespace vx::categories
