#pragma once
// The Options dialog's window table.

#include "platform/ui/window_definition.h"

namespace vx::app {

ui::WindowDefinition optionsWindow();

}  // namespace vx::app
