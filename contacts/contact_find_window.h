#pragma once
// The Find window's table.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition findContactWindow();

}  // namespace vx::contacts
