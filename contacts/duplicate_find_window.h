#pragma once
// The duplicate list's table.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition duplicateListWindow();

}  // namespace vx::contacts
