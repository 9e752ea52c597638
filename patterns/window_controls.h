#pragma once
// The one dialect the window tables are written in: a window's, a control's, a tab's and
// a list column's whole definition in one expression (see ControlSpec). It lives in the
// ui layer, beside the definition it fills, so that the print layer's progress window is
// written in it too; this header hands it to the subsystems. A window file says
// `using namespace patterns;` and writes, e.g.
//
//   return window("UpdCustomer", "Client File").icon("Zelk.ico").size(407, 217).controls({
//       sheet().at(4, 4, 399, 186),
//       tab("?TAB:1", "General"),
//       entry("?CON:SID", "@s15", "CON:SID").at(250, 24, 64, 10).on("?TAB:1").tidy(),
//       button("?OK", "OK").at(53, 196, 45, 14).defaultButton(),
//   });

#include "platform/ui/window_definition.h"

namespace vx::patterns {

using ui::ColumnSpec;
using ui::ControlSpec;
using ui::WindowDefinition;
using ui::WindowSpec;

using ui::box;
using ui::button;
using ui::check;
using ui::column;
using ui::display;
using ui::dropList;
using ui::entry;
using ui::image;
using ui::list;
using ui::prompt;
using ui::sheet;
using ui::tab;
using ui::text;
using ui::window;

}  // namespace vx::patterns
