#pragma once
// The window definitions of the contact procedures: the Customers browse, the customer
// form, and the contact selection. Data only; the procedures build them.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition brwCustWindow();
ui::WindowDefinition updCustomerWindow();
ui::WindowDefinition selectContactsWindow();

// The Contact, Ad1, Ad2, City and Email entries of the customer form carry the extra
// entry attribute ui::Tidy: their text is tidied when left (blanks around it dropped,
// runs of blanks inside it made one), so that a name typed with a stray blank sorts,
// matches and prints as the user means it.

}  // namespace vx::contacts
