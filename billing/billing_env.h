#pragma once
// What the billing procedures need from the process (categories/procedure_env.h): the
// Contacts record buffer holds the contact a new work record is for, the clock clocks in
// and out, and "SelectContacts" is called by name.

#include "categories/procedure_env.h"

namespace vx::billing {

using BillingEnv = categories::ProcedureEnv;

}  // namespace vx::billing
