#pragma once
// The window of BrwTLCust, the accounting-contact browse. Data only; the procedure
// builds it.

#include "platform/ui/window_definition.h"

namespace vx::transfer {

ui::WindowDefinition brwTLCustWindow();

}  // namespace vx::transfer
