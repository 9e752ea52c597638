#pragma once
// The frame procedure `Main`: the one top-level window, with its menus and status bar,
// inside which every procedure's window opens.

#include <string>

#include "app/app_context.h"

namespace vx::app {

// "  Vendrix" + 53 blanks + "v16.02".
std::string frameCaption();

// Opens the frame and runs until it closes.
void runMain(AppContext& ctx);

}  // namespace vx::app
