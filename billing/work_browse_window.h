#pragma once
// The window definitions of the work browse and the work form.

#include "platform/ui/window_definition.h"

namespace vx::billing {

ui::WindowDefinition brwWrkWindow();
ui::WindowDefinition updateWorkWindow();

}  // namespace vx::billing
