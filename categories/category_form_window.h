#pragma once
// The window of UpdateCat, the lead category form. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::categories {

ui::WindowDefinition updateCatDefinition();

}  // namespace vx::categories
