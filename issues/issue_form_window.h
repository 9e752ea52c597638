#pragma once
// The window definitions of the issue browse and the issue form.

#include "platform/ui/window_definition.h"

namespace vx::issues {

ui::WindowDefinition brwIssueWindow();
ui::WindowDefinition updateIssueWindow();

}  // namespace vx::issues
