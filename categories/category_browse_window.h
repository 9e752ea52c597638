#pragma once
// The window of BrwCat, the "Lead Catagory" browse. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::categories {

ui::WindowDefinition brwCatDefinition();

}  // namespace vx::categories
