#pragma once
// The window of UpdateIssue, the issue form. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::issues {

ui::WindowDefinition updateIssueWindow();

}  // namespace vx::issues
