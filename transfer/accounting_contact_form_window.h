#pragma once
// The window of UpdateTLCont, the accounting-contact form. Data only; the procedure
// builds it.

#include <QString>
#include <vector>

#include "platform/ui/window_definition.h"

namespace vx::transfer {

ui::WindowDefinition updateTLContWindow();

// The form's entries, those of record fields 1 to 32 (the four "General" tabs), in
// window order: the controls whose fields Ctrl+' brings back.
std::vector<QString> updateTLContHistory();

}  // namespace vx::transfer
