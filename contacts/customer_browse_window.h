#pragma once
// The window of BrwCust, the Customers browse. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition brwCustWindow();

}  // namespace vx::contacts
