#pragma once
// The window of BrwIssue, the issue browse. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::issues {

ui::WindowDefinition brwIssueWindow();

}  // namespace vx::issues
