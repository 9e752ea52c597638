#pragma once
// The window of UpdCustomer, the customer form. Data only; the procedure builds it.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

// The Contact, Ad1, Ad2, City and Email entries carry the extra entry attribute
// ui::Tidy: their text is tidied when left (blanks around it dropped, runs of blanks
// inside it made one), so that a name typed with a stray blank sorts, matches and prints
// as the user means it.
ui::WindowDefinition updCustomerWindow();

}  // namespace vx::contacts
