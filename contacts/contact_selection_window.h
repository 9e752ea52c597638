#pragma once
// The window of SelectContacts, the contact selection list. Data only; the procedure
// builds it.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition selectContactsWindow();

}  // namespace vx::contacts
