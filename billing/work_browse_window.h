#pragma once
// The window of BrwWrk, the work browse. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::billing {

ui::WindowDefinition brwWrkWindow();

}  // namespace vx::billing
