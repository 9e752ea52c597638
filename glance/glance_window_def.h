#pragma once
// The window tables of `AtAGlance` and of the list a bar opens.

#include "platform/ui/window_definition.h"

namespace vx::glance {

ui::WindowDefinition glanceWindow();
// `file` 0 Contacts, 1 Issue, 2 Work: the columns the list shows.
ui::WindowDefinition glanceListWindow(int file);

}  // namespace vx::glance
