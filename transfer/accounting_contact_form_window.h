#pragma once
// The window definitions of the accounting-contact browse and its form.

#include <QString>
#include <vector>

#include "platform/ui/window_definition.h"

namespace vx::transfer {

ui::WindowDefinition brwTLCustWindow();
ui::WindowDefinition updateTLContWindow();

// The form's entries for record fields 1 to 32 (the four "General" tabs), in window
// order: the controls whose fields Ctrl+' brings back.
std::vector<QString> updateTLContHistory();

}  // namespace vx::transfer
