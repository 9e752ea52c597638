#pragma once
// The call list's window table.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition callListWindow();

}  // namespace vx::contacts
