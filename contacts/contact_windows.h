#pragma once
// The window definitions of the contact procedures: the Customers browse, the customer
// form, the contact selection and the splash. Data only; the procedures build them.

#include "platform/ui/window_definition.h"

namespace vx::contacts {

ui::WindowDefinition brwCustWindow();
ui::WindowDefinition updCustomerWindow();
ui::WindowDefinition selectContactsWindow();
ui::WindowDefinition zelkWindow();

// The entries that carry the extra entry attribute: their text is tidied when left
// (blanks around it dropped, runs of blanks inside it made one), so that a name typed
// with a stray blank sorts and matches as the user means it.
inline constexpr const char* kTidyProperty = "vxTidy";

}  // namespace vx::contacts
