#pragma once
// The splash window's definition. Data only; `Zelk` builds it.

#include "platform/ui/window_definition.h"

namespace vx::app {

ui::WindowDefinition zelkWindow();

}  // namespace vx::app
