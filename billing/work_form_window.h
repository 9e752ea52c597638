#pragma once
// The window of UpdateWork, the work form. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::billing {

ui::WindowDefinition updateWorkWindow();

}  // namespace vx::billing
