#pragma once
// The window that offers back the drafts a run left behind (draft_recovery.h).

#include "platform/ui/window_definition.h"

namespace vx::app {

ui::WindowDefinition draftsWindow();

}  // namespace vx::app
